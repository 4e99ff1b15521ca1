// The drivers: the player's keys become the car's inputs; an enemy closes in on the player, breaks away
// after a contact and comes again, keeps off a live blast; its tier follows the level and the difficulty.

#include <gtest/gtest.h>

#include "app/register_all_types.h"
#include "combat/bomb_blast.h"
#include "game/options.h"
#include "platform/input.h"
#include "platform/vehicle.h"
#include "play/drivers.h"
#include "runtime/physics/physics_fixture.h"
#include "tests/support/tag.h"

namespace play::test {
namespace {

using rw::Key;

class Drivers : public rw::test::PhysicsTest {
protected:
    void SetUp() override {
        rw::app::register_all_types();
        PhysicsTest::SetUp();
        // The drive tests need solid ground under the cars, which start at a height of 0.6.
        ground(500.0f);
    }
};

TEST_F(Drivers, PlayerDriverTurnsKeysIntoInputs) {
    struct Case {
        std::vector<Key> keys;
        float throttle, steering, brake;
    };
    // Keys for opposite directions cancel: Left gives steering -1 and D gives +1, so holding both
    // expects 0. Space sets the brake without taking away the throttle.
    const Case cases[] = {
        {{}, 0, 0, 0},
        {{Key::W}, 1, 0, 0},
        {{Key::Up}, 1, 0, 0},
        {{Key::S}, -1, 0, 0},
        {{Key::Down, Key::Right}, -1, 1, 0},
        {{Key::A}, 0, -1, 0},
        {{Key::Left, Key::D}, 0, 0, 0},
        {{Key::W, Key::S}, 0, 0, 0},
        {{Key::W, Key::Space}, 1, 0, 1},
    };
    // One car serves all the cases, so its inputs must follow the keys back to zero as well as
    // away from it.
    auto& c = car("Player", {0.0f, 0.6f, 0.0f});
    c.object().add_component<PlayerDriver>();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.keys.size()) + " keys, first " +
                     (k.keys.empty() ? std::string("-") : std::string(rw::input::key_name(k.keys[0]))));
        // Lets go of every key before pressing the case's own. Otherwise W held by one case would
        // cancel S in a later one.
        for (int key = 0; key < static_cast<int>(Key::Count); ++key)
            world->set_key(static_cast<Key>(key), false);
        for (Key key : k.keys) world->set_key(key, true);
        step();
        EXPECT_EQ(c.throttle(), k.throttle);
        EXPECT_EQ(c.steering(), k.steering);
        EXPECT_EQ(c.brake(), k.brake);
    }
}

TEST_F(Drivers, EnemyDriverClosesInOnThePlayer) {
    rw::SceneObject& player = object("Player", {0.0f, 1.0f, 40.0f});
    box(player, {2.0f, 2.0f, 4.0f});
    rw::test::tag(player, "Player");
    // The enemy starts facing away from the player.
    auto& enemy = car("Enemy", {0.0f, 0.6f, 0.0f}, 180.0f);
    enemy.object().add_component<EnemyDriver>();
    auto distance = [&] {
        return glm::distance(enemy.transform().position(), player.transform().position());
    };
    // It turns round, lines up and runs at the player: within 20 s it has reached it.
    float nearest = distance();
    for (int i = 0; i < 50 * 20; ++i) {
        step();
        nearest = std::min(nearest, distance());
    }
    EXPECT_LT(nearest, 6.0f);
}

