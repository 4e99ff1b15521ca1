// Cars: the controller accelerates, steers, brakes and keeps to its top speed; the drivers.

#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"
#include "platform/math.h"
#include "platform/vehicle.h"
#include "tests/support/tag.h"

namespace rw::test {
namespace {

class Vehicles : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        ground(500.0f);
    }
    /// A car of mass 1000 with the controller's default handling, settled on its wheels.
    VehicleController& car(const std::string& name, Vec3 position, float yaw = 0.0f) {
        SceneObject& o = object(name, position);
        o.transform().set_rotation(math::euler(0.0f, yaw, 0.0f));
        body(o, 1000.0f);
        box(o, {1.8f, 0.6f, 4.0f}).center = {0.0f, 0.6f, 0.0f};
        return o.add_component<VehicleController>();
    }
    void seconds_of_steps(float s) { step(static_cast<int>(std::lround(s / 0.02f))); }
};

TEST_F(Vehicles, CarAcceleratesAlongItsHeadingThenBrakesToAStop) {
    auto& c = car("Car", {0.0f, 0.6f, 0.0f});
    seconds_of_steps(1.0f);
    EXPECT_EQ(c.wheels_on_ground(), 4);
    EXPECT_NEAR(c.forward_speed(), 0.0f, 0.05f);
    const float rest_height = c.transform().position().y;

    c.set_input(1.0f, 0.0f, 0.0f);
    seconds_of_steps(1.0f);
    const float after_one = c.forward_speed();
    seconds_of_steps(1.0f);
    EXPECT_GT(after_one, 3.0f);
    EXPECT_GT(c.forward_speed(), after_one + 3.0f);
    EXPECT_GT(c.transform().position().z, 10.0f);
    EXPECT_NEAR(c.transform().position().x, 0.0f, 0.1f);
    EXPECT_NEAR(c.transform().position().y, rest_height, 0.05f);

    // Braking wins over the throttle and stops the car within a few seconds.
    c.set_input(1.0f, 0.0f, 1.0f);
    const float braking_from = c.forward_speed();
    seconds_of_steps(0.5f);
    EXPECT_LT(c.forward_speed(), braking_from - 3.0f);
    seconds_of_steps(2.0f);
    EXPECT_NEAR(c.forward_speed(), 0.0f, 0.05f);
}

TEST_F(Vehicles, SteeringTurnsTheCarToItsSide) {
    struct Case {
        float steering;
        float throttle;
        float turn;  // sign of the heading change (positive: to the right)
    };
    const Case cases[] = {{1.0f, 0.5f, 1.0f}, {-1.0f, 0.5f, -1.0f}, {0.5f, -0.5f, -1.0f}, {0.0f, 0.5f, 0.0f}};
    std::vector<VehicleController*> cars;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        cars.push_back(&car("Car" + std::to_string(i), {30.0f * static_cast<float>(i), 0.6f, 0.0f}));
        cars.back()->set_input(cases[i].throttle, cases[i].steering, 0.0f);
    }
    seconds_of_steps(3.0f);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Vec3 forward = cars[i]->transform().forward();
        const float heading = glm::degrees(std::atan2(forward.x, forward.z));
        if (cases[i].turn == 0.0f)
            EXPECT_NEAR(heading, 0.0f, 1.0f);
        else
            EXPECT_GT(heading * cases[i].turn, 20.0f);
        EXPECT_NEAR(forward.y, 0.0f, 0.05f);  // still on its wheels
    }
}

TEST_F(Vehicles, EngineStopsPushingAtTheTopSpeed) {
    auto& c = car("Car", {0.0f, 0.6f, 0.0f});
    c.max_speed = 12.0f;
    c.set_input(1.0f, 0.0f, 0.0f);
    seconds_of_steps(6.0f);
    EXPECT_NEAR(c.forward_speed(), 12.0f, 0.3f);
    c.set_input(-1.0f, 0.0f, 0.0f);
    seconds_of_steps(10.0f);
    EXPECT_NEAR(c.forward_speed(), -12.0f, 0.3f);
}

TEST_F(Vehicles, CarWithoutABodyOnItsObjectDoesNotDriveAndSaysSo) {
    SceneObject& o = object("Cart", {0.0f, 1.0f, 0.0f});
    auto& c = o.add_component<VehicleController>();
    c.set_input(1.0f, 0.0f, 0.0f);
    step(10);
    EXPECT_EQ(c.wheels_on_ground(), 0);
    EXPECT_EQ(capture->count("Cart/VehicleController: no RigidBody on this object"), 1u);
    // A body added later makes it a car.
    body(o, 1000.0f);
    box(o, {1.8f, 0.6f, 4.0f}).center = {0.0f, 0.6f, 0.0f};
    seconds_of_steps(2.0f);
    EXPECT_EQ(c.wheels_on_ground(), 4);
    EXPECT_GT(c.forward_speed(), 3.0f);
}

TEST_F(Vehicles, PlayerDriverTurnsKeysIntoInputs) {
    struct Case {
        std::vector<Key> keys;
        float throttle, steering, brake;
    };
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
    auto& c = car("Player", {0.0f, 0.6f, 0.0f});
    c.object().add_component<PlayerDriver>();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.keys.size()) + " keys, first " +
                     (k.keys.empty() ? std::string("-") : std::string(input::key_name(k.keys[0]))));
        for (int key = 0; key < static_cast<int>(Key::Count); ++key)
            world->set_key(static_cast<Key>(key), false);
        for (Key key : k.keys) world->set_key(key, true);
        step();
        EXPECT_EQ(c.throttle(), k.throttle);
        EXPECT_EQ(c.steering(), k.steering);
        EXPECT_EQ(c.brake(), k.brake);
    }
}

TEST_F(Vehicles, EnemyDriverClosesInOnThePlayer) {
    SceneObject& player = object("Player", {0.0f, 1.0f, 40.0f});
    box(player, {2.0f, 2.0f, 4.0f});
    tag(player, "Player");
    // The enemy starts facing away from the player.
    auto& enemy = car("Enemy", {0.0f, 0.6f, 0.0f}, 180.0f);
    enemy.object().add_component<EnemyDriver>();
    auto distance = [&] {
        return glm::distance(enemy.transform().position(), player.transform().position());
    };
    const float start = distance();
    seconds_of_steps(12.0f);
    EXPECT_LT(distance(), 6.0f);
    EXPECT_LT(distance(), start - 30.0f);
}

}  // namespace
}  // namespace rw::test
