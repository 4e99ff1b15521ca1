// Delayed calls and routines: game time, real time, time scale 0, deactivation and destruction.

#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "test_components.h"

namespace rw::test {
namespace {

// Exercises delayed calls, repeating calls, routines and timed destruction on a Recorder, by
// advancing a headless world and counting the events its operations append to a static list.
// Set-up starts a world without content, adds one object with one recorder and then empties the
// list, so a test sees just what it caused itself. Setting the time scale separates game time from
// real time: at scale 0 seconds() still runs its frames to the end, but game-time waits make no
// progress.
class Scheduling : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        register_test_components();
        Recorder::events().clear();
        // Must come before create_object(), since the world pointer is null until start() fills
        // it.
        start();
        object = &world->create_object("O");
        recorder = &object->add_component<Recorder>();
        // Removes the events that adding the component has just logged; some tests compare the
        // whole list and expect it to begin with their own.
        Recorder::events().clear();
    }
    int count(const std::string& event) const {
        const auto& e = Recorder::events();
        return static_cast<int>(std::count(e.begin(), e.end(), event));
    }

    SceneObject* object = nullptr;
    Recorder* recorder = nullptr;
};

TEST_F(Scheduling, DelayedCallWaitsGameTimeAndStandsStillAtTimeScaleZero) {
    recorder->invoke("Ping", 1.0f);
    seconds(0.9);
    EXPECT_EQ(count("r.ping"), 0);
    time::set_scale(0.0f);
    seconds(5.0);
    EXPECT_EQ(count("r.ping"), 0);
    time::set_scale(1.0f);
    // Game time now totals about 1.1 seconds, 0.9 before the pause and 0.2 after it, past the
    // delay of 1. The 5 seconds at scale 0 count for nothing.
    seconds(0.2);
    EXPECT_EQ(count("r.ping"), 1);
    seconds(2.0);
    EXPECT_EQ(count("r.ping"), 1);
}

TEST_F(Scheduling, ZeroDelayFiresOnTheNextFrameNotThisOne) {
    frames(1);
    recorder->invoke("Ping", 0.0f);
    EXPECT_EQ(count("r.ping"), 0);
    frames(1);
    EXPECT_EQ(count("r.ping"), 1);
}

TEST_F(Scheduling, DelayedCallsSurviveDeactivationAndDieWithTheObject) {
    recorder->invoke("Ping", 0.5f);
    object->set_active(false);
    seconds(1.0);
    EXPECT_EQ(count("r.ping"), 1) << "a delayed call fires on an inactive object";

    recorder->invoke("Ping", 0.5f);
    // The object is still inactive from above, which did not stop the first call. So it must be
    // destruction that drops this one, and the count stays at 1.
    destroy(*object);
    seconds(1.0);
    EXPECT_EQ(count("r.ping"), 1) << "a delayed call of a destroyed object is dropped";
}

TEST_F(Scheduling, ANameOrMemberWithoutAnOperationWritesOneLineWithThePathAndSchedulesNothing) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*call)(Recorder&);
        runtime::LogLevel level;
        const char* line;
    };
    // A name that is not found gives a warning, a member that is not reflected gives an error.
    // Walk does exist, but as a routine, so it cannot be invoked as a call.
    const Case cases[] = {
        {"a call by a name the class lacks", [](Recorder& r) { r.invoke("TineOn", 0.08f); },
         runtime::LogLevel::Warning, "/O: Recorder has no operation 'TineOn' to invoke"},
        {"a repeating call of a routine", [](Recorder& r) { r.invoke_repeating("Walk", 0.0f, 1.0f); },
         runtime::LogLevel::Warning, "/O: Recorder has no operation 'Walk' to invoke"},
        {"a routine by a name the class lacks", [](Recorder& r) { r.start_routine("TineOn"); },
         runtime::LogLevel::Warning, "/O: Recorder has no routine 'TineOn' to start"},
        {"a member left out of the table", [](Recorder& r) { r.invoke(&Recorder::Unlisted, 0.0f); },
         runtime::LogLevel::Error, "/O: Recorder has no reflected operation for the member given"},
    };
    for (const Case& c : cases) {
        // Without this, lines from an earlier case would break the check for exactly one line.
        capture->clear();
        c.call(*recorder);
        // Runs well past the delays in the table, so a call scheduled in spite of the message
        // would have time to act or to log a further line.
        seconds(1.0);
        ASSERT_EQ(capture->lines().size(), 1u) << c.what;
        EXPECT_EQ(capture->lines()[0].level, c.level) << c.what;
        EXPECT_EQ(capture->lines()[0].text, c.line) << c.what;
        EXPECT_EQ(world->scheduler().pending(), 0u) << c.what;
        EXPECT_EQ(world->scheduler().running_routines(*recorder), 0u) << c.what;
    }
    EXPECT_EQ(count("r.unlisted"), 0);
}

