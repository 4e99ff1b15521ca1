// The drivers: the player's keys become the car's inputs; an enemy closes in on the player.

#include <gtest/gtest.h>

#include "app/register_all_types.h"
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
    // Must be taken before stepping, because the lambda reads both transforms anew on each call.
    const float start = distance();
    seconds_of_steps(12.0f);
    EXPECT_LT(distance(), 6.0f);
    // The start distance is just over 40, so this bound is about 10 and the one above is tighter.
    // This one proves the enemy really travelled.
    EXPECT_LT(distance(), start - 30.0f);
}

}  // namespace
}  // namespace play::test
