#pragma once
// The physics world of one engine world: Bullet bodies, colliders, triggers and cars for the physics
// components, stepped inside the world's fixed step, with contact and trigger events delivered after
// each step.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics.h"
#include "platform/vehicle.h"
#include "runtime/core/world.h"

namespace rw::runtime {

/// Counters for tests and tools.
struct PhysicsStats {
    std::size_t bodies = 0;
    std::size_t colliders = 0;
    std::size_t vehicles = 0;
    std::int64_t steps = 0;
};

/// Delivers a physics event to one of its parties in the order every physics event is heard: at the
/// object of the body the party's collider belongs to (`body_object`, null for a static collider), then at
/// the collider's own object when that is another one; `deliver` runs one object's hooks. A handler may
/// remove either collider of the event: `present()` (both still there) is asked before each object, and
/// delivery stops at the first false. Call it while both colliders are there. The physics world's events
/// and the contacts and triggers scenario scripts inject all go through this.
template <class Present, class Deliver>
void deliver_to_party(SceneObject& own, SceneObject* body_object, Present&& present, Deliver&& deliver) {
    if (!present()) return;
    const Ref<SceneObject> own_ref(own);
    const Ref<SceneObject> body_ref(body_object);
    if (SceneObject* target = body_ref.get()) deliver(*target);
    if (own_ref.get() == body_ref.get() || !present()) return;
    if (SceneObject* target = own_ref.get()) deliver(*target);
}

class PhysicsWorld final : public FrameSystem {
public:
    /// The physics world of `world`, made on first use.
    static PhysicsWorld& of(World& world);
    /// The current world's physics world.
    static PhysicsWorld& current() { return of(World::get()); }

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    /// One fixed step: transforms moved by game code go to their bodies, forces apply, Bullet steps once,
    /// dynamic bodies write their poses back, then contact-begin and trigger events are delivered.
    void physics_step(float dt) override;

    // Registration, from the components' enable and disable hooks (and their destructors).
    void add(RigidBody& body);
    void remove(RigidBody& body);
    void add(Collider& collider);
    void remove(Collider& collider);
    void add(VehicleController& vehicle);
    void remove(VehicleController& vehicle);

    // Bodies.
    Vec3 velocity(const RigidBody& body) const;
    void set_velocity(RigidBody& body, Vec3 velocity);
    Vec3 angular_velocity(const RigidBody& body) const;
    void set_angular_velocity(RigidBody& body, Vec3 velocity);
    Vec3 velocity_at_point(const RigidBody& body, Vec3 point) const;
    void add_force(RigidBody& body, Vec3 force, ForceMode mode);
    void add_torque(RigidBody& body, Vec3 torque, ForceMode mode);
    void add_explosion_force(RigidBody& body, float force, Vec3 position, float radius,
                             float upwards_modifier, ForceMode mode);
    /// Whether the body is registered and asleep (at rest).
    bool sleeping(const RigidBody& body) const;

    // Cars.
    float forward_speed(const VehicleController& vehicle) const;
    int wheels_on_ground(const VehicleController& vehicle) const;

    // Queries.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance);
    std::vector<Collider*> overlap_sphere(Vec3 center, float radius);
    Vec3 gravity() const;
    void set_gravity(Vec3 gravity);

    PhysicsStats stats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace rw::runtime
