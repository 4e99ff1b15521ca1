// The finished ramp in free drive: it stands at the spot, its watchdog watches the player's car from
// the moment the car comes near until the finish or the countdown's end, which brings the car back to
// the ramp's start; driving through its checkpoints pays and banks course currency.

#include <gtest/gtest.h>

#include <cmath>

#include "game/keys.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "ramp/custom_ramp_spot.h"
#include "ramp_fixture.h"
#include "tests/support/near.h"

namespace ramp::test {
namespace {

namespace keys = game::keys;

/// Three flat pieces built in the editor and handed over, then free drive: the base at z 100, the
/// pieces' gates at z 109, 115 and 121 (the finish).
class FreeDriveRamp : public RampTest {
protected:
    void SetUp() override {
        RampTest::SetUp();
        AdditionalWorks& works = open_editor();
        works.AttachAnOther();
        works.AttachAnOther();
        base = works.FirstTrack.get();
        works.Done();
        frames(1);
        load("FreeModeScene");
    }
    rw::Transform& car() const { return object("/Car").transform(); }
    /// Moves the car along z to `z` in steps of half a unit, one frame each.
    void drive_to(float z) {
        const float step = z > car().position().z ? 0.5f : -0.5f;
        while (std::abs(car().position().z - z) > 0.25f) {
            car().set_position(car().position() + rw::Vec3{0.0f, 0.0f, step});
            frames(1);
        }
    }

    FirstTrack* base = nullptr;
};

TEST_F(FreeDriveRamp, StandsAtTheSpotAndWatchesTheCarFromItsApproachToTheFinish) {
    EXPECT_TRUE(base->object().active_in_hierarchy());
    rw::test::expect_near(base->transform().position(), {0.0f, 0.0f, 100.0f});
    EXPECT_EQ(base->car, object("/Car").get_component<rw::VehicleController>());
    EXPECT_FALSE(base->InGamePlay) << "the car starts 100 units away";

    drive_to(86.0f);
    EXPECT_FALSE(base->InGamePlay);
    drive_to(88.0f);
    EXPECT_TRUE(base->InGamePlay) << "within 13 units of the base";

    drive_to(130.0f);
    EXPECT_EQ(store.get_int(keys::SessionCurrency, 0), 200);
    EXPECT_EQ(store.get_int(keys::Currency, 0), 200);
    EXPECT_FALSE(base->InGamePlay) << "off after the finish";

    // Back through the finish: the course currency is never cleared, so it is banked again.
    drive_to(110.0f);
    EXPECT_EQ(store.get_int(keys::Currency, 0), 400);
    EXPECT_FALSE(base->InGamePlay);
}

TEST_F(FreeDriveRamp, TheCountdownsEndPutsTheCarBackAtTheStartAndTheWatchdogStaysOff) {
    car().set_position({0.0f, 0.0f, 103.0f});
    frames(1);
    ASSERT_TRUE(base->InGamePlay);
    car().set_position({300.0f, 0.0f, 0.0f});
    object("/Car").get_component<rw::RigidBody>()->set_velocity({20.0f, 0.0f, 0.0f});
    seconds(15.3);
    EXPECT_NE(rw::find_first<RampCountDown>(), nullptr);
    seconds(3.0);
    EXPECT_EQ(rw::find_first<RampCountDown>(), nullptr);
    EXPECT_FALSE(base->InGamePlay);
    rw::test::expect_near(car().position(), {0.0f, 0.5f, 100.0f});
    rw::test::expect_near(car().forward(), {0.0f, 0.0f, 1.0f});

    seconds(1.0);
    rw::test::expect_near(car().position(), {0.0f, 0.5f, 100.0f}, 1e-3f);
    EXPECT_FALSE(base->InGamePlay) << "put back, the car has not come near on its own";
    car().set_position({0.0f, 0.0f, 60.0f});
    frames(1);
    car().set_position({0.0f, 0.0f, 95.0f});
    frames(1);
    EXPECT_TRUE(base->InGamePlay) << "coming back arms it again";
}

TEST_F(FreeDriveRamp, LeavingFreeDrivePutsTheRampAwayWithTheHolder) {
    car().set_position({0.0f, 0.0f, 103.0f});
    frames(1);
    load("MainMenu_PL");
    EXPECT_FALSE(base->object().active_self());
    EXPECT_EQ(base->object().parent(), &CustomizedRampHolder::instance->object());
    EXPECT_FALSE(base->InGamePlay);
    EXPECT_FALSE(base->car);

    load("FreeModeScene");
    EXPECT_TRUE(base->object().active_in_hierarchy());
}

}  // namespace
}  // namespace ramp::test
