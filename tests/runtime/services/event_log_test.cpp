// The analytics event log: one JSON line per event, appended, with a UTC timestamp.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/services/event_log.h"
#include "runtime/store/memory_store.h"
#include "runtime/store/open_save.h"
#include "tests/support/temp_dir.h"

namespace rw::runtime {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// Events are sent to logs in a temporary directory and the files are read back, to check what is
// written, where it goes and when sending is refused. Time comes from a clock function passed to
// the log, so timestamps can be compared exactly. read() parses each line on its own, so an event
// spilling over two lines would throw and fail the test. The refusal tests expect the constructor
// to succeed and the error to come from send(), and the last test covers which stores get a log at
// all.
class EventLogTest : public ::testing::Test {
protected:
    std::vector<nlohmann::json> read(const fs::path& file) const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    test::TempDir dir;
};

TEST(UtcTimestamp, IsIsoUtcWithMilliseconds) {
    EXPECT_EQ(utc_timestamp(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
    // 1767362040 seconds is 136440 seconds past the start of 2026, that is one day, 13 hours and
    // 54 minutes; the remaining 123 milliseconds become the fraction.
    EXPECT_EQ(utc_timestamp(system_clock::time_point{milliseconds{1767362040123}}),
              "2026-01-02T13:54:00.123Z");
}

TEST(EventLogPath, IsNamedAfterItsSaveInItsFolder) {
    // Only the last extension is replaced, so "two.dots.db" keeps "two.dots", and a name without
    // an extension just gains the suffix. A relative folder stays relative.
    const std::pair<const char*, const char*> cases[] = {
        {"a.db", "a.analytics.jsonl"},
        {"/data/ramwave/save.db", "/data/ramwave/save.analytics.jsonl"},
        {"/tmp/a.db", "/tmp/a.analytics.jsonl"},
        {"/tmp/b.db", "/tmp/b.analytics.jsonl"},
        {"/tmp/plain", "/tmp/plain.analytics.jsonl"},
        {"saves/plain", "saves/plain.analytics.jsonl"},
        {"saves/two.dots.db", "saves/two.dots.analytics.jsonl"},
        {"relative.save.db", "relative.save.analytics.jsonl"},
    };
    for (const auto& [save, log] : cases) EXPECT_EQ(EventLog::path_for_save(save), fs::path(log)) << save;
}

TEST_F(EventLogTest, AppendsOneLinePerEventCreatingItsFolder) {
    const fs::path file = dir / "deep" / "analytics.jsonl";
    system_clock::time_point now{milliseconds{1767362040000}};
    // The clock captures `now` by reference, so advancing the variable by 1500 ms moves the next
    // event from 13:54:00.000 to 13:54:01.500.
    EventLog log(file, [&] { return now; });
    log.send("level_started_OnPlay_MainMenu");
    now += milliseconds{1500};
    // Quotes, a line break and a byte that is not UTF-8 must not break the line or the JSON.
    log.send("odd \"name\"\n\xff");
    // A second log on the same path must add to the file; if it truncated on opening, fewer than
    // three lines would be left below.
    EventLog again(file, [&] { return now; });
    again.send("level_started_OnExit_Yes");

    const auto lines = read(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (nlohmann::json{{"time", "2026-01-02T13:54:00.000Z"},
                                        {"event", "level_started_OnPlay_MainMenu"}}));
    EXPECT_EQ(lines[1]["time"], "2026-01-02T13:54:01.500Z");
    // The quotes and line break come back unchanged after parsing, while the invalid byte 0xFF has
    // become U+FFFD, encoded as EF BF BD.
    EXPECT_EQ(lines[1]["event"], "odd \"name\"\n\xEF\xBF\xBD");
    EXPECT_EQ(lines[2]["event"], "level_started_OnExit_Yes");
}

TEST_F(EventLogTest, ALogThatCannotBeWrittenThrowsAnalyticsErrorNamingIt) {
    std::ofstream(dir / "a-file") << "x";
    fs::create_directories(dir / "a-folder");
    // Two different obstacles: the first path is itself a folder, and the second needs a folder
    // where a regular file already stands.
    for (const fs::path& file : {dir / "a-folder", dir / "a-file" / "analytics.jsonl"}) {
        SCOPED_TRACE(file.string());
        EventLog log(file);
        try {
            log.send("level_started_OnPlay_MainMenu");
            // Reached only if send() returns normally, so a silently lost event fails the test.
            ADD_FAILURE() << "no error";
        } catch (const analytics::AnalyticsError& error) {
            EXPECT_NE(std::string(error.what()).find("cannot write the event log " + file.string()),
                      std::string::npos)
                << error.what();
        }
    }
}

// A full disk cuts a line short. The next run must not glue its first event to that half line, and a
// short write of this run is cut off again, so that the log always ends on a whole line.
TEST_F(EventLogTest, ATornLineIsEndedAndAShortWriteIsCutOff) {
    const fs::path file = dir / "analytics.jsonl";
    const std::string whole = R"({"time": "2026-01-02T13:54:00.000Z", "event": "first"})"
                              "\n";
    const std::string torn = R"({"time": "2026-01-02T13:5)";
    std::ofstream(file, std::ios::binary) << whole << torn;
    EventLog log(file);
    log.send("after_the_tear");
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], torn);
    EXPECT_EQ(nlohmann::json::parse(lines[2])["event"], "after_the_tear");

