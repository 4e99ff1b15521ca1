// The base piece's off-ramp watchdog: which car positions count as on the ramp, and the 15 + 3 seconds
// from leaving it to the countdown and to the watchdog switching itself off.

#include <gtest/gtest.h>

#include <string>

#include "platform/math.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "ramp/custom_ramp_spot.h"
#include "ramp_fixture.h"

namespace ramp::test {
namespace {

using rw::Vec3;

/// A base at (5, 0, 40) turned by `yaw` and scaled by `scale`, a piece attached 6 ahead of it, a loose
/// piece at (-30, 0, 0) outside the base, and the car.
class Watchdog : public RampTest {
protected:
    // No scene is loaded; each test builds the few objects it needs by hand.
    void SetUp() override {
        RampTest::SetUp();
        start(content.root());
    }
    FirstTrack& build(float yaw = 0.0f, float scale = 1.0f) {
        rw::SceneObject& base_object = world->create_object("Base");
        base_object.transform().set_position({5.0f, 0.0f, 40.0f});
        base_object.transform().set_rotation(rw::math::euler(0.0f, yaw, 0.0f));
        base_object.transform().set_local_scale(Vec3{scale});
        attached = &world->create_object("Attached");
        attached->transform().set_parent(&base_object.transform(), false);
        // The offset is set after parenting, so it is measured in the base's turned and scaled
        // space. Unscaled and unturned, the piece stands at z 46; with scale 2 the 6 becomes 12
        // and it stands at z 52.
        attached->transform().set_local_position({0.0f, 0.0f, 6.0f});
        loose = &world->create_object("Loose");
        loose->transform().set_position({-30.0f, 0.0f, 0.0f});
        car_object = &world->create_object("Car");
        FirstTrack& base = base_object.add_component<FirstTrack>();
        // The loose piece is in the list without being a child of the base, so reach has to follow
        // the list and not the hierarchy.
        base.AllTracks = {base_object, *attached, *loose};
        base.car = car_object->add_component<rw::VehicleController>();
        base.CountDownPrefab = asset("templates/CountDown.json");
        return base;
    }
    void place_car(Vec3 position) { car_object->transform().set_position(position); }
    bool countdown_shown() const { return rw::find_first<RampCountDown>() != nullptr; }

