// Raycasts and sphere overlaps.

#include <gtest/gtest.h>

#include <optional>

#include "physics_fixture.h"

namespace rw::test {
namespace {

// Along +x from the origin: a trigger at 3 (never hit), a car at 10 whose collider is on its child
// "Hood", a static wall at 20; and a sphere above the origin.
class Queries : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // Mist and the car's hood reach only y = 1, while the wall spans y -5 to 5, so a ray along
        // x at y = 3 passes over both and meets the wall alone.
        box(object("Mist", {3.0f, 0.0f, 0.0f}), Vec3{2.0f}, true);
        SceneObject& car = object("Car", {10.0f, 0.0f, 0.0f});
        // There is no ground in this scene, so a car under gravity would start to fall as soon as
        // a test steps the world.
        body(car).use_gravity = false;
        box(object("Hood", {0.0f, 0.0f, 0.0f}, &car), Vec3{2.0f});
        box(object("Wall", {20.0f, 0.0f, 0.0f}), {2.0f, 10.0f, 10.0f});
        object("Ball", {0.0f, 6.0f, 0.0f}).add_component<SphereCollider>().radius = 1.0f;
    }
};

// The rays are cast straight after SetUp with no step between, so this also requires colliders
// that were just added to be visible to a query at once.
TEST_F(Queries, RaycastReturnsTheNearestSolidHitOrNothing) {
    struct Case {
        const char* name;
        Vec3 origin, direction;
        float max_distance;
        const char* object;  // null: no hit
        const char* body_object;
        float distance;
        Vec3 normal;
    };
    const float inf = physics::k_infinity;
    // Distances run to the facing surface: Hood is 2 wide at x = 10, giving 10 - 1 = 9; the wall's
    // far face is at 21, giving 30 - 21 = 9 from behind; the ball's top is at y = 7, giving 20 - 7
    // = 13. The limits 9.01 and 8.9 bracket Hood's 9 from either side.
    const Case cases[] = {
        {"through the trigger to the car's child",
         {0, 0, 0},
         {1, 0, 0},
         inf,
         "Hood",
         "Car",
         9.0f,
         {-1, 0, 0}},
        {"direction need not be unit", {0, 0, 0}, {5, 0, 0}, inf, "Hood", "Car", 9.0f, {-1, 0, 0}},
        {"past the car to the wall", {0, 3, 0}, {1, 0, 0}, inf, "Wall", "Wall", 19.0f, {-1, 0, 0}},
        {"from behind the wall", {30, 0, 0}, {-1, 0, 0}, inf, "Wall", "Wall", 9.0f, {1, 0, 0}},
        {"down onto the sphere", {0, 20, 0}, {0, -1, 0}, inf, "Ball", "Ball", 13.0f, {0, 1, 0}},
        {"reaching exactly far enough", {0, 0, 0}, {1, 0, 0}, 9.01f, "Hood", "Car", 9.0f, {-1, 0, 0}},
        {"too short", {0, 0, 0}, {1, 0, 0}, 8.9f, nullptr, nullptr, 0, {}},
        {"pointing away", {0, 0, 0}, {-1, 0, 0}, inf, nullptr, nullptr, 0, {}},
        {"no direction", {0, 0, 0}, {0, 0, 0}, inf, nullptr, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = physics::raycast(c.origin, c.direction, c.max_distance);
        if (c.object == nullptr) {
            EXPECT_FALSE(hit.has_value());
            // Leaving here also keeps the zero direction away from the normalize below, which has
            // no meaningful result for it.
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->object->name(), c.object);
        // For Hood this is the parent that carries the RigidBody; the wall and the ball have no
        // body, so their own object is expected.
        EXPECT_EQ(hit->body_object->name(), c.body_object);
        EXPECT_EQ(&hit->collider->object(), hit->object);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        // Distance is in world units whatever the length of the direction: {5, 0, 0} must still
        // give 9 and the point (9, 0, 0), not 9 / 5 = 1.8 multiples of the direction.
        EXPECT_NEAR(glm::distance(hit->point, c.origin + glm::normalize(c.direction) * c.distance), 0.0f,
                    1e-3f);
        EXPECT_NEAR(glm::dot(hit->normal, c.normal), 1.0f, 1e-4f);
    }
}

TEST_F(Queries, RaycastFollowsMovedAndDeactivatedColliders) {
    SceneObject& wall = *find_object("Wall");
    wall.transform().set_position({15.0f, 0.0f, 0.0f});
    step();
    auto hit = physics::raycast({0, 3, 0}, {1, 0, 0});
    ASSERT_TRUE(hit.has_value());
    // The wall is still 2 wide here, so its near face is at 15 - 1 = 14.
    EXPECT_NEAR(hit->distance, 14.0f, 1e-3f);
    // Values changed at run time take effect with the next step.
    wall.get_component<BoxCollider>()->size = {6.0f, 10.0f, 10.0f};
    step();
    hit = physics::raycast({0, 3, 0}, {1, 0, 0});
    ASSERT_TRUE(hit.has_value());
    // The centre stays at 15 and half the new width is 3, so the near face moves to 12.
    EXPECT_NEAR(hit->distance, 12.0f, 1e-3f);
    // Moved under the car, the wall becomes part of the car's body.
    wall.transform().set_parent(&find_object("Car")->transform());
    step();
    hit = physics::raycast({0, 3, 0}, {1, 0, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body_object->name(), "Car");
    wall.set_active(false);
    // No step comes before this ray: deactivation has to take effect immediately, unlike the
    // changes above, which are each followed by a step. Hood tops out at y = 1, so nothing else is
    // in the way.
    EXPECT_FALSE(physics::raycast({0, 3, 0}, {1, 0, 0}).has_value());
}

TEST_F(Queries, RaycastFollowsAStaticColliderWhoseParentMovesAndMovesBack) {
    SceneObject& frame = object("Frame", {0.0f, 0.0f, 30.0f});
    box(object("Panel", Vec3{0.0f}, &frame), Vec3{2.0f});
    // Only the parent moves; Panel's local position stays zero. The last pass returns to the first
    // pose, so a collider left behind at 40 would show up as 39 instead of 29.
    for (const float z : {30.0f, 40.0f, 30.0f}) {
        frame.transform().set_position({0.0f, 0.0f, z});
        step();
        const auto hit = physics::raycast({0, 0, 0}, {0, 0, 1});
        ASSERT_TRUE(hit.has_value()) << z;
        EXPECT_NEAR(hit->distance, z - 1.0f, 1e-3f) << z;
    }
}

TEST_F(PhysicsTest, MeshColliderCollidesAsItsTriangles) {
    // A ramp: one quad rising from y = 0 at z = 0 to y = 5 at z = 10, taken from the object's mesh.
    Mesh& ramp = Mesh::create("Ramp");
    ramp.positions = {{-5, 0, 0}, {5, 0, 0}, {5, 5, 10}, {-5, 5, 10}};
    // The winding decides the normal: for 0, 2, 1 the cross product of the edges from vertex 0
    // points along (0, 2, -1), up and out of the slope, as expected below.
    ramp.set_triangles({0, 2, 1, 0, 3, 2});
    SceneObject& o = object("Ramp");
    o.add_component<MeshFilter>().mesh = &ramp;
    o.add_component<MeshCollider>();
    const auto hit = physics::raycast({1.0f, 20.0f, 4.0f}, {0.0f, -1.0f, 0.0f});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, &o);
    // The ramp climbs 5 over 10 units of z, so at z = 4 the surface is at y = 2.
    EXPECT_NEAR(hit->point.y, 2.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(hit->normal, glm::normalize(Vec3(0.0f, 2.0f, -1.0f))), 1.0f, 1e-4f);
    // Nothing to collide with is said once, and the collider stays inert.
    object("Empty").add_component<MeshCollider>();
    step(3);
    EXPECT_EQ(capture->count("Empty/MeshCollider: no mesh to collide with"), 1u);
}

TEST_F(Queries, SphereOverlapFindsEveryColliderInRangeTriggersIncluded) {
    auto names = [](const std::vector<Collider*>& colliders) {
        std::vector<std::string> result;
        for (Collider* c : colliders) result.push_back(c->object().name());
        return result;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(physics::overlap_sphere({3, 0, 0}, 0.5f)), Names{"Mist"});
    // The sphere spans x 2.5 to 9.5, overlapping Mist, which ends at 4, and Hood, which begins at
    // 9.
    EXPECT_EQ(names(physics::overlap_sphere({6, 0, 0}, 3.5f)), (Names{"Mist", "Hood"}));
    EXPECT_EQ(names(physics::overlap_sphere({0, 4, 0}, 1.2f)), Names{"Ball"});
    // The lists are compared in order, so the result must follow the order in which SetUp adds the
    // colliders.
    EXPECT_EQ(names(physics::overlap_sphere({10, 0, 0}, 100.0f)), (Names{"Mist", "Hood", "Wall", "Ball"}));
    EXPECT_TRUE(physics::overlap_sphere({0, -10, 0}, 2.0f).empty());
    // The centre lies inside Mist, yet a zero radius must find nothing.
    EXPECT_TRUE(physics::overlap_sphere({3, 0, 0}, 0.0f).empty());
}

TEST_F(PhysicsTest, RaycastHitsTheSurfaceOfAWideGroundExactly) {
    // Grounds are boxes hundreds of units wide; car wheels stand on these rays.
    for (float width : {10.0f, 1000.0f, 4000.0f}) {
        SCOPED_TRACE(width);
        // A fresh world for each width leaves a single ground under the rays.
        start();
        box(object("Ground", {0.0f, -0.5f, 0.0f}), {width, 1.0f, width});
        for (int i = 0; i < 20; ++i) {
            const Vec3 origin{0.2f * static_cast<float>(i) - 2.0f, 0.3f + 0.05f * static_cast<float>(i),
                              0.1f * static_cast<float>(i)};
            // The slanted ray starts at most 1.25 above the surface, well within the limit of 5.
            // The tolerances below stay the same for every width, so precision may not degrade as
            // the box grows.
            const auto hit = physics::raycast(origin, {0.1f, -1.0f, 0.0f}, 5.0f);
            ASSERT_TRUE(hit.has_value());
            EXPECT_NEAR(hit->point.y, 0.0f, 1e-5f);
            EXPECT_NEAR(hit->normal.y, 1.0f, 1e-6f);
        }
    }
}

}  // namespace
}  // namespace rw::test
