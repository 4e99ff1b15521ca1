// Contact and trigger events: who receives them, what they carry, when they stop; and determinism.

#include <gtest/gtest.h>

#include <cstring>

#include "physics_fixture.h"

namespace rw::test {
namespace {

/// Deactivates the other object of the first contact it receives.
class Rammer final : public Component {
public:
    void on_contact_begin(const Contact& contact) override { contact.other_object->set_active(false); }
    static void reflect(Reflect<Rammer>&) {}
};

class PhysicsEvents : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        TypeRegistry::instance().component<Rammer>("Rammer");
    }
    /// A gravity-free body sliding at `speed` along x.
    SceneObject& slider(const std::string& name, Vec3 position, float speed, Vec3 size = Vec3{1.0f}) {
        SceneObject& o = crate(name, position, size);
        auto& rb = *o.get_component<RigidBody>();
        rb.use_gravity = false;
        rb.set_velocity({speed, 0.0f, 0.0f});
        return o;
    }
    static int count(const std::vector<std::string>& events, const std::string& text) {
        return static_cast<int>(std::count(events.begin(), events.end(), text));
    }
};

TEST_F(PhysicsEvents, BodyDrivenThroughATriggerEntersOnceStaysEachStepInsideAndExitsOnce) {
    SceneObject& gate = object("Gate", {5.0f, 0.0f, 0.0f});
    box(gate, {2.0f, 4.0f, 4.0f}, true);
    gate.add_component<PhysicsProbe>();
    SceneObject& car = slider("Car", {0.0f, 0.0f, 0.0f}, 10.0f);
    car.add_component<PhysicsProbe>();

    std::vector<std::string> gate_events;
    int steps_inside = 0;
    for (int s = 0; s < 100; ++s) {
        step();
        const float x = car.transform().position().x;
        auto events = PhysicsProbe::take();
        gate_events.insert(gate_events.end(), events.begin(), events.end());
        // The overlap is measured where the step began: the car (1 wide) inside the gate (2 wide, at 5).
        const float x_before = x - 10.0f * 0.02f;
        if (std::abs(x_before - 5.0f) < 1.5f) ++steps_inside;
        EXPECT_EQ(count(events, "Car stay Gate"), count(events, "Gate stay Car"));
    }
    ASSERT_GT(steps_inside, 10);
    EXPECT_EQ(count(gate_events, "Gate enter Car"), 1);
    EXPECT_EQ(count(gate_events, "Car enter Gate"), 1);
    EXPECT_NEAR(count(gate_events, "Gate stay Car"), steps_inside, 1);
    EXPECT_EQ(count(gate_events, "Gate exit Car"), 1);
    EXPECT_EQ(count(gate_events, "Car exit Gate"), 1);
    // Enter, then stays, then the exit.
    std::vector<std::string> gate_side;
    for (const auto& e : gate_events)
        if (e.starts_with("Gate")) gate_side.push_back(e);
    EXPECT_EQ(gate_side.front(), "Gate enter Car");
    EXPECT_EQ(gate_side.back(), "Gate exit Car");
    EXPECT_EQ(count(gate_events, "Gate contact Car"), 0);     // a trigger never touches
    EXPECT_NEAR(car.transform().position().x, 20.0f, 1e-3f);  // nor slows the car
}

