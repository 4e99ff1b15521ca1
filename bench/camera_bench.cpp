// The chase camera's rays: one camera update (its look ray, the rays to the car body's nine points, the
// ground rays behind a sea wall, the fading) in the level with the most cover, the car moved round a
// loop of places beside the arena's pieces (argument 1) or in the open middle of the island (0).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/register_all_types.h"
#include "game/keys.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "play/chase_camera.h"
#include "runtime/core/world.h"
#include "runtime/store/memory_store.h"

namespace {

using namespace rw;

void BM_ChaseCameraUpdate(benchmark::State& state) {
    const bool among_pieces = state.range(0) == 1;
    runtime::MemoryStore store;
    app::register_all_types();
    runtime::WorldOptions options;
    options.store = &store;
    options.content_root = RAMWAVE_CONTENT_DIR;
    runtime::World world(std::move(options));
    store.set_int(game::keys::SelectedLevelIndex, 7);  // Container Maze: crates and walls
    if (!world.load_scene_now("GamePlay")) {
        state.SkipWithError("GamePlay did not load");
        return;
    }
    world.frame(1.0f / 60.0f);
    for (SceneObject* enemy : find_all_with_tag("EnemyCollider")) enemy->set_active(false);
    SceneObject* car = find_with_tag("Player");
    Camera* view = Camera::main();
    auto* camera = view != nullptr ? view->get_component<ChaseCamera>() : nullptr;
    SceneObject* arena = world.find_path("/Levels/Level7/Arena");
    if (car == nullptr || camera == nullptr || arena == nullptr) {
        state.SkipWithError("no car, camera or arena");
        return;
    }
    car->get_component<RigidBody>()->is_kinematic = true;
    // Places 3 units beside each piece, facing along it; or spots round the open middle.
    std::vector<Vec3> places;
    std::vector<Quat> headings;
    if (among_pieces) {
        for (const SceneObject* piece : arena->children()) {
            const Transform& t = piece->transform();
            if (piece->get_component<Collider>() == nullptr) continue;
            const Vec3 size = t.lossy_scale();
            const bool along_x = size.x >= size.z;
            const Vec3 across = along_x ? t.forward() : t.right();
            const Vec3 axis = along_x ? t.right() : t.forward();
            const Vec3 p = t.position() + across * ((along_x ? size.z : size.x) * 0.5f + 3.0f);
            places.push_back({p.x, 0.45f, p.z});
            headings.push_back(math::euler(0.0f, glm::degrees(std::atan2(axis.x, axis.z)), 0.0f));
        }
    } else {
        for (int i = 0; i < 16; ++i) {
            places.push_back({static_cast<float>(i % 4) * 2.0f, 0.45f, static_cast<float>(i / 4) * 2.0f});
            headings.push_back(math::euler(0.0f, static_cast<float>(i) * 22.5f, 0.0f));
        }
    }
    std::size_t at = 0;
    for (auto _ : state) {
        state.PauseTiming();
        car->transform().set_position_and_rotation(places[at], headings[at]);
        at = (at + 1) % places.size();
        world.frame(1.0f / 60.0f);  // the car's collider follows it, as in play
        state.ResumeTiming();
        camera->on_update();
    }
    state.SetLabel(among_pieces ? "beside the pieces" : "open ground");
}
BENCHMARK(BM_ChaseCameraUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