    rw::SceneObject* attached = nullptr;
    rw::SceneObject* loose = nullptr;
    rw::SceneObject* car_object = nullptr;
};

// The offset is added to the piece's world position, so neither yaw nor scale changes it.
struct Reach {
    const char* name;
    float yaw;
    float scale;
    int piece;  // 0 the base, 1 the attached piece, 2 the loose piece
    Vec3 offset;
    bool out;
};

class OnTheRamp : public Watchdog, public ::testing::WithParamInterface<Reach> {};

// The limit is inclusive and one piece in reach is enough.
TEST_P(OnTheRamp, MeansWithinThirteenUnitsOfSomePiecesOrigin) {
    const Reach& c = GetParam();
    SCOPED_TRACE(c.name);
    FirstTrack& base = build(c.yaw, c.scale);
    rw::SceneObject* pieces[] = {&base.object(), attached, loose};
    place_car(pieces[c.piece]->transform().position() + c.offset);
    EXPECT_EQ(base.IsOut(), c.out);
}

// The offsets keep the other pieces out of reach, so only the named one can decide. 13 beside the
// attached piece is about 14.3 from the base, and 12.9 above it about 14.2, or 17.6 at scale 2.
// The scaled rows also show that the 13 is in world units: 13.1 would be only 6.55 in the base's
// own space.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnTheRamp,
    ::testing::Values(Reach{"exactly 13 behind the base", 0, 1, 0, {0, 0, -13}, false},
                      Reach{"exactly 13 beside an attached piece", 0, 1, 1, {13, 0, 0}, false},
                      Reach{"just past 13 from an attached piece", 0, 1, 1, {13.01f, 0, 0}, true},
                      Reach{"13 above a piece outside the base", 0, 1, 2, {0, 13, 0}, false},
                      Reach{"near an attached piece of a turned base", 90, 1, 1, {0, 12.9f, 0}, false},
                      Reach{"just out of a turned base's piece", 90, 1, 1, {0, 13.1f, 0}, true},
                      Reach{"near an attached piece of a scaled base", 0, 2, 1, {0, 12.9f, 0}, false},
                      Reach{"just out of a scaled base's piece", 0, 2, 1, {0, 13.1f, 0}, true}));

TEST_F(Watchdog, CountsTheCarOffWithoutACarOrWithoutLivePieces) {
    FirstTrack& base = build();
    // The car stands right on the base, so only the missing car or the missing pieces can make it
    // count as off.
    place_car(base.transform().position());
    base.car.reset();
    EXPECT_TRUE(base.IsOut()) << "no car";

    base.car = car_object->get_component<rw::VehicleController>();
    base.AllTracks.clear();
    EXPECT_TRUE(base.IsOut()) << "empty AllTracks";

    base.AllTracks = {*attached};
    // The car is placed first, because the piece's position can't be read once it is destroyed.
    // The list still has its entry, which must be passed over.
    place_car(attached->transform().position());
    rw::destroy_now(*attached);
    EXPECT_TRUE(base.IsOut()) << "a destroyed piece";
}

TEST_F(Watchdog, ShowsTheCountdownAfterFifteenSecondsOffAndSwitchesOffThreeSecondsLater) {
    FirstTrack& base = build();
    base.InGamePlay = true;
    place_car({500.0f, 0.0f, 0.0f});
    struct Moment {
        double at;
        bool countdown;
        const char* seconds_left;
        bool watching;
    };
    // The samples lie on either side of 15 and 18 seconds. The text is the time left rounded up:
    // at 16.5 there are 1.5 seconds left and it shows 2, at 17.9 there is 0.1 left and it shows 1.
    // The row at 40.0 comes more than 15 seconds after the switch-off, so a timer still running
    // would have shown a second countdown.
    const Moment moments[] = {{14.9, false, "", true}, {15.2, true, "3", true},  {16.5, true, "2", true},
                              {17.9, true, "1", true}, {18.2, false, "", false}, {40.0, false, "", false}};
    double now = 0.0;
    for (const Moment& m : moments) {
        // The table holds absolute times while seconds() advances by a span, hence the difference:
        // 0.3 from 14.9 to 15.2.
        seconds(m.at - now);
        now = m.at;
        SCOPED_TRACE(m.at);
        // This has to be an ASSERT, since the lookup below throws when there is no countdown.
        ASSERT_EQ(countdown_shown(), m.countdown);
        if (m.countdown) {
            EXPECT_EQ(object("/CountDown(Clone)/Seconds").get_component<rw::Text>()->text, m.seconds_left);
        }
        EXPECT_EQ(base.InGamePlay, m.watching);
    }
    EXPECT_EQ(base.Count, 0.0f);
    EXPECT_EQ(base.CountDownTime, 0.0f);
}

TEST_F(Watchdog, ComingBackClearsBothTimersAndTheCountdownAtOnce) {
    FirstTrack& base = build();
    base.InGamePlay = true;
    place_car({500.0f, 0.0f, 0.0f});
    // Sixteen seconds is one second into the countdown, so there is a countdown object as well as
    // elapsed time to clear.
    seconds(16.0);
    ASSERT_TRUE(countdown_shown());

    place_car(attached->transform().position());
    frames(1);
    EXPECT_FALSE(base.CountDownObj);
    EXPECT_EQ(base.Count, 0.0f);
    EXPECT_EQ(base.CountDownTime, 0.0f);
    EXPECT_TRUE(base.InGamePlay);

    place_car({500.0f, 0.0f, 0.0f});
    // Had the earlier 16 seconds been kept, the countdown would show at once. Counted from zero it
    // is still absent at 14.9 and present at 15.2.
    seconds(14.9);
    EXPECT_FALSE(countdown_shown()) << "leaving again counts from zero";
    seconds(0.3);
    EXPECT_TRUE(countdown_shown());
}

}  // namespace
}  // namespace ramp::test
