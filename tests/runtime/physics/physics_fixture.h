#pragma once
// A headless world with helpers to build bodies and colliders in code, step the physics one fixed step
// at a time, and record the contact and trigger events components receive.

#include <cmath>
#include <string>
#include <vector>

#include "../core/fixture.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "runtime/physics/physics_world.h"

namespace rw::test {

/// Records every contact and trigger event its object receives as "<object> <what> <other object>".
class PhysicsProbe final : public Component {
public:
    struct Event {
        std::string text;
        Contact contact;
    };
    static std::vector<Event>& events() {
        static std::vector<Event> list;
        return list;
    }
    /// The texts of the events so far, then forgets them.
    static std::vector<std::string> take() {
        std::vector<std::string> texts;
        for (const Event& e : events()) texts.push_back(e.text);
        events().clear();
        return texts;
    }

    void on_contact_begin(const Contact& contact) override {
        events().push_back({name() + " contact " + contact.other_object->name(), contact});
    }
    void on_trigger_enter(Collider& other) override { note("enter", other); }
    void on_trigger_stay(Collider& other) override { note("stay", other); }
    void on_trigger_exit(Collider& other) override { note("exit", other); }

    static void reflect(Reflect<PhysicsProbe>&) {}

private:
    void note(const char* what, Collider& other) {
        events().push_back({name() + " " + what + " " + other.object().name(), {}});
    }
};

class PhysicsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        TypeRegistry::instance().component<PhysicsProbe>("PhysicsProbe");
        PhysicsProbe::events().clear();
        start();
    }

    /// Exactly one physics step per frame.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world->frame(0.02f);
    }

    SceneObject& object(const std::string& name, Vec3 position = Vec3{0.0f}, SceneObject* parent = nullptr) {
        SceneObject& o = world->create_object(name, parent);
        if (parent != nullptr)
            o.transform().set_local_position(position);
        else
            o.transform().set_position(position);
        return o;
    }
    BoxCollider& box(SceneObject& o, Vec3 size, bool trigger = false) {
        auto& collider = o.add_component<BoxCollider>();
        collider.size = size;
        collider.is_trigger = trigger;
        return collider;
    }
    RigidBody& body(SceneObject& o, float mass = 1.0f) {
        auto& b = o.add_component<RigidBody>();
        b.mass = mass;
        return b;
    }
    /// A dynamic box.
    SceneObject& crate(const std::string& name, Vec3 position, Vec3 size = Vec3{1.0f}, float mass = 1.0f) {
        SceneObject& o = object(name, position);
        box(o, size);
        body(o, mass);
        return o;
    }
    /// A static ground slab whose top is at y = 0.
    SceneObject& ground(float half = 50.0f) {
        SceneObject& o = object("Ground", {0.0f, -0.5f, 0.0f});
        box(o, {2 * half, 1.0f, 2 * half});
        return o;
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
    runtime::PhysicsWorld& physics() { return runtime::PhysicsWorld::of(*world); }
};

}  // namespace rw::test
