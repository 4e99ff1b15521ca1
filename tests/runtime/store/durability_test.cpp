// A write that has returned survives `kill -9`: a child process writes a counter and reports each value
// after set_int returned; it is killed at random moments and the save must open cleanly and hold at
// least the last reported value every time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/store/open_save.h"
#include "runtime/store/sqlite_store.h"
#include "tests/runtime/store/store_test_support.h"
#include "tests/support/child_process.h"

namespace rw::runtime {
namespace {

namespace fs = std::filesystem;
using Clock = test::ChildProcess::Clock;

constexpr int k_rounds = 50;

// The last value the writer printed on a complete line.
std::optional<std::int32_t> last_reported(const test::ChildProcess& writer) {
    const std::vector<std::string> lines = writer.lines();
    if (lines.empty()) return std::nullopt;
    return std::stoi(lines.back());
}

TEST(Durability, WriteThatReturnedSurvivesKillNine) {
    testing::TempDir dir;
    const fs::path path = dir / "save.db";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_us(0, 20000);

    std::int32_t stored = 0;
    float stored_half = 0.0f;
    for (int round = 0; round < k_rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::ChildProcess writer(RAMWAVE_STORE_WRITER_CHILD, {path.string()});
        // Even rounds count from the start, so some kills land while the save is being opened or created;
        // odd rounds count from the first reported write.
        const bool from_first_write = round % 2 == 1;
        if (from_first_write) writer.read_until(Clock::now() + std::chrono::seconds(10), true);
        writer.read_until(Clock::now() + std::chrono::microseconds(delay_us(random)), false);
        ASSERT_TRUE(writer.kill_and_reap()) << "the writer stopped before it was killed";
        const std::optional<std::int32_t> reported = last_reported(writer);
        if (from_first_write) {
            ASSERT_TRUE(reported.has_value()) << "the writer never reported a write";
        }

        testing::RecordingReporter report;
        auto store = open_save(path, report.reporter());
        ASSERT_TRUE(report.lines.empty()) << report.lines.front();
        const std::int32_t counter = store->get_int("Counter");
        // The child may have committed one more value than it lived to print.
        const std::int32_t floor = reported.value_or(stored);
        EXPECT_GE(counter, floor);
        EXPECT_LE(counter, floor + 1);
        // "Half" is written right after "Counter". Once this run wrote one, it belongs to this Counter or the
        // one before; if it did not, this run got at most one Counter in.
        const float half = store->get_float("Half");
        if (half != stored_half) {
            EXPECT_TRUE(half * 2.0f == static_cast<float>(counter) ||
                        half * 2.0f == static_cast<float>(counter - 1))
                << "Half " << half << " next to Counter " << counter;
        } else {
            EXPECT_LE(counter, stored + 1) << "Counter " << counter << " without its Half";
        }
        stored = counter;
        stored_half = half;
    }
    EXPECT_GT(stored, k_rounds) << "too few writes for the kills to mean anything";
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".broken-"), std::string::npos) << entry.path();
    }
}

// Reading the save (what `ramwave save list` and `get` do) while another process writes it: the journal
// comes and goes under the reader, which must never fail for it.
TEST(Durability, ReadingWhileAnotherProcessWritesNeverFails) {
    testing::TempDir dir;
    const fs::path path = dir / "save.db";
    SqliteStore::open(path, {})->set_int("Counter", 0);
    test::ChildProcess writer(RAMWAVE_STORE_WRITER_CHILD, {path.string(), "--reopen"});
    writer.read_until(Clock::now() + std::chrono::seconds(10), true);
    int failures = 0;
    std::string first_failure;
    std::int32_t last = 0;
    for (int read = 0; read < 300; ++read) {
        try {
            const std::optional<MemoryStore> values = SqliteStore::read(path);
            ASSERT_TRUE(values.has_value());
            const std::int32_t counter = values->get_int("Counter");
            EXPECT_GE(counter, last) << "a read went back in time";
            last = counter;
        } catch (const SaveFileError& error) {
            if (failures++ == 0) first_failure = error.what();
        }
    }
    EXPECT_TRUE(writer.kill_and_reap()) << "the writer stopped";
    EXPECT_EQ(failures, 0) << first_failure;
    EXPECT_GT(last, 0) << "the writer wrote nothing while the save was read";
}

}  // namespace
}  // namespace rw::runtime
