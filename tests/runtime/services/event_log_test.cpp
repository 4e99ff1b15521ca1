// The analytics event log: one JSON line per event, appended, with a UTC timestamp.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "runtime/services/event_log.h"
#include "tests/support/temp_dir.h"

namespace rw::runtime {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::system_clock;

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
    EXPECT_EQ(utc_timestamp(system_clock::time_point{milliseconds{1767362040123}}),
              "2026-01-02T13:54:00.123Z");
}

TEST(EventLogBesideSave, IsNamedAfterTheSaveInItsFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.db", "a.analytics.jsonl"},
        {"/data/ramwave/save.db", "/data/ramwave/save.analytics.jsonl"},
        {"saves/plain", "saves/plain.analytics.jsonl"},
        {"saves/two.dots.db", "saves/two.dots.analytics.jsonl"},
    };
    for (const auto& [save, log] : cases) EXPECT_EQ(EventLog::beside_save(save), fs::path(log)) << save;
}

TEST_F(EventLogTest, AppendsOneLinePerEventCreatingItsFolder) {
    const fs::path file = dir / "deep" / "analytics.jsonl";
    system_clock::time_point now{milliseconds{1767362040000}};
    EventLog log(file, [&] { return now; });
    log.send("level_started_OnPlay_MainMenu");
    now += milliseconds{1500};
    // Quotes, a line break and a byte that is not UTF-8 must not break the line or the JSON.
    log.send("odd \"name\"\n\xff");
    EventLog again(file, [&] { return now; });
    again.send("level_started_OnExit_Yes");

    const auto lines = read(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (nlohmann::json{{"time", "2026-01-02T13:54:00.000Z"},
                                        {"event", "level_started_OnPlay_MainMenu"}}));
    EXPECT_EQ(lines[1]["time"], "2026-01-02T13:54:01.500Z");
    EXPECT_EQ(lines[1]["event"], "odd \"name\"\n\xEF\xBF\xBD");
    EXPECT_EQ(lines[2]["event"], "level_started_OnExit_Yes");
}

TEST_F(EventLogTest, ALogThatCannotBeWrittenThrowsAnalyticsErrorNamingIt) {
    std::ofstream(dir / "a-file") << "x";
    fs::create_directories(dir / "a-folder");
    for (const fs::path& file : {dir / "a-folder", dir / "a-file" / "analytics.jsonl"}) {
        SCOPED_TRACE(file.string());
        EventLog log(file);
        try {
            log.send("level_started_OnPlay_MainMenu");
            ADD_FAILURE() << "no error";
        } catch (const analytics::AnalyticsError& error) {
            EXPECT_NE(std::string(error.what()).find("cannot write the event log " + file.string()),
                      std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace rw::runtime
