#pragma once
// Rigid-body physics: bodies, colliders, contacts, triggers and queries.

#include <limits>
#include <optional>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace rw {

class RigidBody;

namespace detail {
struct PhysicsAccess;
/// The runtime's record of a registered physics component. A copied component (a spawned clone) starts
/// with an empty link of its own.
struct PhysicsLink {
    void* entry = nullptr;
    PhysicsLink() = default;
    PhysicsLink(const PhysicsLink&) noexcept {}
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): assignment keeps this link, copies nothing
    PhysicsLink& operator=(const PhysicsLink&) noexcept { return *this; }
};
}  // namespace detail

/// How a force is applied: as a force (scaled by mass, over time), an acceleration (over time, mass
/// ignored), an impulse (instant, scaled by mass) or a velocity change (instant, mass ignored).
enum class ForceMode : std::int32_t { Force, Acceleration, Impulse, VelocityChange };

/// A dynamic or kinematic body on the object that carries it; colliders on the object and on its
/// descendants (up to the next body) form its shape. The body's origin (its centre of mass) is the
/// object's origin. It takes part in the simulation while it is enabled on an active object.
class RigidBody final : public Component {
public:
    /// Mass in kilograms; values below 0.0001 count as 0.0001.
    float mass = 1.0f;
    /// Linear and angular drag: the velocity loses drag × step of itself every physics step.
    float drag = 0.0f;
    float angular_drag = 0.05f;
    bool use_gravity = true;
    /// Moved only by game code (its transform); pushes dynamic bodies, is not pushed.
    bool is_kinematic = false;

    Vec3 velocity() const;
    void set_velocity(Vec3 velocity);
    Vec3 angular_velocity() const;
    void set_angular_velocity(Vec3 velocity);
    /// The velocity of the body at a world point (linear plus angular).
    Vec3 velocity_at_point(Vec3 point) const;

    void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
    /// A force along the body's own axes (x right, y up, z forward).
    void add_relative_force(Vec3 force, ForceMode mode = ForceMode::Force);
    void add_torque(Vec3 torque, ForceMode mode = ForceMode::Force);
    /// A force pushing away from `position`, falling off linearly to zero at `radius` from it, raised
    /// by `upwards_modifier`; nothing beyond the radius.
    void add_explosion_force(float force, Vec3 position, float radius, float upwards_modifier = 0.0f,
                             ForceMode mode = ForceMode::Force);

    void on_enable() override;
    void on_disable() override;
    ~RigidBody() override;
    RigidBody() = default;
    RigidBody(const RigidBody&) = default;

    static void reflect(Reflect<RigidBody>& r);

private:
    friend struct detail::PhysicsAccess;
    detail::PhysicsLink m_link;
    // Velocities set while the body is not simulated; they apply when it starts.
    Vec3 m_velocity{0.0f};
    Vec3 m_angular_velocity{0.0f};
};

/// Base of every collider: a shape, a centre offset and the trigger flag.
class Collider : public Component {
public:
    bool is_trigger = false;
    Vec3 center{0.0f};

    /// The body this collider belongs to: on its own object or the nearest ancestor; null for a static
    /// collider.
    RigidBody* attached_rigid_body() const;
    /// The object a contact reports for this collider: the body's object, or the collider's own.
    SceneObject& reported_object() const;

    void on_enable() override;
    void on_disable() override;
    ~Collider() override;
    Collider() = default;
    Collider(const Collider&) = default;

    static void reflect(Reflect<Collider>& r);

private:
    friend struct detail::PhysicsAccess;
    detail::PhysicsLink m_link;
};

class BoxCollider final : public Collider {
public:
    /// Full size along the object's own axes. A box whose size was never given (added at run time, or
    /// authored without "size") fits the bounds of its object's mesh (MeshFilter) when it is created.
    Vec3 size{1.0f};

    void on_create() override;
    static void reflect(Reflect<BoxCollider>& r);

private:
    friend struct detail::PhysicsAccess;
    bool m_size_given = false;
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    static void reflect(Reflect<SphereCollider>& r);
};

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    std::int32_t direction = 1;  ///< 0 x, 1 y, 2 z
    static void reflect(Reflect<CapsuleCollider>& r);
};

/// A triangle mesh; without `mesh`, the object's MeshFilter mesh. On a body it always acts as its convex
/// hull (as with `convex`).
class MeshCollider final : public Collider {
public:
    Ref<Mesh> mesh;
    bool convex = false;
    static void reflect(Reflect<MeshCollider>& r);
};

/// A contact that has just begun, as seen by one party. It is valid during the hook that receives it
/// only: a handler may destroy what its pointers name, so keep a Ref to hold on to one past the hook.
struct Contact {
    /// The other party's body object, or its collider's own object when it has no body.
    SceneObject* other_object = nullptr;
    Collider* other_collider = nullptr;
    Collider* this_collider = nullptr;
    /// This party's velocity relative to the other's at the contact point, as they approached (before
    /// the step resolved the contact).
    Vec3 relative_velocity{0.0f};
    Vec3 point{0.0f};
    /// Points from the other party towards this one.
    Vec3 normal{0.0f};
};

/// The closest hit of a ray. Its pointers are valid during the call that cast the ray only (what they
/// name may be destroyed after it); a Ref is what survives a frame.
struct RaycastHit {
    Collider* collider = nullptr;
    /// The hit collider's own object, and the object of the body it belongs to (the collider's own object
    /// when it has no body).
    SceneObject* object = nullptr;
    SceneObject* body_object = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

namespace physics {
inline constexpr float k_infinity = std::numeric_limits<float>::infinity();
/// The closest collider hit by the ray (triggers excluded), or nothing. A zero direction hits nothing.
/// Queries see colliders where the last physics step left them, and colliders added since.
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance = k_infinity);
/// Every collider (triggers included) that overlaps the sphere, in the order they were enabled; nothing
/// for a radius of 0 or less. The pointers are valid during the call that made the query only, as a
/// RaycastHit's are.
std::vector<Collider*> overlap_sphere(Vec3 center, float radius);
/// The world's gravity, (0, -9.81, 0) unless set.
Vec3 gravity();
void set_gravity(Vec3 gravity);
}  // namespace physics

}  // namespace rw
