// Ramming: the damage each side takes at the speed thresholds, the boost and shield, destruction at zero
// and its delayed reports, held while the game is paused and kept when the car that caused them is gone.

#include <gtest/gtest.h>

#include "combat/double_power_hit.h"
#include "combat_fixture.h"

namespace combat::test {
namespace {

// Runs contacts between a player's car and an enemy at chosen speeds, then compares health,
// sounds, log lines and delayed reports. A contact is delivered to its first argument, and the
// tests show the other object taking the damage. Health changes at once, a wrecked object is gone
// by the next frame, and its report follows only after game time has passed. The fixture therefore
// runs one frame before any contact, so that DoublePowerHit::instance exists when the flags are
// set.
class Ramming : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        car = &player({0.0f, 0.0f, 0.0f});
        enemy = &spawn("Enemy", {20.0f, 0.0f, 0.0f});
        frames(1);  // the power-up component registers at start
    }
    rw::SceneObject* car = nullptr;
    rw::SceneObject* enemy = nullptr;
};

struct Threshold {
    float speed;
    int to_enemy;
    int to_enemy_boosted;
    int to_player;
};

class DamageAtThresholds : public Ramming, public ::testing::WithParamInterface<Threshold> {};

TEST_P(DamageAtThresholds, FollowTheSpeedRulesForEachSideAndFlag) {
    const Threshold row = GetParam();
    struct Side {
        bool boost, shield;
        rw::SceneObject *receiver, *other, *hurt;
        int expected;
    };
    // Receiver and hurt object are opposite sides: the car's contact wounds the enemy, the enemy's
    // wounds the car. Boost is tried only on damage to the enemy and shield only on damage to the
    // player.
    const Side sides[] = {
        {false, false, car, enemy, enemy, row.to_enemy},
        {true, false, car, enemy, enemy, row.to_enemy_boosted},
        {false, false, enemy, car, car, row.to_player},
        {false, true, enemy, car, car, 0},
    };
    for (const Side& side : sides) {
        SCOPED_TRACE(std::string(side.hurt == enemy ? "to enemy" : "to player") +
                     (side.boost ? ", boost" : "") + (side.shield ? ", shield" : ""));
        // Both flags are written for every side because the instance is shared and would otherwise
        // keep the previous side's values.
        DoublePowerHit::instance->powerBoost = side.boost;
        DoublePowerHit::instance->playerShield = side.shield;
        // The largest expected damage, 350, is more than the usual 100 health, so the maximum is
        // raised before the health is filled; otherwise the loss could not be read in full.
        side.hurt->get_component<rw::HealthBar>()->maximum = 1000;
        set_health(*side.hurt, 1000);
        contact(*side.receiver, *side.other, row.speed);
        EXPECT_EQ(1000 - health(*side.hurt), side.expected);
    }
}

// Rows sit on either side of the speeds where the rule changes. At 59.9 the enemy loses 59, or 2 *
// (59 - 5) = 108 with boost; at 60 the plain damage also drops by 5, to 55. Below 20 boost simply
// doubles, 19 to 38. The player loses a third, 179 / 3 = 59, until 180, where the table expects
// 40.
INSTANTIATE_TEST_SUITE_P(Speeds, DamageAtThresholds,
                         ::testing::Values(Threshold{0.0f, 0, 0, 0}, Threshold{0.9f, 0, 0, 0},
                                           Threshold{19.0f, 19, 38, 6}, Threshold{20.0f, 20, 30, 6},
                                           Threshold{59.9f, 59, 108, 19}, Threshold{60.0f, 55, 110, 20},
                                           Threshold{179.0f, 174, 348, 59}, Threshold{180.0f, 175, 350, 40}));

TEST_F(Ramming, AContactSoundsAsARamByItsSpeedAsAScrapeWhenGlancingAndNotAtATouch) {
    struct Row {
        float speed;
        const char* sound;  // null: none
        float strength;
    };
    // Strength follows a different scale for each sound: the scrape at 5 gives 5 / 8 = 0.625, the
    // ram at 8 gives 8 / 40 = 0.2 and reaches 1 at 40.
    for (const Row row : {Row{1.0f, nullptr, 0.0f}, Row{5.0f, "scrape", 0.625f},
                          Row{8.0f, "ram_impact", 0.2f}, Row{40.0f, "ram_impact", 1.0f}}) {
        SCOPED_TRACE(row.speed);
        audio.sounds.clear();
        // Health is refilled so that no row wrecks the enemy; the fastest costs it 40.
        set_health(*enemy, 100);
        contact(*car, *enemy, row.speed);
        if (row.sound == nullptr) {
            EXPECT_TRUE(audio.sounds.empty());
            continue;
        }
        ASSERT_EQ(audio.sounds.size(), 1u);
        EXPECT_EQ(audio.sounds[0].name, row.sound);
        EXPECT_NEAR(audio.sounds[0].strength, row.strength, 1e-5f);
    }
}

