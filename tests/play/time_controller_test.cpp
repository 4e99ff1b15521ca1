// The level countdown: its label, the single time-out, standing still at time scale 0, and which limit a
// stored level index uses.

#include <gtest/gtest.h>

#include "level_fixture.h"
#include "play/time_controller.h"

namespace play::test {
namespace {

// Plays a level whose countdown limit the test chooses and watches the remaining seconds, the
// timer label and the fail state. play_with_limit() writes the level, plays it and hands back the
// running scene's TimeController, whose timeToCompleteLevel falls as game time passes. Reaching
// zero sets isTimeOver and fails the level through GameManager.
class Countdown : public PlayTest {
protected:
    TimeController& play_with_limit(int level_limit) {
        LevelOptions options;
        // All ten entries get the same limit, so the result does not depend on which level index
        // is stored.
        options.limits.assign(10, level_limit);
        write_level(content, options);
        play_level();
        return *TimeController::instance;
    }
};

struct LabelCase {
    int limit;
    // Seconds played after the first frame; 0 checks the label as it first appears.
    double played;
    const char* shown;
};

class CountdownLabel : public Countdown, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(CountdownLabel, ShowsMinutesAndTwoDigitSecondsAfterALeadingZero) {
    play_with_limit(GetParam().limit);
    frames(1);
    if (GetParam().played > 0.0) seconds(GetParam().played);
    EXPECT_EQ(label("/HUD/Timer"), GetParam().shown);
}

// A zero is put before the minutes whatever their length, so 600 seconds read "010:00". Playing
// 120.5 of 125 seconds leaves about 4.5, shown as "00:04", and playing 5 of 2 stays at "00:00".
INSTANTIATE_TEST_SUITE_P(Limits, CountdownLabel,
                         ::testing::Values(LabelCase{125, 0.0, "02:05"}, LabelCase{125, 120.5, "00:04"},
                                           LabelCase{9, 0.0, "00:09"}, LabelCase{600, 0.0, "010:00"},
                                           LabelCase{70, 0.0, "01:10"}, LabelCase{2, 5.0, "00:00"}));

TEST_F(Countdown, TimesOutOnceShowingTheMessageAndFailingTheLevel) {
    TimeController& countdown = play_with_limit(1);
    frames(1);
    EXPECT_FALSE(shown("/HUD/FailPanel/TimeUp"));
    seconds(1.1);
    EXPECT_TRUE(TimeController::isTimeOver);
    EXPECT_TRUE(shown("/HUD/FailPanel/TimeUp"));
    EXPECT_EQ(label("/HUD/FailPanel/TimeUp/Text"), "Time's Up You Are Late ");
    EXPECT_TRUE(GameManager::instance->fail);
    EXPECT_TRUE(shown("/HUD/FailPanel"));
    // The fail state stops time; running time again must not fail a second time.
    world->set_time_scale(1.0f);
    seconds(3.0);
    EXPECT_EQ(sent("level_failed_Fail_0"), 1);
    // The remaining time goes on falling below zero, while the label stays at zero.
    EXPECT_LT(countdown.timeToCompleteLevel, 0.0f);
    EXPECT_EQ(label("/HUD/Timer"), "00:00");

    // Ten more seconds: the countdown runs again and times out again through the same steps.
    countdown.starton_failtime();
    frames(1);
    EXPECT_EQ(label("/HUD/Timer"), "00:10");
    seconds(10.1);
    EXPECT_EQ(sent("level_failed_Fail_0"), 2);
}

TEST_F(Countdown, StandsStillAtTimeScaleZero) {
    TimeController& countdown = play_with_limit(30);
    seconds(1.0);
    GameManager::instance->PauseGame();
    frames(1);
    // Read after a paused frame. Nothing is subtracted from then on, so the exact float comparison
    // below holds.
    const float left = countdown.timeToCompleteLevel;
    const std::string shown_then = label("/HUD/Timer");
    // Twice the 30 second limit, so a countdown that ignored the pause would have run out.
    seconds(60.0);
    EXPECT_EQ(countdown.timeToCompleteLevel, left);
    EXPECT_EQ(label("/HUD/Timer"), shown_then);
    EXPECT_FALSE(TimeController::isTimeOver);
}

TEST_F(Countdown, UsesTheLimitOfTheLevelIndexModuloTenAndTheFirstLimitWhenThatHasNone) {
    LevelOptions options;
    write_level(content, options);
    struct Case {
        int level;
        int limit;
    };
    // 13 % 10 = 3 uses the fourth limit, 90, and 10 % 10 = 0 the first, 60. In C++ -1 % 10 is -1,
    // which has no limit and falls back to the first.
    for (const Case& c : {Case{3, 90}, Case{10, 60}, Case{13, 90}, Case{-1, 60}}) {
        SCOPED_TRACE(c.level);
        store.set_int(keys::SelectedLevelIndex, c.level);
        play_level();
        frames(1);
        EXPECT_EQ(TimeController::instance->remainder, c.level % 10);
        // The tolerance covers the frame that has already run.
        EXPECT_NEAR(TimeController::instance->timeToCompleteLevel, static_cast<float>(c.limit), 0.1f);
    }
}

}  // namespace
}  // namespace play::test
