// Arenas: loading a level with its arena, and a physics step among the arena's static geometry against
// the same step with the arena switched off (flat ground only).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/register_all_types.h"
#include "game/keys.h"
#include "runtime/core/world.h"
#include "runtime/store/memory_store.h"

namespace {

using namespace rw;

struct ShippedWorld {
    runtime::MemoryStore store;
    std::unique_ptr<runtime::World> world;
    ShippedWorld() {
        app::register_all_types();
        runtime::WorldOptions options;
        options.store = &store;
        options.content_root = RAMWAVE_CONTENT_DIR;
        world = std::make_unique<runtime::World>(std::move(options));
    }
};

// A fresh world each time (nothing cached), loading "GamePlay" for the level in the argument (its arena
// is the one switched on), up to the end of its first frame: the enemies spawned.
void BM_LoadLevelWithArena(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto shipped = std::make_unique<ShippedWorld>();
        shipped->store.set_int(game::keys::SelectedLevelIndex, static_cast<std::int32_t>(state.range(0)));
        state.ResumeTiming();
        if (!shipped->world->load_scene_now("GamePlay")) state.SkipWithError("GamePlay did not load");
        shipped->world->frame(1.0f / 60.0f);
        state.PauseTiming();
        shipped.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLevelWithArena)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond);

// Free drive, the largest arena, with all ten enemies closing in on the player's car at the start and
// ramming it; one physics step per frame. Argument 1: the arena on; 0: switched off, the island's flat
// ground only. The lines from the enemies' slots to the start are clear of the arena's pieces, so the
// cars do the same in both: the difference is what the static pieces cost. The scene is loaded again
// every 300 steps, after 25 steps of settling.
void BM_PhysicsStepFreeDrive(benchmark::State& state) {
    const bool arena = state.range(0) == 1;
    std::unique_ptr<ShippedWorld> shipped;
    int steps = 0;
    for (auto _ : state) {
        if (steps % 300 == 0) {
            state.PauseTiming();
            shipped.reset();
            shipped = std::make_unique<ShippedWorld>();
            shipped->store.set_int(game::keys::Seleced_Vehicle_cars, 9);
            if (!shipped->world->load_scene_now("FreeModeScene")) state.SkipWithError("no FreeModeScene");
            if (SceneObject* a = shipped->world->find_path("/Arena")) a->set_active(arena);
            for (int i = 0; i < 25; ++i) shipped->world->frame(0.02f);
            state.ResumeTiming();
        }
        shipped->world->frame(0.02f);
        ++steps;
    }
    state.SetLabel(arena ? "arena" : "flat ground");
}
BENCHMARK(BM_PhysicsStepFreeDrive)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