TEST_F(Ramming, ContactsWithOtherTagsChangeNothing) {
    rw::SceneObject& crate = spawn("Explosion", {5.0f, 0.0f, 0.0f});
    contact(*car, crate, 150.0f);
    contact(*enemy, crate, 150.0f);
    // The enemy's own child is tried as well, so parts of one car touching do no damage.
    contact(*enemy, *enemy->find_child("Target"), 150.0f);
    EXPECT_EQ(health(*car), 100);
    EXPECT_EQ(health(*enemy), 100);
}

TEST_F(Ramming, EveryContactWithAnEnemyIsLoggedEvenBelowSpeedOne) {
    contact(*car, *enemy, 0.5f);
    EXPECT_EQ(capture->count(" Enemy Enemy(Clone)"), 1u);
    EXPECT_EQ(capture->count("Enemy  EnemyCollider"), 1u);
}

TEST_F(Ramming, AnEnemyBroughtToZeroGoesAtOnceAndIsReportedThreeGameSecondsLater) {
    struct Case {
        int health;
        float speed;
        bool destroyed;
    };
    // Damage equals speed in this range: 31 and 30 both empty 30 health, the former without going
    // below zero, and 29 leaves 1.
    for (const Case& c : {Case{30, 31.0f, true}, Case{30, 30.0f, true}, Case{30, 29.0f, false}}) {
        SCOPED_TRACE(std::to_string(c.health) + " health, speed " + std::to_string(c.speed));
        rw::SceneObject& target = spawn("Enemy", {-20.0f, 0.0f, 0.0f});
        set_health(target, c.health);
        // The reference turns false once the object is destroyed, so it can be asked after the
        // frame, when the plain C++ reference may no longer be used.
        const rw::Ref<rw::SceneObject> ref(target);
        const double hit_at = rw::time::time();
        contact(*car, target, c.speed);
        EXPECT_EQ(health(target), c.destroyed ? 0 : 1);
        EXPECT_EQ(target.active_self(), !c.destroyed) << "the collision object goes at once";
        frames(1);
        EXPECT_EQ(static_cast<bool>(ref), !c.destroyed) << "the car is gone by the next frame";
        seconds(3.5);
        if (!c.destroyed) {
            EXPECT_TRUE(reports().empty());
            continue;
        }
        ASSERT_EQ(reports(), std::vector<std::string>{"kill"});
        EXPECT_NEAR(ReportLog::reports()[0].at - hit_at, 3.0, 0.02);
        // The log outlives the round, and the last case expects it to be empty.
        ReportLog::reports().clear();
    }
}

TEST_F(Ramming, ReportsWaitForGameTimeAndHoldWhileThePlayIsPaused) {
    set_health(*enemy, 10);
    contact(*car, *enemy, 40.0f);
    seconds(1.0);
    rw::time::set_scale(0.0f);  // paused
    seconds(10.0);
    EXPECT_TRUE(reports().empty());
    rw::time::set_scale(1.0f);
    // Game time since the hit is now 1.0 + 1.9 = 2.9 seconds, as the ten paused ones do not count.
    // The next 0.2 passes the limit of three.
    seconds(1.9);
    EXPECT_TRUE(reports().empty());
    seconds(0.2);
    EXPECT_EQ(reports(), std::vector<std::string>{"kill"});

    set_health(*car, 5);
    rw::SceneObject& other = spawn("Enemy", {0.0f, 0.0f, 20.0f});
    // A speed of 30 costs the player 30 / 3 = 10, more than the 5 left. The failure is reported
    // after about two seconds, sooner than a kill.
    contact(other, *car, 30.0f);
    EXPECT_EQ(health(*car), 0);
    frames(1);
    EXPECT_EQ(rw::find_with_tag("Player"), nullptr) << "the player's car is destroyed";
    seconds(1.9);
    EXPECT_EQ(reports(), std::vector<std::string>{"kill"});
    seconds(0.2);
    EXPECT_EQ(reports(), (std::vector<std::string>{"kill", "fail"}));
}

// A car wrecked while its report is pending must not take the report with it: a kill that is never
// counted leaves a level that cannot be won, a death never reported one that never ends.
TEST_F(Ramming, ReportsArriveWhenTheCarThatCausedThemIsGoneFirst) {
    set_health(*enemy, 10);
    set_health(*car, 5);
    contact(*enemy, *car, 30.0f);  // the enemy's last hit on the player, heard first
    // No frame runs between the contacts, so both cars still exist for the second one. The failure
    // comes first in the log because its delay is shorter.
    contact(*car, *enemy, 30.0f);  // and the player's on its last enemy
    frames(1);
    EXPECT_EQ(rw::find_with_tag("Player"), nullptr);
    EXPECT_EQ(rw::find_with_tag("EnemyCollider"), nullptr);
    seconds(3.1);
    EXPECT_EQ(reports(), (std::vector<std::string>{"fail", "kill"}));
}

}  // namespace
}  // namespace combat::test