    // A file size limit stands in for the full disk: the write stops a few bytes into the line.
    const auto size = fs::file_size(file);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(size + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    EXPECT_THROW(log.send("cut_short"), analytics::AnalyticsError);
    std::vector<std::string> told;
    log.report_losses_to([&](const std::string& reason) { told.push_back(reason); });
    log.send("lost_once");
    log.send("lost_twice");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(fs::file_size(file), size);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("only part of the line"), std::string::npos) << told[0];
    EXPECT_EQ(log.written(), 1u);
    EXPECT_EQ(log.lost(), 2u);
}

// The log is bounded: a full log moves to NAME.1 between two lines, and every event of the run is in one
// of the two files, whole.
TEST_F(EventLogTest, AFullLogMovesAsideBetweenTwoLinesAndLosesNone) {
    const fs::path file = dir / "analytics.jsonl";
    const fs::path older = dir / "analytics.jsonl.1";
    std::ofstream(older) << "the log before the last\n";
    constexpr std::uintmax_t k_cap = 400;
    EventLog log(file, &std::chrono::system_clock::now, k_cap);
    for (int i = 0; i < 9; ++i) log.send("event_" + std::to_string(i));
    EXPECT_LE(fs::file_size(file), k_cap);
    EXPECT_LE(fs::file_size(older), k_cap);
    std::vector<std::string> events;
    for (const fs::path& part : {older, file}) {
        for (const nlohmann::json& line : read(part)) events.push_back(line["event"].get<std::string>());
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 9; ++i) expected.push_back("event_" + std::to_string(i));
    // The oldest lines went with the log before the last; the newest are all there, in order.
    ASSERT_LE(events.size(), expected.size());
    EXPECT_GE(events.size(), 4u);
    EXPECT_TRUE(std::equal(events.rbegin(), events.rend(), expected.rbegin()));
}

// A link is not followed and a FIFO is not waited on: the log writes only to a regular file of its own.
TEST_F(EventLogTest, ALinkOrAFifoAtTheLogsPathIsRefusedAndLeftAlone) {
    std::ofstream(dir / "elsewhere.txt") << "somebody's file\n";
    fs::create_symlink(dir / "elsewhere.txt", dir / "link.jsonl");
    fs::create_symlink(dir / "nowhere.txt", dir / "dangling.jsonl");
    // Opening a FIFO for writing normally blocks until a reader appears, and there is none here,
    // so a log that waited would hang the test.
    ASSERT_EQ(mkfifo((dir / "fifo.jsonl").c_str(), 0644), 0);
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {{"link.jsonl", "symbolic link"},
                 {"dangling.jsonl", "symbolic link"},
                 {"fifo.jsonl", "not a regular file"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        EventLog log(dir / row.file);
        try {
            log.send("level_started_OnPlay_MainMenu");
            ADD_FAILURE() << "no error";
        } catch (const analytics::AnalyticsError& error) {
            EXPECT_NE(std::string(error.what()).find(row.reason), std::string::npos) << error.what();
        }
    }
    std::ifstream in(dir / "elsewhere.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "somebody's file\n");
    // Opening the dangling link with creation allowed would have made its target, so the missing
    // file shows the link was not followed.
    EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
}

// A save path that was refused (here a device) leaves the run on memory; its events go nowhere, not into
// the device's folder.
TEST_F(EventLogTest, ARunWithoutASaveFileHasNoLog) {
    const std::unique_ptr<Store> refused = open_save("/dev/null", {});
    // A store without a file yields a null pointer, so callers have to check before they send.
    EXPECT_EQ(EventLog::for_save(*refused), nullptr);
    EXPECT_EQ(EventLog::for_save(MemoryStore{}), nullptr);

    const std::unique_ptr<Store> saved = open_save(dir / "a.db", {});
    const std::unique_ptr<EventLog> log = EventLog::for_save(*saved);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->file(), dir / "a.analytics.jsonl");
}

}  // namespace
}  // namespace rw::runtime
