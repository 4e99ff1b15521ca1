// Ocean: the single-point and batch height queries, the per-camera pre-cull computation and the grid
// mesh build.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "app/register_all_types.h"
#include "ocean/ocean.h"
#include "platform/math.h"
#include "platform/render.h"
#include "runtime/core/world.h"
#include "runtime/store/memory_store.h"

namespace {

using namespace rw;

/// A world with an ocean that has run one update (so every wave is in motion) and a level camera.
struct OceanWorld {
    // Declared before `world` because members are destroyed in reverse order: the world holds a
    // pointer to this store through its options, so it has to go first.
    runtime::MemoryStore store;
    std::unique_ptr<runtime::World> world;
    Tidewright::Ocean* ocean = nullptr;
    Camera* camera = nullptr;

    OceanWorld() {
        app::register_all_types();
        runtime::WorldOptions options;
        options.store = &store;
        world = std::make_unique<runtime::World>(std::move(options));
        ocean = &world->create_object("Ocean").add_component<Tidewright::Ocean>();
        ocean->waveScales = {0.5f, 2.0f, 0.7f, 0.3f};
        ocean->waveExponents = {1.0f, 4.0f, 2.5f, 1.0f};
        SceneObject& eye = world->create_object("Camera");
        eye.transform().set_position({10.0f, 20.0f, -30.0f});
        eye.transform().set_rotation(math::euler(15.0f, 30.0f, 0.0f));
        camera = &eye.add_component<Camera>();
        world->frame(1.0f / 60.0f);
        // Set between the two frames, so the second update starts from these offsets and not from
        // what the first one left.
        ocean->waveOffsets = {60.0f, 180.0f, 12.0f, 3.0f};
        world->frame(1.0f / 60.0f);
    }
};

// A fixed seed gives the same values on every run, which keeps timings comparable. Callers draw x
// and z with different seeds; with one seed for both, every point would fall on the line x = z.
std::vector<float> coordinates(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-2000.0f, 2000.0f);
    std::vector<float> values(count);
    for (float& v : values) v = coordinate(random);
    return values;
}

void BM_GetHeightAt(benchmark::State& state) {
    OceanWorld w;
    const std::size_t count = 4096;
    const std::vector<float> xs = coordinates(count, 1), zs = coordinates(count, 2);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(w.ocean->GetHeightAt({xs[i], 0.0f, zs[i]}));
    }
    // One iteration is a pass over all the points, so the item rate counts single queries: 10
    // iterations report 40,960 items. The batch benchmarks count the same way, so their rates
    // compare directly with this one.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_GetHeightAt);

void BM_GetHeightsAt(benchmark::State& state) {
    OceanWorld w;
    // The batch size comes from the `Arg` values at registration, 64 and 4096. Buffers are sized
    // from it before the loop, so no allocation here is timed.
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<float> xs = coordinates(count, 1), zs = coordinates(count, 2);
    std::vector<float> heights(count);
    for (auto _ : state) {
        w.ocean->GetHeightsAt(xs, zs, heights);
        // Exposing the buffer's address and then clobbering memory makes the compiler treat the
        // heights as read, so it cannot drop the writes.
        benchmark::DoNotOptimize(heights.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_GetHeightsAt)->Arg(64)->Arg(4096);

void BM_GetHeightsAtPoints(benchmark::State& state) {
    OceanWorld w;
    const std::size_t count = 4096;
    const std::vector<float> xs = coordinates(count, 1), zs = coordinates(count, 2);
    std::vector<Vec3> points(count);
    // Packed before the timed loop, so only the query over `Vec3` points is measured. Seeds 1 and
    // 2 give the same positions as in the other height benchmarks.
    for (std::size_t i = 0; i < count; ++i) points[i] = {xs[i], 0.0f, zs[i]};
    std::vector<float> heights(count);
    for (auto _ : state) {
        w.ocean->GetHeightsAt(points, heights);
        benchmark::DoNotOptimize(heights.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_GetHeightsAtPoints);

// Everything the ocean does before one camera culls: frustum corners, band crossings, projector,
// corners and the six shader writes.
void BM_PreRender(benchmark::State& state) {
    OceanWorld w;
    // No frame runs between iterations, so each call gets the same camera pose.
    for (auto _ : state) w.ocean->PreRender(*w.camera);
}
BENCHMARK(BM_PreRender);

void BM_CreateQuadMesh(benchmark::State& state) {
    OceanWorld w;
    for (auto _ : state) {
        // Called repeatedly on one ocean, so each iteration after the first runs with the previous
        // mesh already built.
        w.ocean->CreateQuadMesh();
        benchmark::DoNotOptimize(w.ocean->meshFilter->mesh.get());
    }
}
BENCHMARK(BM_CreateQuadMesh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
