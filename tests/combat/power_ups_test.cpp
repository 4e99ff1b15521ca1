// Power-ups: the pick-ups and their flags, the frame-counted bars (1250 frames, restarted by a second
// pick-up), the repair at full health, and the bars standing still while the level is stopped.

#include <gtest/gtest.h>

#include "combat/double_power_hit.h"
#include "combat_fixture.h"
#include "tests/support/tag.h"

namespace combat::test {
namespace {

// Drives a player's car into trigger objects and follows each effect from the flag on
// DoublePowerHit to the bar in the HUD. Flags, health and the shield visual change within the
// enter call, while a bar's container appears only at the next frame, so the tests check before
// and after a frame. The effects' length is counted in frames rather than seconds, which is why
// exact frame counts are used throughout. SetUp needs its one frame before
// DoublePowerHit::instance can be read.
class PowerUps : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        car = &player();
        frames(1);
        powers = DoublePowerHit::instance.get();
        ASSERT_EQ(powers, car->get_component<DoublePowerHit>());
    }
    // The tag alone decides what a pick-up does; the object is otherwise the same for every kind.
    // The caller keeps the reference when it wants to see whether the pick-up was used up.
    rw::SceneObject& pickup(const std::string& tag) {
        rw::SceneObject& o = world->create_object(tag + "Pickup");
        rw::test::tag(o, tag);
        o.add_component<rw::BoxCollider>().is_trigger = true;
        return o;
    }
    void collect(const std::string& tag) { enter(*car, pickup(tag)); }
    bool shown(std::string_view path) const { return object(path).active_self(); }
    float fill(std::string_view path) const { return object(path).get_component<rw::Image>()->fill_amount(); }
    // The shield visual is found by its place as the car's second child, so reordering the
    // children of the player's template would break this.
    bool shield_visual() const { return car->transform().child(1).object().active_self(); }

    rw::SceneObject* car = nullptr;
    DoublePowerHit* powers = nullptr;
};

TEST_F(PowerUps, EachPickUpSetsItsEffectAndIsUsedUp) {
    rw::SceneObject& boost = pickup("PowerUp");
    enter(*car, boost);
    EXPECT_TRUE(powers->powerBoost);
    EXPECT_FALSE(powers->playerShield);
    EXPECT_FALSE(boost.active_self());
    EXPECT_FALSE(shown("/HUD/PowerBar"));
    frames(1);
    EXPECT_TRUE(shown("/HUD/PowerBar"));

    rw::SceneObject& shield = pickup("Shield");
    enter(*car, shield);
    EXPECT_TRUE(powers->playerShield);
    EXPECT_TRUE(shield_visual()) << "the shield visual shows at once";
    EXPECT_FALSE(shown("/HUD/ShieldBar")) << "its bar at the next frame";
    frames(1);
    EXPECT_TRUE(shown("/HUD/ShieldBar"));

    // An object with no power-up tag must stay active, or the car would use up any trigger it
    // drives through.
    rw::SceneObject& other = pickup("Untagged");
    enter(*car, other);
    EXPECT_TRUE(other.active_self());
}

TEST_F(PowerUps, BoostPowerRepairsTwentyUpToTheMaximumAndIsUsedUpEvenAtFullHealth) {
    struct Case {
        int before, after;
    };
    // 50 + 20 gives 70, 90 + 20 is capped at the maximum of 100, and at 100 the pick-up is spent
    // without any gain.
    for (const Case& c : {Case{50, 70}, Case{90, 100}, Case{100, 100}}) {
        set_health(*car, c.before);
        rw::SceneObject& repair = pickup("BoostPower");
        enter(*car, repair);
        EXPECT_EQ(health(*car), c.after) << c.before;
        EXPECT_FALSE(repair.active_self()) << c.before;
    }
}

// The flag is a pointer to member, so one test body can read either effect from the same
// component.
struct Effect {
    const char* tag;
    const char* container;
    const char* bar;
    bool DoublePowerHit::*flag;
};

class Effects : public PowerUps, public ::testing::WithParamInterface<Effect> {};

TEST_P(Effects, EndOnTheTwelveHundredFiftiethFrameAndStartOverWhenCollectedAgain) {
    const Effect e = GetParam();
    collect(e.tag);
    // The frame right after the pick-up counts as the first, so the effect is still on after 1249
    // and ends with the next one.
    frames(1249);
    EXPECT_TRUE(powers->*e.flag);
    EXPECT_TRUE(shown(e.container));
    frames(1);
    EXPECT_FALSE(powers->*e.flag);
    EXPECT_FALSE(shown(e.container));
    EXPECT_EQ(fill(e.bar), 0.0f);
    EXPECT_FALSE(shield_visual());

    collect(e.tag);
    frames(1000);
    collect(e.tag);
    EXPECT_EQ(fill(e.bar), 0.0f) << "the second pick-up starts the bar over";
    // This is 2249 frames after the first pick-up of this round; without the restart the effect
    // would have ended 250 frames after the second.
    frames(1249);
    EXPECT_TRUE(powers->*e.flag);
    frames(1);
    EXPECT_FALSE(powers->*e.flag);
}

// Frame-counted bars would run on under the pause panel or an end panel: they wait with the level.
TEST_P(Effects, StandStillWhileTheLevelIsPausedWonOrLostOrItsClockIsStopped) {
    const Effect e = GetParam();
    collect(e.tag);
    frames(100);
    const float running = fill(e.bar);
    for (bool game::LevelHost::*flag :
         {&game::LevelHost::pause, &game::LevelHost::success, &game::LevelHost::fail}) {
        level().*flag = true;
        // 2000 frames are more than a whole effect, so a bar that kept counting would have run out
        // during any one of the stops.
        frames(2000);
        level().*flag = false;
        EXPECT_EQ(fill(e.bar), running);
    }
    rw::time::set_scale(0.0f);  // the time-up panel stops the clock and sets no flag
    frames(2000);
    rw::time::set_scale(1.0f);
    EXPECT_EQ(fill(e.bar), running);
    EXPECT_TRUE(powers->*e.flag);
    // 100 frames before the stops and 1150 after them make 1250, so none of the 8000 stopped
    // frames was counted.
    frames(1150);
    EXPECT_FALSE(powers->*e.flag);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Effects,
                         ::testing::Values(Effect{"PowerUp", "/HUD/PowerBar", "/HUD/PowerBar/Fill",
                                                  &DoublePowerHit::powerBoost},
                                           Effect{"Shield", "/HUD/ShieldBar", "/HUD/ShieldBar/Fill",
                                                  &DoublePowerHit::playerShield}));

}  // namespace
}  // namespace combat::test