TEST_F(Scheduling, CallsNamedThroughTheMemberAreTheCallsOfItsName) {
    recorder->invoke(&Recorder::Ping, 0.5f);
    EXPECT_TRUE(recorder->is_invoking("Ping"));
    recorder->cancel_invoke("Ping");
    EXPECT_FALSE(recorder->is_invoking("Ping")) << "cancelled by its name";

    recorder->invoke_repeating(&Recorder::Ping, 0.5f, 1.0f);
    // Fires at 0.5 and 1.5, so twice within 1.6 seconds.
    seconds(1.6);
    EXPECT_EQ(count("r.ping"), 2);
    recorder->cancel_invoke();

    recorder->start_routine(&Recorder::Walk);
    // Starting a routine runs it up to its first wait before returning, so the event is there
    // without a frame.
    EXPECT_EQ(count("r.walk0"), 1);
    EXPECT_EQ(world->scheduler().running_routines(*recorder), 1u);
    recorder->stop_routine("Walk");
    EXPECT_EQ(world->scheduler().running_routines(*recorder), 0u) << "stopped by its name";
}

TEST_F(Scheduling, CancelByNameLeavesOtherNamesPending) {
    recorder->invoke("Ping", 1.0f);
    recorder->invoke("Ping", 2.0f);
    recorder->invoke("Fail", 1.0f);
    EXPECT_TRUE(recorder->is_invoking("Ping"));
    recorder->cancel_invoke("Ping");
    EXPECT_FALSE(recorder->is_invoking("Ping"));
    EXPECT_TRUE(recorder->is_invoking("Fail"));
    recorder->invoke("Ping", 3.0f);  // scheduled after the cancel: kept
    // Without a name, every pending call of the recorder goes: the Ping at 3 seconds and the Fail
    // that the cancel by name had left.
    recorder->cancel_invoke();
    recorder->invoke("Ping", 0.5f);
    // Long enough for each cancelled call, due at 1, 2 or 3 seconds, to have fired; the single
    // Ping counted is the one made after the last cancel.
    seconds(4.0);
    EXPECT_EQ(count("r.ping"), 1);
    EXPECT_FALSE(capture->contains("empty reference")) << "the cancelled Fail never ran";
}

TEST_F(Scheduling, RepeatingCallFiresAtItsIntervalInGameTime) {
    recorder->invoke_repeating("Ping", 0.5f, 0.25f);
    // Slightly more than 1.5 so that the fifth call falls inside, and well short of the sixth at
    // 1.75.
    seconds(1.51);
    EXPECT_EQ(count("r.ping"), 5);  // 0.5, 0.75, 1.0, 1.25, 1.5
    time::set_scale(0.0f);
    seconds(1.0);
    EXPECT_EQ(count("r.ping"), 5);
}

