// Rigid bodies: falling and resting, transforms both ways, force modes, relative and explosion forces,
// gravity, drag, kinematic bodies, bodies and boxes added at run time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "physics_fixture.h"
#include "platform/math.h"
#include "platform/render.h"

namespace rw::test {
namespace {

// These tests place boxes, spheres, capsules and meshes in a physics world, advance it by a number
// of steps, and read back poses, velocities and ray hits. The expected values rest on a step of
// 0.02 seconds, so 50 steps make one second. Forces and velocities are given before the step that
// applies them. Tables of cases either share one world, spaced out so that the bodies cannot
// touch, or start again for each case because every case builds at the same spot.
TEST_F(PhysicsTest, DroppedBoxComesToRestOnTheGround) {
    ground();
    SceneObject& crate_object = crate("Crate", {0.0f, 3.0f, 0.0f});
    auto& rb = *crate_object.get_component<RigidBody>();
    // After 0.2 s the crate has dropped about 0.2 and moves at about 9.81 * 0.2 = 1.96 downwards,
    // still well clear of the ground.
    step(10);
    EXPECT_LT(crate_object.transform().position().y, 3.0f);
    EXPECT_LT(rb.velocity().y, -1.0f);
    // The fall of 2.5 takes about 0.7 s; the rest of these 4.8 s is for the crate to settle and
    // fall asleep.
    step(240);
    EXPECT_NEAR(crate_object.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(glm::length(rb.velocity()), 0.0f, 1e-3f);
    EXPECT_TRUE(physics().sleeping(rb));
}

// The rest height is the distance from the object's origin down to the lowest point of its shape,
// with scale and collider offset counted in. A shape built with a wrong size, offset or axis
// therefore stops at another height.
TEST_F(PhysicsTest, EachShapeComesToRestOnItsLowestPoint) {
    struct Case {
        const char* name;
        void (*make)(SceneObject&);
        float rest_height;  // of the object's origin
    };
    const Case cases[] = {
        {"box",
         [](SceneObject& o) {
             o.add_component<BoxCollider>().size = {2.0f, 0.4f, 2.0f};
         },
         0.2f},
        {"scaled box",
         [](SceneObject& o) {
             // The object's scale stretches the collider: 0.4 * 3 = 1.2 high, so it rests at 0.6.
             o.transform().set_local_scale({1.0f, 3.0f, 1.0f});
             o.add_component<BoxCollider>().size = {2.0f, 0.4f, 2.0f};
         },
         0.6f},
        {"box off centre",
         [](SceneObject& o) {
             auto& b = o.add_component<BoxCollider>();
             b.size = {2.0f, 0.4f, 2.0f};
             // The box hangs 1 below the origin and reaches another 0.2 down, hence 1.2.
             b.center = {0.0f, -1.0f, 0.0f};
         },
         1.2f},
        {"sphere", [](SceneObject& o) { o.add_component<SphereCollider>().radius = 0.7f; }, 0.7f},
        {"capsule standing",
         [](SceneObject& o) {
             auto& c = o.add_component<CapsuleCollider>();
             c.radius = 0.3f;
             // The height includes both round ends, so the capsule stands at 2 / 2 = 1; if the
             // radius came on top it would be 1.3.
             c.height = 2.0f;
         },
         1.0f},
        {"capsule lying along z",
         [](SceneObject& o) {
             auto& c = o.add_component<CapsuleCollider>();
             c.radius = 0.3f;
             c.height = 2.0f;
             // Direction 2 lays the capsule along z, so it rests on its side and only the radius
             // counts.
             c.direction = 2;
         },
         0.3f},
        {"convex mesh",
         [](SceneObject& o) {
             Mesh& mesh = Mesh::create("Tetra");
             // Three corners share y = -0.5 and form a flat base under the single top corner, so
             // the tetrahedron can rest upright with its origin 0.5 above the ground.
             mesh.positions = {{-1, -0.5f, -1}, {1, -0.5f, -1}, {0, -0.5f, 1}, {0, 1, 0}};
             mesh.set_triangles({0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0});
             o.add_component<MeshCollider>().mesh = &mesh;
         },
         0.5f},
    };
    ground();
    std::vector<SceneObject*> objects;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The shapes stand 6 apart and none is wider than 2, so neighbours cannot hold each other
        // up.
        SceneObject& o = object(cases[i].name, {6.0f * static_cast<float>(i), 3.0f, 0.0f});
        cases[i].make(o);
        body(o);
        objects.push_back(&o);
    }
    step(300);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_NEAR(objects[i]->transform().position().y, cases[i].rest_height, 0.05f);
        // A shape that tipped over could still end near the right height; its up axis shows that
        // it did not.
        EXPECT_NEAR(objects[i]->transform().up().y, 1.0f, 1e-3f);
    }
}

// One body has no collider at all, the other only a trigger. Both must fall through the ground,
// and a ray must report the ground below them instead of either body.
TEST_F(PhysicsTest, ABodyWithoutSolidCollidersTouchesNothingAndRaysPassThroughIt) {
    ground();
    SceneObject& bare = object("Bare", {0.0f, 2.0f, 0.0f});
    body(bare);
    SceneObject& ghost = object("Ghost", {5.0f, 2.0f, 0.0f});
    body(ghost);
    box(ghost, Vec3{1.0f}, true);
    ghost.add_component<PhysicsProbe>();
    for (SceneObject* o : {&bare, &ghost}) {
        SCOPED_TRACE(o->name());
        // The ray starts 3 above the object and points straight down through it, before any step
        // has run, so queries must work on objects that were only just added.
        const auto hit =
            physics::raycast(o->transform().position() + Vec3{0.0f, 3.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->object->name(), "Ground");
    }
    // In one second a free fall covers about 5, from y = 2 to about y = -3, which is past the
    // limit of -2 only if the ground did not stop it.
    step(50);
    EXPECT_LT(bare.transform().position().y, -2.0f);
    EXPECT_LT(ghost.transform().position().y, -2.0f);
    // Its trigger still meets what it passes through.
    const auto events = PhysicsProbe::take();
    // Exactly one enter and one exit are expected, although the overlap lasts for several steps.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Ghost enter Ground"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Ghost exit Ground"), 1);
}

// Fast bodies are swept between steps; slow ones are not, and need not be: neither passes a wall as
// thin as the thinnest one we build.
TEST_F(PhysicsTest, NeitherAFastNorASlowBodyPassesThroughAThinWall) {
    struct Case {
        const char* name;
        Vec3 size;
        // Along +z. A step covers speed * 0.02: at 4 that is 0.08, less than the wall's thickness
        // of 0.15, but at 60 it is 1.2, enough to be in front of the wall in one step and behind
        // it in the next.
        float speed;
    };
    const Case cases[] = {
        {"flat piece of debris, slow", {0.6f, 0.6f, 0.01f}, 4.0f},
        {"flat piece of debris, fast", {0.6f, 0.6f, 0.01f}, 60.0f},
        {"rocket", {0.2f, 0.2f, 0.8f}, 80.0f},
        {"car-sized box at top speed", {1.8f, 1.2f, 4.0f}, 45.0f},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Each case gets its own lane, 10 apart, since all walls and shots share one world.
        const float x = 10.0f * static_cast<float>(i);
        box(object("Wall", {x, 0.0f, 0.0f}), {4.0f, 4.0f, 0.15f});
        SceneObject& shot = crate(c.name, {x, 0.0f, -6.0f}, c.size);
        auto& rb = *shot.get_component<RigidBody>();
        // Without gravity the shot flies level at the height of the wall's centre.
        rb.use_gravity = false;
        step();
        rb.set_velocity({0.0f, 0.0f, c.speed});
        step(40);
        EXPECT_LT(shot.transform().position().z, 0.0f);
    }
}

// A sleeping body is not moved until something wakes it, so each way of losing the support has to
// wake the crate. The cases cover static colliders that are switched off or resized and bodies
// that vanish whole or in part.
TEST_F(PhysicsTest, ASleepingBodyFallsWhenWhatItRestsOnGoesAway) {
    struct Case {
        const char* name;
        // Builds the support (its top at y = 0, above a floor whose top is at y = -1) of a unit crate;
        // returns what takes the support away.
        std::function<std::function<void()>()> make;
        float rest_height;  // of the crate once it has fallen
    };
    const Case cases[] = {
        {"static slab deactivated",
         [this]() -> std::function<void()> {
             SceneObject& slab = object("Slab", {0.0f, -0.1f, 0.0f});
             box(slab, {4.0f, 0.2f, 4.0f});
             // The returned function outlives this scope. That works because slab is itself a
             // reference, so the capture refers to the object in the world and not to a local
             // variable.
             return [&slab] { slab.set_active(false); };
         },
         -0.5f},
        {"static slab's collider disabled",
         [this]() -> std::function<void()> {
             SceneObject& slab = object("Slab", {0.0f, -0.1f, 0.0f});
             auto& collider = box(slab, {4.0f, 0.2f, 4.0f});
             return [&collider] { collider.set_enabled(false); };
         },
         -0.5f},
        {"static slab made thinner",
         [this]() -> std::function<void()> {
             SceneObject& slab = object("Slab", {0.0f, -0.1f, 0.0f});
             auto& collider = box(slab, {4.0f, 0.2f, 4.0f});
             // The slab keeps its centre at -0.1 while its half thickness drops to 0.05, so its
             // top sinks from 0 to -0.05 and the crate settles at 0.5 - 0.05 = 0.45.
             return [&collider] { collider.size = {4.0f, 0.1f, 4.0f}; };
         },
         0.45f},
        {"supporting body destroyed",
         [this]() -> std::function<void()> {
             // The base fills the gap exactly: centred at -0.5 and 1 high, it reaches from the
             // floor's top at -1 up to 0.
             SceneObject& base = crate("Base", {0.0f, -0.5f, 0.0f}, {4.0f, 1.0f, 4.0f}, 50.0f);
             return [&base] { destroy_now(base); };
         },
         -0.5f},
        {"supporting part of a body removed",
         [this]() -> std::function<void()> {
             SceneObject& base = object("Base", {0.0f, -0.5f, 0.0f});
             body(base, 50.0f);
             SceneObject& under = object("Under", Vec3{0.0f}, &base);
             box(under, {4.0f, 1.0f, 4.0f});
             // This second part keeps the body in possession of a collider once the first is gone,
             // so the case tests a body that changes shape, not one that loses its shape
             // altogether. It lies 10 to the side, where it cannot hold the crate.
             box(object("Beside", {10.0f, 0.0f, 0.0f}, &base), Vec3{1.0f});
             return [&under] { destroy_now(under); };
         },
         -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        SceneObject& floor = object("Floor", {0.0f, -1.5f, 0.0f});
        box(floor, {20.0f, 1.0f, 20.0f});
        // The support has to exist before the crate is put on it; what comes back is called only
        // once the crate sleeps.
        const std::function<void()> take_away = c.make();
        auto& crate_body = *crate("Crate", {0.0f, 0.5f, 0.0f}).get_component<RigidBody>();
        step(200);
        // Without this the test would prove nothing: a crate that is still awake falls anyway.
        ASSERT_TRUE(physics().sleeping(crate_body));
        take_away();
        step(100);
        EXPECT_NEAR(crate_body.transform().position().y, c.rest_height, 0.02f);
    }
}

TEST_F(PhysicsTest, GameCodeMovingABodyTeleportsItAndPhysicsCarriesOnFromThere) {
    SceneObject& o = crate("Crate", {0.0f, 10.0f, 0.0f});
    auto& rb = *o.get_component<RigidBody>();
    rb.use_gravity = false;
    rb.set_velocity({1.0f, 0.0f, 0.0f});
    step(5);
    EXPECT_NEAR(o.transform().position().x, 0.1f, 1e-4f);
    // The jump must not count as motion: the velocity stays 1 along x, so five more steps lead
    // from -20 to -19.9.
    o.transform().set_position({-20.0f, 3.0f, 0.0f});
    step(5);
    EXPECT_NEAR(o.transform().position().x, -19.9f, 1e-4f);
    EXPECT_NEAR(o.transform().position().y, 3.0f, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-4f);
}

// One row per mode. Force and Acceleration act over the step of 0.02, Impulse and VelocityChange
// at once; Force and Impulse are divided by the mass. An amount of 10 on mass 2 thus gives 0.1,
// 0.2, 5 and 10.
struct ForceCase {
    const char* name;
    ForceMode mode;
    float amount;
    float expected_speed;  // after one step, mass 2
};

// PhysicsTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, ChangeVelocityAsTheirModeSays) {
    const ForceCase& c = GetParam();
    SceneObject& o = crate("Crate", {0.0f, 10.0f, 0.0f}, Vec3{1.0f}, 2.0f);
    auto& rb = *o.get_component<RigidBody>();
    rb.use_gravity = false;
    rb.add_force({c.amount, 0.0f, 0.0f}, c.mode);
    step();
    EXPECT_NEAR(rb.velocity().x, c.expected_speed, 1e-4f);
    // Continuous forces last one step; instant ones are not repeated.
    step();
    EXPECT_NEAR(rb.velocity().x, c.expected_speed, 1e-4f);
}

// The last argument names each instance after its row. Test names may hold only letters, digits
// and underscores and must be unique, so the row names have to keep to that.
INSTANTIATE_TEST_SUITE_P(
    All, ForceModes,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, 10.0f, 10.0f / 2.0f * 0.02f},
                      ForceCase{"Acceleration", ForceMode::Acceleration, 10.0f, 10.0f * 0.02f},
                      ForceCase{"Impulse", ForceMode::Impulse, 10.0f, 10.0f / 2.0f},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, 10.0f, 10.0f}),
    [](const ::testing::TestParamInfo<ForceCase>& p) { return std::string(p.param.name); });

