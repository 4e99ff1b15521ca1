// The chase camera: behind and above the player's car, easing after it, kept out of walls.

#include <gtest/gtest.h>

#include "app/register_all_types.h"
#include "platform/math.h"
#include "play/chase_camera.h"
#include "runtime/physics/physics_fixture.h"
#include "tests/support/near.h"
#include "tests/support/tag.h"

namespace play::test {
namespace {

class ChaseCameraTest : public rw::test::PhysicsTest {
protected:
    void SetUp() override {
        rw::app::register_all_types();
        PhysicsTest::SetUp();
        camera = &object("Camera", {0.0f, 50.0f, 0.0f}).add_component<ChaseCamera>();
    }
    /// The player's car as a plain tagged object facing `yaw` degrees from +z.
    rw::SceneObject& player(rw::Vec3 position, float yaw) {
        rw::SceneObject& car = object("Car", position);
        car.transform().set_rotation(rw::math::euler(0.0f, yaw, 0.0f));
        rw::test::tag(car, "Player");
        return car;
    }
    rw::Vec3 camera_position() const { return camera->transform().position(); }

    ChaseCamera* camera = nullptr;
};

TEST_F(ChaseCameraTest, SitsBehindAndAboveTheCarLookingAtIt) {
    player({10.0f, 0.0f, 0.0f}, 90.0f);  // facing +x
    step();
    rw::test::expect_near(camera_position(), {10.0f - camera->distance, camera->height, 0.0f}, 1e-4f);
    const rw::Vec3 look{10.0f, camera->look_height, 0.0f};
    rw::test::expect_near(camera->transform().forward(), glm::normalize(look - camera_position()), 1e-4f);
}

TEST_F(ChaseCameraTest, EasesRoundWhenTheCarTurns) {
    rw::SceneObject& car = player({0.0f, 0.0f, 0.0f}, 0.0f);
    step();
    car.transform().set_rotation(rw::math::euler(0.0f, 90.0f, 0.0f));
    step();
    // One frame later it has come part of the way from behind -z towards behind -x.
    const rw::Vec3 partway = camera_position();
    EXPECT_LT(partway.z, -1.0f);
    EXPECT_LT(partway.x, -0.1f);
    seconds_of_steps(3.0f);
    rw::test::expect_near(camera_position(), {-camera->distance, camera->height, 0.0f}, 0.01f);
}

TEST_F(ChaseCameraTest, StaysOnTheCarsSideOfAWallButNotOfAMovingBody) {
    struct Case {
        const char* what;
        bool moving;
    };
    for (const Case c : {Case{"wall", false}, Case{"moving crate", true}}) {
        SCOPED_TRACE(c.what);
        start();
        camera = &object("Camera", {0.0f, 50.0f, 0.0f}).add_component<ChaseCamera>();
        player({0.0f, 0.0f, 0.0f}, 0.0f);
        // Across the way behind the car, 4 units back.
        rw::SceneObject& block = object("Block", {0.0f, 2.0f, -4.0f});
        box(block, {10.0f, 6.0f, 0.5f});
        if (c.moving) body(block).is_kinematic = true;
        step(2);
        if (c.moving)
            EXPECT_NEAR(camera_position().z, -camera->distance, 1e-3f);
        else
            EXPECT_GT(camera_position().z, -4.0f + 0.25f);
    }
}

TEST_F(ChaseCameraTest, WithoutACarTheCameraStaysPut) {
    step(3);
    rw::test::expect_near(camera_position(), {0.0f, 50.0f, 0.0f});
}

}  // namespace
}  // namespace play::test
