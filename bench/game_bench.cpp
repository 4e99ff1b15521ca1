// The game itself, headless, on the shipped content: the autoplay bot's whole run, the level scenes as
// the bot plays them, and free drive among ten enemies that have reached the player's car. These cases
// report how many simulated seconds one wall second covers (`x_realtime`, a rate) and the heap
// allocations the engine and game make per frame of its timed span (`allocs_per_frame`, counted in one
// more run after the timed ones, since looking at each allocation's caller takes time). Run from the
// release preset, pinned to one core:
//   cmake --preset release && cmake --build --preset release --target bench_game
//   taskset -c 3 build/release/bench/bench_game --benchmark_repetitions=5
// BM_GameFrame times single frames of the level scene, free drive and the main menu.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/autoplay.h"
#include "app/register_all_types.h"
#include "game/keys.h"
#include "platform/physics.h"
#include "play/game_manager.h"
#include "runtime/content/content.h"
#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/store/memory_store.h"
#include "tests/support/alloc_counter.h"

namespace {

using namespace rw;

/// A fresh game on the shipped content and a fresh save, with the bot looking on.
struct Game {
    runtime::MemoryStore store;
    std::unique_ptr<runtime::World> world;
    std::unique_ptr<runtime::HeadlessDriver> driver;
    std::unique_ptr<app::AutoplayContext> bot;

    Game() {
        app::register_all_types();
        app::register_scene_drivers();
        runtime::WorldOptions options;
        options.content_root = RAMWAVE_CONTENT_DIR;
        options.store = &store;
        world = std::make_unique<runtime::World>(std::move(options));
        driver = std::make_unique<runtime::HeadlessDriver>(*world);
        bot = std::make_unique<app::AutoplayContext>(*world, [](const std::string&) {});
        world->on_scene_loaded = [this](const std::string&) { bot->scene_changed(); };
    }
    ~Game() { world->on_scene_loaded = nullptr; }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    /// Calls the bot's driver of the active scene, as `ramwave autoplay` does after every frame.
    void drive() const {
        const auto& drivers = app::scene_drivers();
        if (auto it = drivers.find(world->active_scene_name()); it != drivers.end()) it->second(*bot);
    }
};

/// What one case runs: `prepare` (untimed) sets the game up to where the timed span begins, `span` runs
/// frames through `step` until it returns false. The same inputs replay the same frames, so the
/// counting run sees the frames the timed runs did.
struct Case {
    bool (*prepare)(Game&);  // false: the case cannot run
    bool (*span)(Game&);     // after each frame of the span: whether to go on
    bool with_bot;
    void (*report)(Game&, benchmark::State&) = nullptr;  // on the counting run's game, at its end
};

/// The timed span of one run; on its own (not inlined) so that a profiler can be pointed at it:
/// valgrind --tool=callgrind --toggle-collect='*timed_span*' build/release/bench/bench_game ...
[[gnu::noinline]] void timed_span(Game& game, const Case& c) {
    do {
        game.driver->step();
        if (c.with_bot) game.drive();
    } while (c.span(game));
}

/// A 32-bit hash of the local poses of every body in the scene, bit for bit: a change that is meant to leave
/// the simulation as it was must leave this as it was.
double pose_hash(const runtime::World& world) {
    std::uint32_t hash = 2166136261u;
    world.walk(
        [&hash](SceneObject& object) {
            if (object.get_component<RigidBody>() == nullptr) return true;
            const Vec3 p = object.transform().local_position();
            const Quat q = object.transform().local_rotation();
            for (const float value : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
                std::uint32_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                hash = (hash ^ bits) * 16777619u;
            }
            return true;
        },
        false);
    return static_cast<double>(hash);
}

void run_case(benchmark::State& state, const Case& c) {
    double simulated = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>();
        if (!c.prepare(*game)) {
            state.SkipWithError("the case's scene did not load");
            return;
        }
        const double start = game->world->real_time();
        state.ResumeTiming();
        timed_span(*game, c);
        state.PauseTiming();
        simulated += game->world->real_time() - start;
        game.reset();
        state.ResumeTiming();
    }
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);

    // The counting run: the engine's and the game's own allocations in the span's frames (the bot's
    // are its own affair and stay outside the counters).
    Game game;
    if (!c.prepare(game)) return;
    std::uint64_t frames = 0, own = 0;
    do {
        {
            const test::AllocationCounter counter;
            game.driver->step();
            own += counter.own_allocations();
        }
        ++frames;
        if (c.with_bot) game.drive();
    } while (c.span(game));
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["allocs_per_frame"] = static_cast<double>(own) / static_cast<double>(frames);
    state.counters["pose_hash"] = pose_hash(*game.world);
    if (c.report != nullptr) c.report(game, state);
}

