// The chase camera: behind and above the player's car, easing after it, kept out of walls, keeping the
// car in sight, looking back, circling a destroyed car, shaking.

#include <gtest/gtest.h>

#include <array>

#include "app/register_all_types.h"
#include "game/camera_shake.h"
#include "game/options.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/render.h"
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
    /// A static block drawn with a mesh renderer, as an arena piece is.
    rw::SceneObject& wall(const char* name, rw::Vec3 centre, rw::Vec3 size) {
        rw::SceneObject& o = object(name, centre);
        box(o, size);
        o.add_component<rw::MeshRenderer>();
        return o;
    }
    /// How many of the car body's corners and centre the camera sees past static colliders, cast here
    /// rather than by the camera: each ray must end at the point without a static hit before it.
    int seen_from_camera(const rw::SceneObject& car) const {
        int seen = 0;
        for (const rw::Vec3 p : ChaseCamera::body_points(car)) {
            const rw::Vec3 eye = camera_position();
            const rw::Vec3 way = p - eye;
            const float length = glm::length(way) - 0.05f;
            bool blocked = false;
            float from = 0.0f;
            for (int i = 0; i < 8 && from < length && !blocked; ++i) {
                const auto hit = rw::physics::raycast(eye + way / glm::length(way) * from,
                                                      way / glm::length(way), length - from);
                if (!hit) break;
                blocked = hit->collider->attached_rigid_body() == nullptr;
                from += hit->distance + 0.01f;
            }
            seen += blocked ? 0 : 1;
        }
        return seen;
    }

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

TEST_F(ChaseCameraTest, KeepsTheCarInSightPastWallsBetween) {
    // Walls across the way behind the car, from a low one the old pull-in ray passed over to one as high
    // as the camera. In every case enough of the car's body is in sight once the camera has settled.
    struct Case {
        const char* what;
        float wall_height;
        float wall_back;  // how far behind the car the wall stands
    };
    for (const Case c : {Case{"low wall close", 1.2f, 3.0f}, Case{"low wall far", 1.2f, 5.5f},
                         Case{"crate", 2.5f, 4.0f}, Case{"high wall", 4.0f, 4.0f}}) {
        SCOPED_TRACE(c.what);
        start();
        camera = &object("Camera", {0.0f, 50.0f, 0.0f}).add_component<ChaseCamera>();
        ground();
        rw::SceneObject& car = player({0.0f, 0.0f, 0.0f}, 0.0f);
        wall("Wall", {0.0f, c.wall_height * 0.5f, -c.wall_back}, {12.0f, c.wall_height, 0.6f});
        seconds_of_steps(2.0f);
        EXPECT_GE(seen_from_camera(car), camera->visible_points);
    }
}

TEST_F(ChaseCameraTest, FadesWhatStillStandsBetweenAndEnemyCarsThere) {
    ground();
    rw::SceneObject& car = player({0.0f, 0.0f, 0.0f}, 0.0f);
    // A low wall hiding the car's lower half (enough of it is seen over the top, so the camera stays
    // where it is and the wall fades), and an enemy car further back in the way.
    rw::SceneObject& post = wall("LowWall", {0.0f, 0.6f, -3.2f}, {6.0f, 1.2f, 0.4f});
    rw::SceneObject& enemy = wall("Enemy", {0.0f, 1.5f, -5.2f}, {1.8f, 3.0f, 2.0f});
    rw::test::tag(enemy, "EnemyCollider");
    body(enemy).is_kinematic = true;
    rw::SceneObject& aside = wall("Aside", {8.0f, 1.0f, -5.0f}, {1.0f, 2.0f, 1.0f});
    seconds_of_steps(1.0f);
    EXPECT_LT(post.get_component<rw::MeshRenderer>()->fade, 0.7f);
    EXPECT_LT(enemy.get_component<rw::MeshRenderer>()->fade, 0.7f);
    EXPECT_EQ(aside.get_component<rw::MeshRenderer>()->fade, 1.0f);
    // Once the car has driven clear they come back whole.
    car.transform().set_position({30.0f, 0.0f, 20.0f});
    seconds_of_steps(2.0f);
    EXPECT_EQ(post.get_component<rw::MeshRenderer>()->fade, 1.0f);
    EXPECT_EQ(enemy.get_component<rw::MeshRenderer>()->fade, 1.0f);
}