TEST_F(Scheduling, RoutineWaitsGameTimeThenRealTimeThenOneFrame) {
    recorder->start_routine("Walk");
    EXPECT_EQ(Recorder::events(), std::vector<std::string>{"r.walk0"}) << "runs at once to its first wait";
    time::set_scale(0.0f);
    seconds(3.0);
    EXPECT_EQ(count("r.walk1"), 0) << "game-time wait stands still at time scale 0";
    time::set_scale(1.0f);
    seconds(1.02);
    EXPECT_EQ(count("r.walk1"), 1);
    time::set_scale(0.0f);
    // The real-time wait began during the run above, at most a few hundredths of a second ago,
    // which the tolerance of 0.05 below allows for. The loop gives up after 2 seconds, so a wait
    // that never ends fails the test instead of hanging it.
    const double waited_from = time::real_time();
    while (count("r.walk2") == 0 && time::real_time() - waited_from < 2.0) frames(1);
    EXPECT_EQ(count("r.walk2"), 1) << "real-time wait runs at time scale 0";
    EXPECT_NEAR(time::real_time() - waited_from, 1.0, 0.05);
    EXPECT_EQ(count("r.walk3"), 0);
    // The last wait is for one frame, so walk3 is missing in the frame that logs walk2 and appears
    // in the next. The routine then ends and is no longer counted as running.
    frames(1);
    EXPECT_EQ(count("r.walk3"), 1);
    EXPECT_EQ(world->scheduler().running_routines(*recorder), 0u);
}

TEST_F(Scheduling, RoutinesStopOnDeactivationDestructionAndByName) {
    struct Case {
        const char* name;
        void (*stop)(SceneObject&, Recorder&);
    };
    const Case cases[] = {
        {"deactivate", [](SceneObject& o, Recorder&) { o.set_active(false); }},
        {"destroy", [](SceneObject& o, Recorder&) { destroy(o); }},
        {"stop by name", [](SceneObject&, Recorder& r) { r.stop_routine("Walk"); }},
        {"stop through the member", [](SceneObject&, Recorder& r) { r.stop_routine(&Recorder::Walk); }},
        {"stop all", [](SceneObject&, Recorder& r) { r.stop_all_routines(); }},
    };
    for (const Case& c : cases) {
        // Each case gets its own object, because one of them destroys it, and its own label, so
        // that events of different cases cannot be confused.
        SceneObject& o = world->create_object(c.name);
        auto& r = o.add_component<Recorder>();
        r.label = c.name;
        r.start_routine("Walk");
        // Stops short of the end of Walk's first wait, which lasts about a second, so the routine
        // is suspended when it is stopped.
        seconds(0.5);
        c.stop(o, r);
        // Reactivating shows that a routine stopped by deactivation does not resume. After
        // destroy() the object still exists until the end of the frame, so it can be asked here
        // whether it is alive.
        if (o.alive()) o.set_active(true);
        seconds(3.0);
        EXPECT_EQ(count(std::string(c.name) + ".walk1"), 0) << c.name;
    }
}

TEST_F(Scheduling, ARoutineThatDeactivatesItsObjectRunsToItsNextWaitAndEndsThere) {
    recorder->start_routine("HideSelf");
    // The disable event lies between hide0 and hide1: the hook runs inside the routine's own step,
    // and the routine carries on to its next wait.
    EXPECT_EQ(Recorder::events(), (std::vector<std::string>{"r.hide0", "r.disable", "r.hide1"}));
    object->set_active(true);
    seconds(1.0);
    EXPECT_EQ(count("r.hide2"), 0);
}

TEST_F(Scheduling, FrameHooksKeepRunningAtTimeScaleZero) {
    Recorder::log_updates = true;
    time::set_scale(0.0f);
    frames(3);
    // The flag is static, so it is switched off again before it can affect later tests.
    Recorder::log_updates = false;
    EXPECT_EQ(count("r.update"), 3);
    EXPECT_EQ(time::delta(), 0.0f);
    EXPECT_GT(time::unscaled_delta(), 0.0f);
}

TEST_F(Scheduling, TimedDestroyWaitsGameTime) {
    // The raw pointer cannot tell whether its object still exists, so the checks go through a
    // reference.
    Ref<SceneObject> ref(object);
    destroy(*object, 1.0f);
    time::set_scale(0.0f);
    seconds(5.0);
    EXPECT_TRUE(ref);
    time::set_scale(1.0f);
    seconds(1.1);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace rw::test
