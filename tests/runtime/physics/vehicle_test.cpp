// Cars: the controller accelerates, steers, brakes and keeps to its top speed.

#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"
#include "platform/math.h"
#include "platform/vehicle.h"

namespace rw::test {
namespace {

// Drives cars with set_input and fixed steps, then judges them by speed, heading and wheel
// contact. Inputs persist until replaced, so a test sets them once and lets time pass. Every test
// gets a ground 1000 units wide with its top at y = 0, enough for the longest drives here.
class Vehicles : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        ground(500.0f);
    }
};

TEST_F(Vehicles, CarAcceleratesAlongItsHeadingThenBrakesToAStop) {
    auto& c = car("Car", {0.0f, 0.6f, 0.0f});
    // The car is created slightly above its resting height, so it needs time to settle before
    // rest_height is a usable reference.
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
    // The third case reverses with the wheels turned right, which swings the nose to the left,
    // hence the negative turn. The last drives straight as a control.
    const Case cases[] = {{1.0f, 0.5f, 1.0f}, {-1.0f, 0.5f, -1.0f}, {0.5f, -0.5f, -1.0f}, {0.0f, 0.5f, 0.0f}};
    std::vector<VehicleController*> cars;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The cars share one world and run through the same steps, so they start 30 units apart to
        // leave room for turning.
        cars.push_back(&car("Car" + std::to_string(i), {30.0f * static_cast<float>(i), 0.6f, 0.0f}));
        cars.back()->set_input(cases[i].throttle, cases[i].steering, 0.0f);
    }
    seconds_of_steps(3.0f);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Vec3 forward = cars[i]->transform().forward();
        // Zero is along +z and positive towards +x, the car's right. Multiplying by turn below
        // makes either side positive: -35 degrees with turn -1 gives 35.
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
    // Longer than the first run because the car must lose 12 forwards before gaining 12 in
    // reverse, a change of 24. The limit holds in both directions.
    seconds_of_steps(10.0f);
    EXPECT_NEAR(c.forward_speed(), -12.0f, 0.3f);
}

TEST_F(Vehicles, CarWithoutABodyOnItsObjectDoesNotDriveAndSaysSo) {
    SceneObject& o = object("Cart", {0.0f, 1.0f, 0.0f});
    auto& c = o.add_component<VehicleController>();
    // This input is never repeated: the controller has to keep it while there is no body and act
    // on it once one is added below.
    c.set_input(1.0f, 0.0f, 0.0f);
    step(10);
    EXPECT_EQ(c.wheels_on_ground(), 0);
    // Ten steps pass without a body, but the message may appear only once.
    EXPECT_EQ(capture->count("Cart/VehicleController: no RigidBody on this object"), 1u);
    // A body added later makes it a car.
    body(o, 1000.0f);
    // Raising the centre puts the box's underside at 0.6 - 0.3 = 0.3 above the object's origin,
    // leaving space for the wheels.
    box(o, {1.8f, 0.6f, 4.0f}).center = {0.0f, 0.6f, 0.0f};
    seconds_of_steps(2.0f);
    EXPECT_EQ(c.wheels_on_ground(), 4);
    EXPECT_GT(c.forward_speed(), 3.0f);
}

}  // namespace
}  // namespace rw::test
