// An hour of simulated play on one save, by the autoplay bot on the shipped game. Each game goes from the
// start through the menu (buying every car: the garage is restocked before each game) to a level (level 0,
// won, and level 1 by turns). The first half hour restarts after every game: a new world on the save
// opened anew. The second half hour is one world, going back to the start after every level. After
// every game the save passes SQLite's integrity check and holds progress that play can reach, and it
// opens again with nothing to report after every restart. Live heap memory, measured after every game,
// stays flat in both halves. Under AddressSanitizer, which keeps freed memory aside, the heap is not
// measured, and each half is a quarter hour: the game runs some 30 times slower there, and a whole hour
// would take minutes of the suite on two cores.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/autoplay.h"
#include "app/register_all_types.h"
#include "runtime/content/content.h"
#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/store/open_save.h"
#include "tests/app/progress_check.h"
#include "tests/runtime/store/store_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define RAMWAVE_HEAP_MEASURED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAMWAVE_HEAP_MEASURED 0
#endif
#endif
#ifndef RAMWAVE_HEAP_MEASURED
#define RAMWAVE_HEAP_MEASURED 1
#endif

namespace rw::app {
namespace {

namespace fs = std::filesystem;

constexpr double k_half = RAMWAVE_HEAP_MEASURED ? 1800.0 : 900.0;
constexpr double k_most_per_game = 600.0;
// Live heap may grow this much over a half: what is built once, at a first use, not a leak.
constexpr std::size_t k_heap_slack = 2u << 20;

/// The game on a save: a world over the save, opened with nothing to report.
class Session {
public:
    explicit Session(const fs::path& save) {
        runtime::testing::RecordingReporter report;
        m_store = runtime::open_save(save, report.reporter());
        EXPECT_TRUE(report.lines.empty()) << report.lines.front();
        runtime::WorldOptions options;
        options.content_root = RAMWAVE_CONTENT_DIR;
        options.store = m_store.get();
        m_world = std::make_unique<runtime::World>(std::move(options));
        m_world->on_scene_loaded = [this](const std::string&) {
            if (m_bot) m_bot->scene_changed();
        };
        m_world->log().attach([](const runtime::LogLine& line) {
            if (line.level == runtime::LogLevel::Error) ADD_FAILURE() << "error logged: " << line.text;
        });
    }

    Store& store() { return *m_store; }

    /// One game from the first scene of the build list to the bot's outcome; the simulated seconds taken.
    double play(std::uint64_t seed) {
        const double started = m_world->real_time();
        m_bot = std::make_unique<AutoplayContext>(
            *m_world, [](const std::string&) {}, seed);
        m_bot->record().level_limit = 1;  // one level a game, as `ramwave autoplay --levels 1`
        m_world->load_scene_now(m_world->content().build_list().front().name);
        runtime::HeadlessDriver driver(*m_world);
        const auto& drivers = scene_drivers();
        while (!m_bot->finished() && m_world->real_time() - started < k_most_per_game) {
            driver.step();
            const auto it = drivers.find(m_world->active_scene_name());
            if (it != drivers.end()) it->second(*m_bot);
        }
        EXPECT_TRUE(m_bot->finished() && m_bot->succeeded()) << "the game did not end: " << m_bot->outcome();
        return m_world->real_time() - started;
    }

private:
    std::unique_ptr<Store> m_store;
    std::unique_ptr<runtime::World> m_world;  // after the store: it ends first
    std::unique_ptr<AutoplayContext> m_bot;
};

struct Heap {
    std::size_t first = 0;  // after the second game of the half hour: what is built once is built
    std::size_t last = 0;
};

TEST(Soak, AnHourOfPlayWithRestartsScenesAndPurchasesKeepsTheSaveWholeAndTheHeapFlat) {
    register_all_types();
    register_scene_drivers();
    const std::vector<testing::GarageCar> garage = testing::shipped_garage();
    runtime::testing::TempDir dir;
    const fs::path path = dir / "save.db";

    int games = 0;
    // One game on `session`: the save checked after it, the live heap noted.
    const auto game = [&](Session& session, Heap& heap, int in_half) {
        SCOPED_TRACE("game " + std::to_string(games));
        testing::restock(session.store(), garage, games % 2 == 0);
        const testing::Progress before = testing::progress_of(session.store(), garage);
        const double seconds = session.play(static_cast<std::uint64_t>(games) + 1);
        ++games;
        EXPECT_EQ(runtime::testing::query_text(path, "PRAGMA integrity_check"), "ok");
        const testing::Progress after = testing::progress_of(session.store(), garage);
        testing::expect_follows(before, after, garage);
        for (std::size_t car = 0; car < garage.size(); ++car)
            EXPECT_TRUE(after.owned[car]) << garage[car].owned_key << " was not bought";
        (in_half == 1 ? heap.first : heap.last) = mallinfo2().uordblks;
        return seconds;
    };

    Heap restarting;
    double played = 0.0;
    for (int in_half = 0; played < k_half && !HasFailure(); ++in_half) {
        Session session(path);
        played += game(session, restarting, in_half);
    }
    Heap one_world;
    {
        Session session(path);
        for (int in_half = 0; played < 2 * k_half && !HasFailure(); ++in_half)
            played += game(session, one_world, in_half);
    }
    Session reopened(path);

    const auto kib = [](std::size_t bytes) { return static_cast<unsigned long>(bytes >> 10); };
    std::printf(
        "%d games, %.0f s simulated; live heap (KiB) over restarts %lu -> %lu, in one world %lu -> %lu\n",
        games, played, kib(restarting.first), kib(restarting.last), kib(one_world.first),
        kib(one_world.last));
    if (!RAMWAVE_HEAP_MEASURED) return;
    EXPECT_LE(restarting.last, restarting.first + k_heap_slack) << "live heap grew over the restarts";
    EXPECT_LE(one_world.last, one_world.first + k_heap_slack) << "live heap grew in one world";
}

}  // namespace
}  // namespace rw::app