TEST_F(PhysicsTest, RelativeAccelerationIgnoresMassAndActsAlongTheBodysOwnAxes) {
    struct Case {
        float mass;
        float yaw;
        // In the body's own axes, whereas expected_direction is in world axes.
        Vec3 push;
        Vec3 expected_direction;
    };
    const Case cases[] = {
        {1.0f, 0.0f, {1, 0, 0}, {1, 0, 0}},   {25.0f, 0.0f, {1, 0, 0}, {1, 0, 0}},
        {1.0f, 90.0f, {1, 0, 0}, {0, 0, -1}},  // turned right: its right axis is world -z
        {25.0f, 90.0f, {0, 0, 1}, {1, 0, 0}},  // and its forward axis world +x
        {4.0f, 180.0f, {0, 1, 0}, {0, 1, 0}},
    };
    std::vector<RigidBody*> bodies;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SceneObject& o = crate("Crate" + std::to_string(i), {10.0f * static_cast<float>(i), 10.0f, 0.0f},
                               Vec3{1.0f}, cases[i].mass);
        o.transform().set_rotation(math::euler(0.0f, cases[i].yaw, 0.0f));
        bodies.push_back(o.get_component<RigidBody>());
        bodies.back()->use_gravity = false;
    }
    // An acceleration lasts a single step, so it is given again before each one. After 25 steps
    // every body moves at 50 * 25 * 0.02 = 25, whatever its mass.
    for (int s = 0; s < 25; ++s) {
        for (std::size_t i = 0; i < std::size(cases); ++i)
            bodies[i]->add_relative_force(cases[i].push * 50.0f, ForceMode::Acceleration);
        step();
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Vec3 v = bodies[i]->velocity();
        EXPECT_NEAR(glm::length(v), 50.0f * 25 * 0.02f, 1e-3f);
        // The dot product of two unit vectors is 1 only when they point the same way.
        EXPECT_NEAR(glm::dot(glm::normalize(v), cases[i].expected_direction), 1.0f, 1e-4f);
    }
}

