// The analytics front-end: event names, log lines, the error guard and the consent value.

#include <gtest/gtest.h>

#include <functional>

#include "game/custom_analytics.h"
#include "game_fixture.h"
#include "platform/store.h"
#include "runtime/services/event_log.h"

namespace game::test {
namespace {

// Calls the static CustomAnalytics functions and compares what comes out: the events the world
// recorded, the captured log lines, or the consent value returned. The failure tests put a
// throwing backend into the world after start, so the error guard has something to catch. Tests
// that loop over a table call start for each case, because their exact comparisons leave no room
// for events, log lines or a remembered consent from the case before.
class AnalyticsTest : public GameTest {
protected:
    // Returns the text of every captured line in order, whatever its level; the failure tests rely
    // on this to see Error lines as well.
    std::vector<std::string> info_lines() const {
        std::vector<std::string> lines;
        for (const auto& line : capture->lines()) lines.push_back(line.text);
        return lines;
    }
};

TEST_F(AnalyticsTest, EachCallSendsItsEventNameAndWritesItsLogLines) {
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string event;
        std::vector<std::string> lines;
    };
    // Spaces become underscores in the event, so "Times Up" and "3" give level_failed_Times_Up_3,
    // and an empty second text leaves a trailing underscore. In the three-argument calls the world
    // stays out of the event name: "Desert" appears in none of them. Event and log text are listed
    // separately because they are not always spelled alike.
    const std::vector<Case> cases = {
        {"exit confirmed",
         [] { CustomAnalytics::logLevelStarted("OnExit", "Yes"); },
         "level_started_OnExit_Yes",
         {"level  OnExit", "Analytics: level_startedOnExit_Yes", "Analytics: logLevelStarted:OnExit:Yes"}},
        {"a text with a space",
         [] { CustomAnalytics::logLevelFailed("Times Up", "3"); },
         "level_failed_Times_Up_3",
         {"Analytics: level_failed_Times_Up_3"}},
        {"an empty second text",
         [] { CustomAnalytics::logLevelCompleted("Success", ""); },
         "level_completed_Success_",
         {"Analytics: level_completed_Success_"}},
        {"started, with a world",
         [] { CustomAnalytics::logLevelStarted("Desert", "Pause Game", "2"); },
         "level_started_Pause_Game_2",
         {"Analytics: level_startedPause_Game_2"}},
        {"failed, with a world",
         [] { CustomAnalytics::logLevelFailed("Desert World", "Fail", "7"); },
         "level_failed_Fail_7",
         {"Analytics: level_failed_Fail_7", "Analytics: logLevelFailed:Desert World:Fail:7"}},
        {"completed, with a world",
         [] { CustomAnalytics::logLevelCompleted("Desert", "Success", "9"); },
         "level_completed_Success_9",
         {"Analytics: level_completed_Success_9"}},
        {"design event",
         [] { CustomAnalytics::logDesignEvent("shop opened twice"); },
         "shop_opened_twice",
         {"Analytics: shop_opened_twice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        c.call();
        // Whole vectors are compared, so an extra event or log line fails as surely as a missing
        // one.
        EXPECT_EQ(world->analytics_events(), std::vector<std::string>{c.event});
        EXPECT_EQ(info_lines(), c.lines);
    }
}

TEST_F(AnalyticsTest, AFailingServiceIsLoggedOnceAndTheCallStopsThere) {
    struct Refusing final : rw::runtime::AnalyticsBackend {
        void send(const std::string&) override { throw rw::analytics::AnalyticsError("event log full"); }
    } refusing;
    start();
    world->set_analytics_backend(&refusing);
    CustomAnalytics::logLevelStarted("OnExit", "Yes");
    // The first line is written before the send, so it survives. The two lines that follow it in
    // the "exit confirmed" case above are absent, which shows that the call ended at the failure.
    EXPECT_EQ(info_lines(),
              (std::vector<std::string>{
                  "level  OnExit",
                  "Analytics: Error in Analytics: rw::analytics::AnalyticsError: event log full"}));
    EXPECT_EQ(capture->lines().back().level, rw::runtime::LogLevel::Error);
    // The backend still refuses, so after clearing, the second call must log its own error: the
    // report is once per call, not once per world.
    capture->clear();
    CustomAnalytics::logLevelCompleted("Success", "1");
    EXPECT_EQ(info_lines(),
              std::vector<std::string>{
                  "Analytics: Error in Analytics: rw::analytics::AnalyticsError: event log full"});
}

TEST_F(AnalyticsTest, TheErrorLineNamesWhatKindOfFailureItWas) {
    struct Throwing final : rw::runtime::AnalyticsBackend {
        std::function<void()> fail;
        void send(const std::string&) override { fail(); }
    } throwing;
    struct Case {
        std::function<void()> fail;
        std::string line;
    };
    // A failure with a message is logged with its qualified type name and that message; a thrown
    // int has neither, so the fixed text stands in.
    const std::vector<Case> cases = {
        {[] { throw rw::analytics::AnalyticsError("event log full"); },
         "Analytics: Error in Analytics: rw::analytics::AnalyticsError: event log full"},
        {[] { throw std::runtime_error("disk gone"); },
         "Analytics: Error in Analytics: std::runtime_error: disk gone"},
        {[] { throw 42; }, "Analytics: Error in Analytics: unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        start();
        world->set_analytics_backend(&throwing);
        // One backend serves all the cases, so its action has to be replaced before each call.
        throwing.fail = c.fail;
        CustomAnalytics::logDesignEvent("shop");
        EXPECT_EQ(info_lines(), std::vector<std::string>{c.line});
    }
}

TEST_F(AnalyticsTest, AConsentAboveOneIsReadOnceOneOrLessEveryTime) {
    struct Case {
        std::optional<std::int32_t> stored;
        std::int32_t first;
        std::int32_t later;  // after the store changes to 5
    };
    // With 2 stored, the first read returns 2 and keeps it, so the later 5 goes unseen. With 1, a
    // missing value (read as 0) or -3, nothing is kept and the second read returns 5. The case
    // with 2 runs first, so a value kept past start would show up in the next case as 2 instead of
    // 1.
    for (const Case& c : {Case{2, 2, 2}, Case{1, 1, 5}, Case{std::nullopt, 0, 5}, Case{-3, -3, 5}}) {
        SCOPED_TRACE(c.first);
        // The store is shared by the cases; without this, the 5 left by the previous one would be
        // read where no value is expected.
        store.erase_all();
        if (c.stored) store.set_int("ConsentValue", *c.stored);
        start();
        EXPECT_EQ(CustomAnalytics::getConsentValue(), c.first);
        store.set_int("ConsentValue", 5);
        EXPECT_EQ(CustomAnalytics::getConsentValue(), c.later);
    }
}

}  // namespace
}  // namespace game::test
