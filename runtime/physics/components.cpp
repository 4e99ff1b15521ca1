// The physics components and queries of platform/physics.h, served by the current world's physics world.

#include <limits>

#include "platform/physics.h"
#include "platform/render.h"
#include "runtime/core/world.h"
#include "runtime/physics/access.h"
#include "runtime/physics/physics_world.h"

namespace rw {

using runtime::PhysicsWorld;

namespace {
// The physics world of a component that may outlive it (world teardown), or null.
PhysicsWorld* physics_if_any() {
    // Without a current world this returns null before system() is reached, so destructors that
    // run during teardown can skip the physics world instead of needing one.
    runtime::World* world = runtime::World::current();
    return world != nullptr ? world->system<PhysicsWorld>() : nullptr;
}
}  // namespace

// Bodies.

void RigidBody::on_enable() {
    PhysicsWorld::current().add(*this);
}
void RigidBody::on_disable() {
    // A null link entry means there is nothing registered to take out, so disabling such a body
    // does nothing.
    if (m_link.entry != nullptr) PhysicsWorld::current().remove(*this);
}
RigidBody::~RigidBody() {
    // The entry is tested first, so a body that was already unlinked does not look up a world. A
    // linked one is removed only if a physics world still exists, which is why this differs from
    // on_disable.
    if (m_link.entry != nullptr)
        if (PhysicsWorld* physics = physics_if_any()) physics->remove(*this);
}

Vec3 RigidBody::velocity() const {
    return PhysicsWorld::current().velocity(*this);
}
void RigidBody::set_velocity(Vec3 velocity) {
    PhysicsWorld::current().set_velocity(*this, velocity);
}
Vec3 RigidBody::angular_velocity() const {
    return PhysicsWorld::current().angular_velocity(*this);
}
void RigidBody::set_angular_velocity(Vec3 velocity) {
    PhysicsWorld::current().set_angular_velocity(*this, velocity);
}
Vec3 RigidBody::velocity_at_point(Vec3 point) const {
    return PhysicsWorld::current().velocity_at_point(*this, point);
}

void RigidBody::add_force(Vec3 force, ForceMode mode) {
    PhysicsWorld::current().add_force(*this, force, mode);
}
void RigidBody::add_relative_force(Vec3 force, ForceMode mode) {
    // The rotation turns the force from the body's own axes to the world's, without applying
    // scale: for a body turned 90 degrees about y, (0, 0, 1) becomes (1, 0, 0).
    PhysicsWorld::current().add_force(*this, transform().rotation() * force, mode);
}
void RigidBody::add_torque(Vec3 torque, ForceMode mode) {
    PhysicsWorld::current().add_torque(*this, torque, mode);
}
void RigidBody::add_explosion_force(float force, Vec3 position, float radius, float upwards_modifier,
                                    ForceMode mode) {
    PhysicsWorld::current().add_explosion_force(*this, force, position, radius, upwards_modifier, mode);
}

void RigidBody::reflect(Reflect<RigidBody>& r) {
    r.field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angular_drag", &RigidBody::angular_drag);
    r.field("use_gravity", &RigidBody::use_gravity).field("is_kinematic", &RigidBody::is_kinematic);
    // The velocities are properties, not fields, because the physics world holds them; reading or
    // writing them through reflection therefore needs a current physics world.
    r.property("velocity", &RigidBody::velocity, &RigidBody::set_velocity);
    r.property("angular_velocity", &RigidBody::angular_velocity, &RigidBody::set_angular_velocity);
}

// Colliders.

void Collider::on_enable() {
    PhysicsWorld::current().add(*this);
}
void Collider::on_disable() {
    if (m_link.entry != nullptr) PhysicsWorld::current().remove(*this);
}
Collider::~Collider() {
    if (m_link.entry != nullptr)
        if (PhysicsWorld* physics = physics_if_any()) physics->remove(*this);
}

RigidBody* Collider::attached_rigid_body() const {
    // The search starts at the collider's own object and climbs, so the nearest enabled body wins.
    // A disabled body is passed over and the climb continues to the parents. Nothing is cached, so
    // each call sees the present hierarchy.
    for (const SceneObject* o = &object(); o != nullptr; o = o->parent())
        for (const auto& component : o->components())
            if (auto* body = dynamic_cast<RigidBody*>(component.get()); body != nullptr && body->enabled())
                return body;
    return nullptr;
}

SceneObject& Collider::reported_object() const {
    RigidBody* body = attached_rigid_body();
    return body != nullptr ? body->object() : object();
}

void Collider::reflect(Reflect<Collider>& r) {
    r.field("is_trigger", &Collider::is_trigger).field("center", &Collider::center);
}

void BoxCollider::on_create() {
    // A size set through reflection beforehand is kept. The flag is raised before the mesh is
    // looked up, so a first call that finds no mesh also rules out later fitting.
    if (m_size_given) return;
    m_size_given = true;
    const auto* filter = get_component<MeshFilter>();
    const Mesh* mesh = filter != nullptr ? filter->mesh.get() : nullptr;
    if (mesh == nullptr) return;
    Bounds bounds = mesh->bounds;
    if (!mesh->positions.empty()) {
        // The positions are the truth; run-time meshes need not have their bounds recalculated.
        Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        // The corners start at opposite extremes, so the first point sets both. lowest() is needed
        // because min() is the smallest positive float, which would be wrong for a mesh with only
        // negative coordinates.
        for (const Vec3& p : mesh->positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // Corners (-1, 0, 2) and (3, 4, 2) give center (1, 2, 2) and size (4, 4, 0); a flat mesh
        // gets a box without thickness.
        bounds.center = (lo + hi) * 0.5f;
        bounds.size = hi - lo;
    }
    size = bounds.size;
    // The center is replaced along with the size, since the offset belongs to the same fitted box.
    center = bounds.center;
}

void BoxCollider::reflect(Reflect<BoxCollider>& r) {
    r.base<Collider>();
    r.property(
        "size", [](BoxCollider& box) { return box.size; },
        [](BoxCollider& box, Vec3 value) {
            box.size = value;
            // Only this setter marks the size as given; code that assigns the member directly
            // leaves the flag as it was.
            box.m_size_given = true;
        });
}

void SphereCollider::reflect(Reflect<SphereCollider>& r) {
    r.base<Collider>();
    r.field("radius", &SphereCollider::radius);
}

void CapsuleCollider::reflect(Reflect<CapsuleCollider>& r) {
    r.base<Collider>();
    r.field("radius", &CapsuleCollider::radius).field("height", &CapsuleCollider::height);
    r.field("direction", &CapsuleCollider::direction);
}

void MeshCollider::reflect(Reflect<MeshCollider>& r) {
    r.base<Collider>();
    r.field("mesh", &MeshCollider::mesh).field("convex", &MeshCollider::convex);
}

// Queries.

namespace physics {

std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance) {
    return PhysicsWorld::current().raycast(origin, direction, max_distance);
}

std::vector<Collider*> overlap_sphere(Vec3 center, float radius) {
    return PhysicsWorld::current().overlap_sphere(center, radius);
}

Vec3 gravity() {
    return PhysicsWorld::current().gravity();
}
void set_gravity(Vec3 gravity) {
    PhysicsWorld::current().set_gravity(gravity);
}

}  // namespace physics

}  // namespace rw
