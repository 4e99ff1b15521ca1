// A running bot survives kill -9 at any moment: `ramwave autoplay --save` plays the shipped game and is
// killed at random moments, from its start to past its end. After every kill the save opens with nothing
// to report, passes SQLite's integrity check, and holds progress that play can reach from where the
// round started: no money spent without the car, no level unlocked without its pay, nothing lost or gone
// backwards; the event log beside it holds whole lines only. Every round starts with the garage restocked
// and the levels locked, so that purchases, the choice of a car and a won level fall inside the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "runtime/store/open_save.h"
#include "tests/app/progress_check.h"
#include "tests/runtime/store/store_test_support.h"
#include "tests/support/child_process.h"

namespace rw::app {
namespace {

namespace fs = std::filesystem;
using Clock = test::ChildProcess::Clock;

constexpr int k_rounds = 60;

std::vector<std::string> autoplay_arguments(const fs::path& save, int seed) {
    return {
        "autoplay", "--save", save.string(), "--content", RAMWAVE_CONTENT_DIR, "--seed", std::to_string(seed),
        "--levels", "1"};
}

// Waits until the save's journal has grown `times` times, or `deadline`. Each transaction of the game's
// grows it a few times (frame headers and pages); the journal is gone while no run has the save open.
// Polls without pausing: a burst of purchases takes well under a millisecond.
void wait_for_journal_growth(const fs::path& save, int times, Clock::time_point deadline) {
    const fs::path journal = save.string() + "-wal";
    std::uintmax_t last = 0;
    std::error_code error;
    while (times > 0 && Clock::now() < deadline) {
        const std::uintmax_t size = fs::file_size(journal, error);
        if (error || size == last) continue;
        last = size;
        --times;
    }
}

std::unique_ptr<Store> open_cleanly(const fs::path& path) {
    runtime::testing::RecordingReporter report;
    auto store = runtime::open_save(path, report.reporter());
    EXPECT_TRUE(report.lines.empty()) << report.lines.front();
    return store;
}

TEST(AutoplayKill, SaveStaysWholeWhenTheRunningBotIsKilledNine) {
    const std::vector<testing::GarageCar> garage = testing::shipped_garage();
    runtime::testing::TempDir dir;
    const fs::path path = dir / "save.db";
    testing::restock(*open_cleanly(path), garage, true);

    // One whole run first: how long it takes here (build type, sanitizers, load) spreads the kills.
    const auto started = Clock::now();
    {
        test::ChildProcess whole(RAMWAVE_BINARY, autoplay_arguments(path, 1));
        whole.read_until(started + std::chrono::seconds(120), false);
        ASSERT_FALSE(whole.kill_and_reap()) << "a whole run took more than 120 s";
        const auto lines = whole.lines();
        ASSERT_NE(std::find(lines.begin(), lines.end(), "  outcome:     level 0 won"), lines.end())
            << "the bot did not win level 0 on a restocked save";
    }
    const auto run_us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Half the kills land anywhere in the run, the others during the game's first writes: the consent, the
    // purchases and the choice of a car come in a burst of about 20 transactions after loading, which
    // takes most of a short run.
    std::uniform_int_distribution<long> any_us(0, run_us + run_us / 4);
    std::uniform_int_distribution<int> growths(1, 80);
    std::uniform_int_distribution<long> after_growth_us(0, 100);

    int killed = 0;
    int purchases_cut = 0;  // rounds killed after some purchases and before the last
    int levels_won = 0;
    for (int round = 0; round < k_rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testing::Progress before;
        {
            auto store = open_cleanly(path);
            testing::restock(*store, garage, true);
            before = testing::progress_of(*store, garage);
        }
        test::ChildProcess bot(RAMWAVE_BINARY, autoplay_arguments(path, round + 2));
        if (round % 2 == 1)
            wait_for_journal_growth(path, growths(random), Clock::now() + std::chrono::seconds(20));
        const long delay = round % 2 == 0 ? any_us(random) : after_growth_us(random);
        bot.read_until(Clock::now() + std::chrono::microseconds(delay), false);
        killed += bot.kill_and_reap() ? 1 : 0;

        const auto store = open_cleanly(path);
        ASSERT_EQ(runtime::testing::query_text(path, "PRAGMA integrity_check"), "ok");
        const testing::Progress after = testing::progress_of(*store, garage);
        testing::expect_follows(before, after, garage);
        if (HasFailure()) return;
        int bought = 0;
        int for_sale = 0;
        for (std::size_t car = 0; car < garage.size(); ++car) {
            if (garage[car].price == 0) continue;
            ++for_sale;
            bought += after.owned[car] ? 1 : 0;
        }
        purchases_cut += bought > 0 && bought < for_sale ? 1 : 0;
        levels_won += after.unlocked_levels > before.unlocked_levels ? 1 : 0;
    }

    std::ifstream log(dir / "save.analytics.jsonl");
    int events = 0;
    for (std::string line; std::getline(log, line); ++events)
        EXPECT_TRUE(nlohmann::json::accept(line)) << "a torn event log line: " << line;
    std::printf(
        "%d of %d runs killed (a whole run: %ld us): %d between two purchases, %d after a level won; "
        "%d events logged\n",
        killed, k_rounds, static_cast<long>(run_us), purchases_cut, levels_won, events);
    EXPECT_GE(killed, k_rounds / 4) << "too few runs were killed before their end for the test to mean much";
}

}  // namespace
}  // namespace rw::app