/// The bot's whole run from the start-up scene until it reports an outcome: the menus, the garage, the
/// ten levels in order, the ramp editor and free drive.
void BM_AutoplayRun(benchmark::State& state) {
    run_case(state,
             {[](Game& game) {
                  return game.world->load_scene_now(game.world->content().build_list().front().name);
              },
              [](Game& game) { return !game.bot->finished() && game.world->real_time() < 3600.0; }, true});
}
BENCHMARK(BM_AutoplayRun)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One level as the bot plays it: loaded, 12 s untimed (the first frames, the typewriter, the bot's
/// pause and resume at 10 s), then up to 30 s timed while it chases the enemies. The span ends with the
/// level (won or lost), so that it times play and not the loading of the scene that follows.
int g_level = 0;
void BM_Level(benchmark::State& state) {
    g_level = static_cast<int>(state.range(0));
    run_case(state, {[](Game& game) {
                         game.store.set_int(game::keys::SelectedLevelIndex, g_level);
                         if (!game.world->load_scene_now("GamePlay")) return false;
                         while (game.world->real_time() < 12.0) {
                             game.driver->step();
                             game.drive();
                         }
                         return true;
                     },
                     [](Game& game) {
                         const GameManager* level = GameManager::instance.get();
                         return game.world->real_time() < 42.0 && level != nullptr && !level->fail &&
                                !level->success;
                     },
                     true});
}
BENCHMARK(BM_Level)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Free drive among ten enemies (the garage's count at its last slot): 10 s untimed while they close in
/// on the player's idle car, then 20 s timed with all ten in contact, pushing it and each other.
void BM_FreeDriveTenEnemies(benchmark::State& state) {
    run_case(state, {[](Game& game) {
                         game.store.set_int(game::keys::Seleced_Vehicle_cars, 9);
                         if (!game.world->load_scene_now("FreeModeScene")) return false;
                         game.driver->run_seconds(10.0);
                         return true;
                     },
                     [](Game& game) { return game.world->real_time() < 30.0; }, false,
                     [](Game&, benchmark::State& out) {
                         // How many enemies are in the pile at the end.
                         const SceneObject* player = find_with_tag("Player");
                         double near = 0.0;
                         for (const SceneObject* enemy : find_all_with_tag("EnemyCollider"))
                             if (player != nullptr && glm::length(enemy->transform().position() -
                                                                  player->transform().position()) < 8.0f)
                                 near += 1.0;
                         out.counters["enemies_within_8m"] = near;
                     }});
}
BENCHMARK(BM_FreeDriveTenEnemies)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One frame of a shipped scene, with its physics, logic and render step: 0 the level scene (level 0, its
/// enemy on the way), 1 free drive among ten enemies, 2 the main menu. The scene loads and runs 3 s
/// untimed, and again every 1,200 frames, so every timed frame falls in the same stretch of play.
void BM_GameFrame(benchmark::State& state) {
    const auto scene = state.range(0);
    std::unique_ptr<Game> game;
    int frames = 0;
    for (auto _ : state) {
        if (frames % 1200 == 0) {
            state.PauseTiming();
            game.reset();  // one world at a time
            game = std::make_unique<Game>();
            game->store.set_int(game::keys::Seleced_Vehicle_cars, 9);
            const char* name = scene == 0 ? "GamePlay" : scene == 1 ? "FreeModeScene" : "MainMenu";
            if (!game->world->load_scene_now(name)) state.SkipWithError("the scene did not load");
            game->driver->run_seconds(3.0);
            state.ResumeTiming();
        }
        game->driver->step();
        ++frames;
    }
    state.SetLabel(scene == 0 ? "level scene" : scene == 1 ? "free drive, ten enemies" : "main menu");
}
BENCHMARK(BM_GameFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
