#pragma once
// Rigid-body physics: bodies, colliders, contacts, triggers and queries.

#include <limits>
#include <optional>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace rw {

class RigidBody;

/// How a force is applied: as a force (scaled by mass, over time), an acceleration (over time, mass
/// ignored), an impulse (instant, scaled by mass) or a velocity change (instant, mass ignored).
enum class ForceMode : std::int32_t { Force, Acceleration, Impulse, VelocityChange };

/// A dynamic or kinematic body on the object that carries it; colliders on the object and on its
/// descendants (up to the next body) form its shape.
class RigidBody final : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angular_drag = 0.05f;
    bool use_gravity = true;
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

    static void reflect(Reflect<RigidBody>& r);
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

    static void reflect(Reflect<Collider>& r);
};

class BoxCollider final : public Collider {
public:
    /// Full size along the object's own axes. A box added at run time without a size fits the object's
    /// mesh bounds.
    Vec3 size{1.0f};
    static void reflect(Reflect<BoxCollider>& r);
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

class MeshCollider final : public Collider {
public:
    Ref<Mesh> mesh;
    bool convex = false;
    static void reflect(Reflect<MeshCollider>& r);
};

/// A contact that has just begun, as seen by one party.
struct Contact {
    /// The other party's body object, or its collider's own object when it has no body.
    SceneObject* other_object = nullptr;
    Collider* other_collider = nullptr;
    Collider* this_collider = nullptr;
    /// This party's velocity relative to the other's at the contact point.
    Vec3 relative_velocity{0.0f};
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
};

/// The closest hit of a ray.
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
/// The closest collider hit by the ray (triggers excluded), or nothing.
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance = k_infinity);
/// Every collider (triggers included) that overlaps the sphere.
std::vector<Collider*> overlap_sphere(Vec3 center, float radius);
Vec3 gravity();
void set_gravity(Vec3 gravity);
}  // namespace physics

}  // namespace rw