TEST_F(ChaseCameraTest, StaysOverTheIslandBehindASeaWall) {
    // The island ends 2 units behind the car, a low sea wall on its edge; beyond is open water.
    object("Island", {0.0f, -0.5f, 20.0f}).add_component<rw::BoxCollider>().size = {40.0f, 1.0f, 40.0f};
    wall("SeaWall", {0.0f, 0.6f, -0.4f}, {40.0f, 1.2f, 0.8f});
    // A car with its body, right under the point the camera looks at.
    rw::SceneObject& car = player({0.0f, 0.0f, 2.0f}, 0.0f);
    box(car, {1.8f, 0.8f, 4.0f}).center = {0.0f, 0.4f, 0.0f};
    body(car).is_kinematic = true;
    seconds_of_steps(2.0f);
    EXPECT_GT(camera_position().z, -0.8f);
}

TEST_F(ChaseCameraTest, LooksBackWhileCIsHeld) {
    player({0.0f, 0.0f, 0.0f}, 0.0f);  // facing +z
    step();
    world->set_key(rw::Key::C, true);
    step();
    EXPECT_TRUE(camera->looking_back());
    rw::test::expect_near(camera_position(), {0.0f, camera->height, camera->distance}, 1e-3f);
    world->set_key(rw::Key::C, false);
    step();
    rw::test::expect_near(camera_position(), {0.0f, camera->height, -camera->distance}, 1e-3f);
}

TEST_F(ChaseCameraTest, CirclesThePlaceWhereTheCarWasDestroyed) {
    rw::SceneObject& car = player({5.0f, 0.0f, 5.0f}, 0.0f);
    step(3);
    world->destroy_now(car);
    step();
    ASSERT_TRUE(camera->orbiting());
    const rw::Vec3 early = camera_position();
    seconds_of_steps(camera->orbit_seconds);
    const rw::Vec3 late = camera_position();
    const rw::Vec2 out{late.x - 5.0f, late.z - 5.0f};
    EXPECT_NEAR(glm::length(out), camera->orbit_radius, 0.5f);
    EXPECT_GT(glm::length(late - early), 3.0f);
    // Then it holds still until there is a car again.
    seconds_of_steps(2.0f);
    const rw::Vec3 held = camera_position();
    seconds_of_steps(1.0f);
    rw::test::expect_near(camera_position(), held, 0.05f);
}

TEST_F(ChaseCameraTest, ShakesAsMuchAsTheOptionSaysAndSettles) {
    struct Case {
        float option;
        bool moves;
    };
    for (const Case c : {Case{1.0f, true}, Case{0.5f, true}, Case{0.0f, false}}) {
        SCOPED_TRACE(c.option);
        start();
        camera = &object("Camera", {0.0f, 50.0f, 0.0f}).add_component<ChaseCamera>();
        player({0.0f, 0.0f, 0.0f}, 0.0f);
        step(2);
        const rw::Vec3 rest = camera_position();
        game::options().camera_shake = c.option;
        game::shake_camera(0.5f, 7.0f, 3.0f);
        float most = 0.0f;
        for (int i = 0; i < 20; ++i) {
            step();
            most = std::max(most, glm::length(camera_position() - rest));
        }
        if (c.moves) {
            EXPECT_GT(most, 0.1f * c.option);
            EXPECT_LE(most, 0.5f * c.option * 1.5f);
        } else {
            EXPECT_EQ(most, 0.0f);
        }
        seconds_of_steps(4.0f);
        rw::test::expect_near(camera_position(), rest, 1e-3f);
    }
    game::options().camera_shake = 1.0f;
}

TEST_F(ChaseCameraTest, WithoutACarTheCameraStaysPut) {
    step(3);
    rw::test::expect_near(camera_position(), {0.0f, 50.0f, 0.0f});
}

}  // namespace
}  // namespace play::test