TEST_F(PhysicsTest, ExplosionPushesAwayWithLinearFalloffAndNothingBeyondItsRadius) {
    // Unit boxes; the falloff uses the distance from the centre to the nearest point of each box.
    struct Case {
        Vec3 position;
        float nearest;  // distance from the centre at the origin to the box's nearest face
    };
    // With radius 5, strength 20 and mass 2 the speeds come to 20 * 0.7 / 2 = 7, then 3, then 5;
    // the last box starts 7.5 away, beyond the radius, and stays still.
    const Case cases[] = {{{2, 0, 0}, 1.5f}, {{0, 0, -4}, 3.5f}, {{-3, 0, 0}, 2.5f}, {{8, 0, 0}, 7.5f}};
    const float radius = 5.0f, strength = 20.0f, mass = 2.0f;
    std::vector<RigidBody*> bodies;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SceneObject& o = crate("Crate" + std::to_string(i), cases[i].position, Vec3{1.0f}, mass);
        bodies.push_back(o.get_component<RigidBody>());
        bodies.back()->use_gravity = false;
        bodies.back()->add_explosion_force(strength, Vec3{0.0f}, radius, 0.0f, ForceMode::Impulse);
        // A blast of radius 0 reaches nothing.
        bodies.back()->add_explosion_force(strength, Vec3{0.0f}, 0.0f, 0.0f, ForceMode::Impulse);
    }
    step();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const float falloff = std::max(0.0f, 1.0f - cases[i].nearest / radius);
        const Vec3 v = bodies[i]->velocity();
        EXPECT_NEAR(glm::length(v), strength * falloff / mass, 1e-3f);
        // A box that was not pushed has no direction, and normalizing its zero velocity would give
        // NaN.
        if (falloff > 0.0f) {
            EXPECT_NEAR(glm::dot(glm::normalize(v), glm::normalize(cases[i].position)), 1.0f, 1e-4f);
        }
    }
}