TEST_F(PhysicsEvents, ContactBeginsOnceWithTheApproachSpeedAsRelativeVelocity) {
    struct Case {
        const char* name;
        float speed_a;  // the left body
        float speed_b;  // the right body; NAN for a static wall
        float approach;
    };
    const Case cases[] = {{"body into wall", 12.0f, NAN, 12.0f},
                          {"head on", 5.0f, -3.0f, 8.0f},
                          {"catching up", 9.0f, 4.0f, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        PhysicsProbe::events().clear();
        SceneObject& a = slider("A", {0.0f, 0.0f, 0.0f}, c.speed_a);
        a.add_component<PhysicsProbe>();
        SceneObject* b = nullptr;
        if (std::isnan(c.speed_b)) {
            b = &object("B", {3.0f, 0.0f, 0.0f});
            box(*b, {1.0f, 4.0f, 4.0f});
        } else {
            b = &slider("B", {3.0f, 0.0f, 0.0f}, c.speed_b);
        }
        b->add_component<PhysicsProbe>();
        step(60);
        const auto& events = PhysicsProbe::events();
        ASSERT_EQ(events.size(), 2u);  // one begin per party, however long they stay in touch
        for (const auto& e : events) {
            const bool left = e.text == "A contact B";
            EXPECT_TRUE(left || e.text == "B contact A");
            EXPECT_NEAR(glm::length(e.contact.relative_velocity), c.approach, 0.05f);
            // Each party sees its own velocity relative to the other's: the left one moves towards +x.
            EXPECT_EQ(e.contact.relative_velocity.x > 0.0f, left);
            // The normal points from the other party to this one.
            EXPECT_EQ(e.contact.normal.x < 0.0f, left);
        }
    }
}

TEST_F(PhysicsEvents, ContactReportsTheBodysObjectOrTheCollidersOwnWhenItHasNoBody) {
    // A car whose collider sits on a child, hitting a wall whose collider sits on a child of a bare object.
    SceneObject& car = object("Car", {0.0f, 0.0f, 0.0f});
    auto& rb = body(car);
    rb.use_gravity = false;
    SceneObject& bumper = object("Bumper", {0.0f, 0.0f, 0.0f}, &car);
    box(bumper, Vec3{1.0f});
    rb.set_velocity({10.0f, 0.0f, 0.0f});
    SceneObject& wall = object("Wall", {4.0f, 0.0f, 0.0f});
    SceneObject& brick = object("Brick", {0.0f, 0.0f, 0.0f}, &wall);
    box(brick, {1.0f, 4.0f, 4.0f});
    for (SceneObject* o : {&car, &bumper, &wall, &brick}) o->add_component<PhysicsProbe>();

    step(30);
    EXPECT_EQ(PhysicsProbe::take(),
              (std::vector<std::string>{"Car contact Brick", "Bumper contact Brick", "Brick contact Car"}));
    EXPECT_EQ(&bumper.get_component<BoxCollider>()->reported_object(), &car);
    EXPECT_EQ(&brick.get_component<BoxCollider>()->reported_object(), &brick);
}

TEST_F(PhysicsEvents, ADeactivatedColliderGivesNoFurtherEvents) {
    // Ramming: the first party's handler switches the other off; the other hears nothing.
    SceneObject& player = slider("Player", {0.0f, 0.0f, 0.0f}, 10.0f);
    player.add_component<Rammer>();
    player.add_component<PhysicsProbe>();
    SceneObject& enemy = slider("Enemy", {3.0f, 0.0f, 0.0f}, 0.0f);
    enemy.add_component<PhysicsProbe>();
    step(30);
    EXPECT_FALSE(enemy.active_self());
    EXPECT_EQ(PhysicsProbe::take(), (std::vector<std::string>{"Player contact Enemy"}));

    // Inside a trigger: switched off, it neither stays nor exits; back on, it enters again.
    SceneObject& zone = object("Zone", {20.0f, 0.0f, 0.0f});
    box(zone, Vec3{6.0f}, true);
    zone.add_component<PhysicsProbe>();
    SceneObject& visitor = slider("Visitor", {20.0f, 0.0f, 0.0f}, 0.0f);
    step(3);
    EXPECT_EQ(PhysicsProbe::take(), (std::vector<std::string>{"Zone enter Visitor", "Zone stay Visitor",
                                                              "Zone stay Visitor", "Zone stay Visitor"}));
    visitor.set_active(false);
    step(3);
    EXPECT_TRUE(PhysicsProbe::take().empty());
    visitor.set_active(true);
    step();
    EXPECT_EQ(PhysicsProbe::take(), (std::vector<std::string>{"Zone enter Visitor", "Zone stay Visitor"}));
    destroy_now(visitor);
    step(2);
    EXPECT_TRUE(PhysicsProbe::take().empty());
}

class Determinism : public PhysicsTest {
public:
    /// A pile of boxes tumbling onto a ground and into each other, in a fresh world; the hash of every
    /// pose of every step, bit for bit.
    std::uint64_t pile(int steps, float nudge = 0.0f) {
        start();
        ground();
        std::vector<SceneObject*> crates;
        for (int i = 0; i < 40; ++i) {
            const float x = static_cast<float>(i % 5) * 0.9f + 0.1f * static_cast<float>(i % 3);
            const float z = static_cast<float>((i / 5) % 2) * 0.9f;
            const int layer = i / 10;
            SceneObject& c = crate("Crate" + std::to_string(i),
                                   {x + (i == 0 ? nudge : 0.0f), 1.0f + 1.1f * static_cast<float>(layer), z});
            c.get_component<RigidBody>()->set_angular_velocity(
                {0.3f * static_cast<float>(i % 4), 0.0f, 0.1f});
            crates.push_back(&c);
        }
        std::uint64_t hash = 1469598103934665603ull;
        auto mix = [&hash](float value) {
            std::uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
        };
        for (int s = 0; s < steps; ++s) {
            step();
            for (SceneObject* c : crates) {
                const Vec3 p = c->transform().position();
                const Quat q = c->transform().rotation();
                for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(v);
            }
        }
        return hash;
    }
};

TEST_F(Determinism, TheSameInputsGiveTheSameTrajectoryBitForBit) {
    const std::uint64_t first = pile(150);
    const std::uint64_t second = pile(150);
    EXPECT_EQ(first, second);
    // The hash does see the simulation: a nudge of one box changes it.
    EXPECT_NE(first, pile(150, 1e-3f));
}

}  // namespace
}  // namespace rw::test
