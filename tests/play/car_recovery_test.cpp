// Cars kept in play: back at the start after leaving the arena, back on the wheels after turning over;
// enemies keep out of the water.

#include <gtest/gtest.h>

#include "app/register_all_types.h"
#include "ocean/ocean.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/vehicle.h"
#include "play/car_recovery.h"
#include "play/drivers.h"
#include "runtime/physics/physics_fixture.h"
#include "tests/support/tag.h"

namespace play::test {
namespace {

using rw::Vec3;

class CarRecoveryTest : public rw::test::PhysicsTest {
protected:
    void SetUp() override {
        rw::app::register_all_types();
        PhysicsTest::SetUp();
        ground(20.0f);
    }
    rw::VehicleController& recovering_car(const std::string& name, Vec3 position, float yaw = 0.0f) {
        rw::VehicleController& c = car(name, position, yaw);
        c.object().add_component<CarRecovery>();
        return c;
    }
    static CarRecovery& recovery(rw::VehicleController& c) { return *c.get_component<CarRecovery>(); }
    static float up_y(rw::VehicleController& c) { return c.transform().up().y; }
    /// Lays the car on its roof (or side) just above the ground and lets it settle.
    void turn_over(rw::VehicleController& c, float roll = 180.0f) {
        c.transform().set_position_and_rotation(c.transform().position() + Vec3{0.0f, 1.5f, 0.0f},
                                                rw::math::euler(0.0f, 0.0f, roll));
        step(25);
    }
};

TEST_F(CarRecoveryTest, CarThatLeftTheArenaIsBackAtItsStartAfterTheDelay) {
    struct Case {
        const char* what;
        bool water;
        Vec3 where;
    };
    // The ground ends at 20; the water, where there is some, is at -3.
    const Case cases[] = {
        {"below the floor, no water", false, {60.0f, -12.0f, 0.0f}},
        {"into the water", true, {60.0f, 1.0f, 0.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        if (k.water) {
            rw::SceneObject& sea = object("Ocean", {0.0f, -3.0f, 0.0f});
            sea.add_component<Tidewright::Ocean>();
        }
        auto& c = recovering_car("Car", {0.0f, 0.6f, 0.0f}, 30.0f);
        step();
        const Vec3 start = c.transform().position();
        c.transform().set_position(k.where);
        // Out for less than the delay: still out, falling or sinking.
        seconds_of_steps(1.0f);
        EXPECT_TRUE(recovery(c).out_of_arena());
        EXPECT_GT(glm::distance(c.transform().position(), start), 30.0f);
        seconds_of_steps(2.0f);
        EXPECT_FALSE(recovery(c).out_of_arena());
        EXPECT_LT(glm::distance(c.transform().position(), start), 1.0f);
        EXPECT_GT(up_y(c), 0.99f);
        EXPECT_LT(glm::length(c.get_component<rw::RigidBody>()->velocity()), 3.0f);
    }
}

TEST_F(CarRecoveryTest, CarThatLeftTheArenaWaitsWhileAnotherCarStandsOnItsStart) {
    auto& c = recovering_car("Car", {0.0f, 0.6f, 0.0f});
    step();
    const Vec3 start = c.transform().position();
    c.transform().set_position({60.0f, -12.0f, 0.0f});
    step();
    auto& other = car("Other", {1.0f, 0.6f, 0.5f});
    seconds_of_steps(4.0f);
    EXPECT_TRUE(recovery(c).out_of_arena());
    other.transform().set_position({12.0f, 0.6f, 0.0f});
    seconds_of_steps(0.2f);
    EXPECT_FALSE(recovery(c).out_of_arena());
    EXPECT_LT(glm::distance(c.transform().position(), start), 1.0f);
}

TEST_F(CarRecoveryTest, CarOnItsRoofOrSideIsBackOnItsWheelsAfterThreeSecondsAndDrives) {
    for (const float roll : {180.0f, 90.0f}) {
        SCOPED_TRACE(roll);
        SetUp();
        auto& c = recovering_car("Car", {0.0f, 0.6f, 0.0f});
        step();
        turn_over(c, roll);
        ASSERT_TRUE(recovery(c).turned_over());
        seconds_of_steps(2.0f);
        EXPECT_TRUE(recovery(c).turned_over());
        seconds_of_steps(1.5f);
        EXPECT_FALSE(recovery(c).turned_over());
        seconds_of_steps(1.0f);
        EXPECT_GT(up_y(c), 0.95f);
        EXPECT_EQ(c.wheels_on_ground(), 4);
        const Vec3 before = c.transform().position();
        c.set_input(1.0f, 0.0f, 0.0f);
        seconds_of_steps(2.0f);
        EXPECT_GT(glm::distance(c.transform().position(), before), 5.0f);
    }
}

TEST_F(CarRecoveryTest, CarTouchingAnotherCarStaysOverUntilItIsFree) {
    auto& c = recovering_car("Car", {0.0f, 0.6f, 0.0f});
    auto& other = car("Other", {2.4f, 0.6f, 0.0f});
    step();
    turn_over(c);
    seconds_of_steps(4.0f);
    EXPECT_TRUE(recovery(c).turned_over());
    other.transform().set_position({12.0f, 0.6f, 0.0f});
    seconds_of_steps(0.2f);
    EXPECT_FALSE(recovery(c).turned_over());
}

TEST_F(CarRecoveryTest, KeyRPutsThePlayersCarBackOnItsWheelsAtOnce) {
    auto& c = recovering_car("Player", {0.0f, 0.6f, 0.0f});
    c.object().add_component<PlayerDriver>();
    step();
    turn_over(c);
    world->set_key(rw::Key::R, true);
    step(2);
    EXPECT_FALSE(recovery(c).turned_over());
    // Held on, the key does nothing more; standing on its wheels, the car is left alone.
    const Vec3 upright = c.transform().position();
    step(10);
    EXPECT_LT(glm::distance(c.transform().position(), upright), 1.5f);
    world->set_key(rw::Key::R, false);
}

/// How long a look ahead that found ground holds: every frame, the default, a long hold.
class EnemyAtTheWater : public CarRecoveryTest, public testing::WithParamInterface<float> {};

TEST_P(EnemyAtTheWater, StopsInsteadOfChasingAcrossIt) {
    // The player waits on another island beyond the water; the enemy starts heading for it.
    rw::SceneObject& island = object("Island", {0.0f, -0.5f, 100.0f});
    box(island, {20.0f, 1.0f, 20.0f});
    rw::SceneObject& player = object("Player", {0.0f, 1.0f, 100.0f});
    box(player, {2.0f, 2.0f, 4.0f});
    rw::test::tag(player, "Player");
    auto& enemy = car("Enemy", {0.0f, 0.6f, -10.0f});
    enemy.object().add_component<EnemyDriver>().edge_look_hold = GetParam();
    seconds_of_steps(15.0f);
    const Vec3 p = enemy.transform().position();
    EXPECT_GT(p.y, 0.0f);
    EXPECT_LT(std::abs(p.x), 20.0f);
    EXPECT_LT(std::abs(p.z), 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Holds, EnemyAtTheWater, testing::Values(0.0f, 0.1f, 0.25f));

}  // namespace
}  // namespace play::test
