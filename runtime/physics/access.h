#pragma once
// Runtime-only access to the state the physics components keep private.

#include "platform/physics.h"
#include "platform/vehicle.h"

namespace rw::detail {

struct PhysicsAccess {
    static PhysicsLink& link(RigidBody& b) { return b.m_link; }
    static const PhysicsLink& link(const RigidBody& b) { return b.m_link; }
    static PhysicsLink& link(Collider& c) { return c.m_link; }
    static const PhysicsLink& link(const Collider& c) { return c.m_link; }
    static PhysicsLink& link(VehicleController& v) { return v.m_link; }
    static const PhysicsLink& link(const VehicleController& v) { return v.m_link; }
    /// Velocities kept while a body is not simulated.
    static Vec3& stored_velocity(RigidBody& b) { return b.m_velocity; }
    static Vec3& stored_angular_velocity(RigidBody& b) { return b.m_angular_velocity; }
    static const Vec3& stored_velocity(const RigidBody& b) { return b.m_velocity; }
    static const Vec3& stored_angular_velocity(const RigidBody& b) { return b.m_angular_velocity; }
    static bool& size_given(BoxCollider& b) { return b.m_size_given; }
};

}  // namespace rw::detail