// A player standing still is rammed again and again: after each contact the enemy draws off to a new
// run-up before it comes back, never pushing on.
TEST_F(Drivers, EnemyDriverBreaksAwayAfterAContactAndRamsAgain) {
    rw::SceneObject& player = object("Player", {0.0f, 1.0f, 30.0f});
    box(player, {2.0f, 2.0f, 4.0f});
    rw::test::tag(player, "Player");
    auto& enemy = car("Enemy", {0.0f, 0.6f, 0.0f});
    auto& enemy_driver = enemy.object().add_component<EnemyDriver>();
    enemy_driver.tiers = {{0, 0.8f, 1.0f, 25.0f, 0.1f}};
    auto distance = [&] { return enemy_driver.distance_to_player(); };
    float furthest_after_contact = 0.0f;
    int close_frames = 0;
    for (int i = 0; i < 50 * 30; ++i) {
        step();
        if (enemy_driver.contacts() >= 1)
            furthest_after_contact = std::max(furthest_after_contact, distance());
        close_frames += distance() < 5.5f ? 1 : 0;
    }
    EXPECT_GE(enemy_driver.contacts(), 3);
    EXPECT_GE(enemy_driver.runs(), 3);
    EXPECT_GT(furthest_after_contact, 15.0f);
    // Contact is a moment of each run, not a steady state: close for well under a third of the time.
    EXPECT_LT(close_frames, 50 * 10);
}

// A live blast between the enemy and the player: the enemy turns away from it and keeps its distance
// while it lasts.
TEST_F(Drivers, EnemyDriverKeepsAwayFromALiveBlast) {
    rw::SceneObject& player = object("Player", {0.0f, 1.0f, 40.0f});
    box(player, {2.0f, 2.0f, 4.0f});
    rw::test::tag(player, "Player");
    auto& enemy = car("Enemy", {0.0f, 0.6f, 0.0f});
    auto& enemy_driver = enemy.object().add_component<EnemyDriver>();
    enemy_driver.tiers = {{0, 0.8f, 1.0f, 5.0f, 0.1f}};
    step();
    rw::SceneObject& blast = object("Blast", {0.0f, 1.0f, 8.0f});
    box(blast, {9.0f, 4.0f, 9.0f}, true);
    blast.add_component<BombBlast>();
    float nearest = 1.0e9f;
    bool evaded = false;
    for (int i = 0; i < 50 * 4; ++i) {
        step();
        nearest =
            std::min(nearest, glm::distance(enemy.transform().position(), blast.transform().position()));
        evaded = evaded || enemy_driver.phase() == EnemyDriver::Phase::Evade;
    }
    EXPECT_TRUE(evaded);
    // Inside the blast's half size the car would have been destroyed.
    EXPECT_GT(nearest, 6.5f);
}

// The tier in force: the last whose first level is at most the level (the first one before it), scaled
// by the difficulty; speed and aggression never above 1.
TEST(EnemyTiers, FollowTheLevelAndTheDifficulty) {
    EnemyDriver enemy_driver;
    enemy_driver.tiers = {
        {0, 0.5f, 0.2f, 35.0f, 0.7f}, {3, 0.8f, 0.5f, 28.0f, 0.4f}, {7, 0.95f, 0.9f, 20.0f, 0.2f}};
    struct Case {
        std::int32_t level;
        game::Difficulty difficulty;
        float speed, aggression, run_up, reaction;
    };
    using game::Difficulty;
    const Case cases[] = {
        {0, Difficulty::Normal, 0.5f, 0.2f, 35.0f, 0.7f},  {2, Difficulty::Normal, 0.5f, 0.2f, 35.0f, 0.7f},
        {3, Difficulty::Normal, 0.8f, 0.5f, 28.0f, 0.4f},  {9, Difficulty::Normal, 0.95f, 0.9f, 20.0f, 0.2f},
        {-1, Difficulty::Normal, 0.5f, 0.2f, 35.0f, 0.7f}, {0, Difficulty::Easy, 0.425f, 0.12f, 45.5f, 1.12f},
        {9, Difficulty::Hard, 1.0f, 1.0f, 16.0f, 0.14f},   {3, Difficulty::Hard, 0.88f, 0.675f, 22.4f, 0.28f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", " +
                     std::string(game::difficulty_name(c.difficulty)));
        const EnemyTier t = enemy_driver.tier(c.level, c.difficulty);
        EXPECT_FLOAT_EQ(t.speed, c.speed);
        EXPECT_FLOAT_EQ(t.aggression, c.aggression);
        EXPECT_FLOAT_EQ(t.run_up, c.run_up);
        EXPECT_FLOAT_EQ(t.reaction, c.reaction);
    }
}

}  // namespace
}  // namespace play::test