TEST_F(PhysicsTest, GravityCanBeSwitchedOffPerBodyAndChangedForTheWorld) {
    auto& falling = *crate("Falling", {0.0f, 10.0f, 0.0f}).get_component<RigidBody>();
    auto& floating = *crate("Floating", {5.0f, 10.0f, 0.0f}).get_component<RigidBody>();
    floating.use_gravity = false;
    EXPECT_EQ(physics::gravity(), Vec3(0.0f, -9.81f, 0.0f));
    step(50);
    EXPECT_NEAR(falling.velocity().y, -9.81f, 1e-3f);
    EXPECT_EQ(floating.velocity(), Vec3{0.0f});
    // The new gravity points sideways. The falling crate keeps the -9.81 it has gained and adds 2
    // along x in the next second, while the floating one, switched on only now, gains just the 2.
    physics::set_gravity({2.0f, 0.0f, 0.0f});
    floating.use_gravity = true;
    step(50);
    EXPECT_NEAR(falling.velocity().x, 2.0f, 1e-3f);
    EXPECT_NEAR(falling.velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(floating.velocity().x, 2.0f, 1e-3f);
}

// Each step multiplies the velocity by 1 - drag * 0.02. Three steps give 10 * 0.9^3 = 7.29 and 4 *
// 0.8^3 = 2.048; an exponential decay would give about 7.41 for the first and fail.
TEST_F(PhysicsTest, DragTakesItsShareOfTheVelocityEveryStep) {
    auto& rb = *crate("Crate", {0.0f, 10.0f, 0.0f}).get_component<RigidBody>();
    rb.use_gravity = false;
    rb.drag = 5.0f;
    rb.angular_drag = 10.0f;
    rb.set_velocity({10.0f, 0.0f, 0.0f});
    rb.set_angular_velocity({0.0f, 4.0f, 0.0f});
    step(3);
    EXPECT_NEAR(rb.velocity().x, 10.0f * std::pow(1.0f - 5.0f * 0.02f, 3.0f), 1e-4f);
    EXPECT_NEAR(rb.angular_velocity().y, 4.0f * std::pow(1.0f - 10.0f * 0.02f, 3.0f), 1e-4f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsGameCodeAndPushesDynamicBodies) {
    SceneObject& pusher = crate("Pusher", {0.0f, 0.5f, 0.0f}, Vec3{1.0f}, 5.0f);
    auto& kinematic = *pusher.get_component<RigidBody>();
    kinematic.is_kinematic = true;
    kinematic.add_force({1000.0f, 0.0f, 0.0f}, ForceMode::Impulse);  // kinematic bodies take no forces
    auto& pushed = *crate("Pushed", {2.0f, 0.5f, 0.0f}).get_component<RigidBody>();
    pushed.use_gravity = false;
    for (int s = 1; s <= 50; ++s) {
        // Moving 0.1 per step of 0.02 s amounts to a speed of 5, which the body must report
        // although nobody set a velocity.
        pusher.transform().set_position({0.1f * static_cast<float>(s), 0.5f, 0.0f});
        step();
    }
    EXPECT_NEAR(pusher.transform().position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(pusher.transform().position().y, 0.5f, 1e-5f);
    EXPECT_NEAR(kinematic.velocity().x, 5.0f, 1e-3f);
    // The pusher ends with its front face at 5.5, so a crate pushed ahead of it has its centre
    // beyond that; left alone it would still be at 2.
    EXPECT_GT(pushed.object().transform().position().x, 5.5f);
}

TEST_F(PhysicsTest, BoxAddedAtRunTimeFitsTheObjectsMeshWhileAGivenSizeIsKept) {
    Mesh& mesh = Mesh::create("Wedge");
    mesh.positions = {{-1.0f, 0.0f, -0.5f}, {3.0f, 0.0f, -0.5f}, {3.0f, 1.0f, 0.5f}};
    SceneObject& fitted = object("Fitted", {0.0f, 0.0f, 0.0f});
    // The mesh has to be on the object before the collider is added, since the size is checked
    // right after that, with no step between.
    fitted.add_component<MeshFilter>().mesh = &mesh;
    auto& box = fitted.add_component<BoxCollider>();
    // The corners span x from -1 to 3, y from 0 to 1 and z from -0.5 to 0.5, which gives this size
    // and the centre below.
    EXPECT_EQ(box.size, Vec3(4.0f, 1.0f, 1.0f));
    EXPECT_EQ(box.center, Vec3(1.0f, 0.5f, 0.0f));

    // The fitted box is what collides: a ray straight down lands on its top face.
    const auto hit = physics::raycast({2.5f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    ASSERT_TRUE(hit.has_value());
    // The ray comes down at x = 2.5, inside the fitted box but outside a box of the same size
    // centred on the origin.
    EXPECT_NEAR(hit->point.y, 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, BodiesAddedAtRunTimeTakeOverTheCollidersBelowThem) {
    ground();
    // A static prop gains a body and falls as one piece with its collider.
    SceneObject& prop = object("Prop", {0.0f, 3.0f, 0.0f});
    box(prop, Vec3{1.0f});
    step(5);
    // Compared exactly: without a body the prop is static and must not move at all.
    EXPECT_EQ(prop.transform().position().y, 3.0f);
    body(prop);
    step(150);
    EXPECT_NEAR(prop.transform().position().y, 0.5f, 0.02f);

    // A collider whose body sits on its parent gets a body of its own, which from then on is what a
    // ray reports and what a push moves.
    SceneObject& cart = crate("Cart", {10.0f, 0.5f, 0.0f}, {2.0f, 1.0f, 2.0f});
    // The position is relative to the cart, so the load sits at y = 1.5 in the world, on top of
    // the cart.
    SceneObject& crate_on_top = object("Load", {0.0f, 1.0f, 0.0f}, &cart);
    box(crate_on_top, Vec3{1.0f});
    auto hit = physics::raycast({10.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    ASSERT_TRUE(hit.has_value());
    // A hit names two objects: the one with the collider and the one whose body carries it. They
    // differ here until the load gets its own body.
    EXPECT_EQ(hit->object, &crate_on_top);
    EXPECT_EQ(hit->body_object, &cart);
    auto& own = body(crate_on_top);
    own.use_gravity = false;
    hit = physics::raycast({10.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body_object, &crate_on_top);
    // A speed of 5 for ten steps raises the load by 1, from 1.5 to 2.5, while the cart must stay
    // where it is.
    own.add_force({0.0f, 5.0f, 0.0f}, ForceMode::VelocityChange);
    step(10);
    EXPECT_GT(crate_on_top.transform().position().y, 2.4f);
    EXPECT_NEAR(cart.transform().position().y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace rw::test
