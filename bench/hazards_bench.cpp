// Hazards: the barrier's push for one staying collider; the shatter of a 10,000-triangle mesh into
// pieces with bodies (and the physics step that takes them in); the next 50 physics steps of the shipped
// level 0 with its crate's debris flying, beside the same steps with the crate whole; and the lock-on's
// work for a frame with 1,000 tagged objects in view.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/register_all_types.h"
#include "combat/explode_mesh.h"
#include "combat/my_barrier_effecter.h"
#include "combat/target_locator.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "runtime/core/access.h"
#include "runtime/core/world.h"
#include "tests/support/bench_world.h"

namespace {

using namespace rw;
using Clock = std::chrono::steady_clock;

constexpr float k_frame = 1.0f / 60.0f;
constexpr float k_step_frame = 0.02f;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The push for one "Player" collider staying in the field, its body already found.
void BM_BarrierPushPerStayingCollider(benchmark::State& state) {
    test::BenchWorld bench(app::register_all_types);
    SceneObject& car = bench.tagged("Car", "Player", {0.0f, 50.0f, 0.0f});
    car.add_component<RigidBody>().use_gravity = false;
    car.add_component<VehicleController>().wheels.clear();
    auto& chassis = car.add_component<BoxCollider>();
    SceneObject& field = bench.world->create_object("Field");
    field.add_component<BoxCollider>().is_trigger = true;
    auto& barrier = field.add_component<MyBarrierEffecter>();
    barrier.collisionSide = static_cast<CollisionSide>(state.range(0));
    barrier.Ref = &field.transform();
    bench.world->frame(k_frame);
    barrier.on_trigger_stay(chassis);
    for (auto _ : state) barrier.on_trigger_stay(chassis);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "GlobalLeft" : state.range(0) == 8 ? "LocalForward" : "RefUp");
}
BENCHMARK(BM_BarrierPushPerStayingCollider)->Arg(0)->Arg(8)->Arg(16)->Unit(benchmark::kNanosecond);

/// A mesh of `triangles` separate triangles in a grid, in two sub-meshes.
Mesh& grid_mesh(int triangles) {
    Mesh& mesh = Mesh::create("Grid");
    std::vector<std::uint32_t> lists[2];
    for (int t = 0; t < triangles; ++t) {
        const auto first = static_cast<std::uint32_t>(mesh.positions.size());
        const int row = t / 100;
        const Vec3 at{static_cast<float>(t % 100), static_cast<float>(row), 0.0f};
        for (const Vec3 corner : {Vec3{0, 0, 0}, Vec3{0.9f, 0, 0}, Vec3{0, 0.9f, 0.3f}}) {
            mesh.positions.push_back((at + corner) * 0.1f);
            mesh.normals.push_back({0.0f, 0.0f, -1.0f});
            mesh.uvs.push_back({corner.x, corner.y});
        }
        lists[t % 2].insert(lists[t % 2].end(), {first, first + 1, first + 2});
    }
    mesh.set_triangles(lists[0], 0);
    mesh.set_triangles(lists[1], 1);
    return mesh;
}

// DivideMesh of 10,000 triangles (Arg 0), and the same followed by the physics step that takes the
// 10,000 new bodies in (Arg 1). The pieces are removed between iterations, untimed (removing 10,000
// bodies takes the physics world seconds, so the iterations are few).
void BM_DivideMesh10000Triangles(benchmark::State& state) {
    test::BenchWorld bench(app::register_all_types);
    Mesh& mesh = grid_mesh(10'000);
    const bool with_step = state.range(0) == 1;
    for (auto _ : state) {
        SceneObject& source = bench.world->create_object("Wall");
        source.transform().set_position({0.0f, 20.0f, 0.0f});
        source.add_component<MeshFilter>().mesh = &mesh;
        source.add_component<MeshRenderer>().materials.resize(2);
        auto& shatter = source.add_component<ExplodeMesh>();
        const Clock::time_point start = Clock::now();
        shatter.DivideMesh();
        if (with_step) bench.world->frame(k_step_frame);
        state.SetIterationTime(seconds_since(start));
        for (SceneObject* root : bench.world->scene_roots()) destroy(*root);
        bench.world->frame(k_frame);
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
    state.SetLabel(with_step ? "shatter and first physics step" : "shatter");
}
BENCHMARK(BM_DivideMesh10000Triangles)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The next 50 physics steps of the shipped level 0 after its crate has shattered into 12 pieces
// (Arg 1), beside the same steps with the crate whole (Arg 0). The level is loaded afresh each
// iteration, untimed.
void BM_FiftyStepsWithDebris(benchmark::State& state) {
    const bool shattered = state.range(0) == 1;
    for (auto _ : state) {
        test::BenchWorld bench(app::register_all_types, RAMWAVE_CONTENT_DIR);
        bench.store.set_int("SelectedLevelIndex", 0);
        if (!bench.world->load_scene_now("GamePlay")) {
            state.SkipWithError("GamePlay did not load");
            return;
        }
        for (int i = 0; i < 30; ++i) bench.world->frame(k_step_frame);
        SceneObject* crate = bench.world->find_path("/Levels/Level0/Hazards/Crate");
        if (crate == nullptr) {
            state.SkipWithError("level 0 has no crate");
            return;
        }
        if (shattered) crate->get_component<ExplodeMesh>()->DivideMesh();
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 50; ++i) bench.world->frame(k_step_frame);
        state.SetIterationTime(seconds_since(start));
    }
    state.SetLabel(shattered ? "12 debris pieces flying" : "crate whole");
}
BENCHMARK(BM_FiftyStepsWithDebris)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// The lock-on's work in a frame with 1,000 "Enemy" objects ahead of the camera: the lock search of its
// update and one overlay pass drawing 1,000 markers and the crosshair. Measured as the frame with the
// locator switched on less the same frame with it off.
void BM_LockOnPass1000Targets(benchmark::State& state) {
    test::BenchWorld bench(app::register_all_types);
    SceneObject& view = bench.tagged("Camera", "MainCamera", {0.0f, 0.0f, 0.0f});
    view.add_component<Camera>();
    auto& locator = view.add_component<TargetLocator>();
    locator.OnActive = locator.Seeker = locator.ShowCrosshair = true;
    Texture marker;
    Texture crosshair;
    locator.TargetLockOnTexture = &marker;
    locator.TargetLockedTexture = &marker;
    locator.CrosshairTexture = &crosshair;
    locator.AimPoint = {0.0f, 0.0f, 50.0f};
    for (int i = 0; i < 1000; ++i)
        bench.tagged("Target", "Enemy",
                     {static_cast<float>(i % 40 - 20), static_cast<float>(i / 40 % 25 - 12),
                      60.0f + static_cast<float>(i % 7)});
    for (int i = 0; i < 10; ++i) bench.world->frame(k_frame);
    std::size_t drawn = 0;
    for (auto _ : state) {
        locator.OnActive = true;
        const Clock::time_point on = Clock::now();
        bench.world->frame(k_frame);
        const double with = seconds_since(on);
        drawn = bench.world->overlay_draws().size();
        locator.OnActive = false;
        const Clock::time_point off = Clock::now();
        bench.world->frame(k_frame);
        state.SetIterationTime(std::max(0.0, with - seconds_since(off)));
    }
    state.counters["commands"] = static_cast<double>(drawn);
}
BENCHMARK(BM_LockOnPass1000Targets)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
