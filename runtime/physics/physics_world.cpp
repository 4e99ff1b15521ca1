/*
 * Public calls on the physics world land here and go on to Impl, which keeps one entry per
 * registered component and owns the Bullet world. Reads take Bullet's value straight from the
 * entry, while writes to a body first go through current(), which applies queued structure changes
 * and settings. Velocities fall back to values stored in the component when it has no entry;
 * forces do not. Plain forces and torques are only summed on the entry, whereas impulses and
 * velocity changes alter the Bullet body at once.
 */
#include "runtime/physics/physics_world.h"

#include <algorithm>
#include <string>

#include "runtime/physics/physics_world_impl.h"

namespace rw::runtime {

using detail::PhysicsAccess;

namespace {

// Walks up the parents and puts each name in front, so an object "Wheel" under a root "Car" gives
// "Car/Wheel".
std::string path_of(const SceneObject& object) {
    std::string path = object.name();
    for (const SceneObject* p = object.parent(); p != nullptr; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// The torque that gives `acceleration` (world space) to the body.
btVector3 torque_for(const btRigidBody& body, const btVector3& acceleration) {
    const btMatrix3x3& basis = body.getWorldTransform().getBasis();
    // The inertia is diagonal only along the body's own axes, so the acceleration is turned into
    // them, scaled per axis and turned back.
    const btVector3 local = basis.transpose() * acceleration;
    const btVector3& inverse = body.getInvInertiaDiagLocal();
    auto scale = [](btScalar value, btScalar inverse_inertia) {
        // Dividing by the inverse inertia multiplies by the inertia: acceleration 4 with inverse
        // 0.5 gives torque 8. An inverse of zero means the axis cannot be turned, so it gets no
        // torque instead of a division by zero.
        return inverse_inertia != 0 ? value / inverse_inertia : 0;
    };
    return basis * btVector3(scale(local.x(), inverse.x()), scale(local.y(), inverse.y()),
                             scale(local.z(), inverse.z()));
}

}  // namespace

PhysicsWorld::Impl::Impl(World& w) : world(w) {
    dynamics.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    // With this off, Bullet refreshes the bounds of active objects only, so code that moves a
    // sleeping object has to update its bounds itself.
    dynamics.setForceUpdateAllAabbs(false);
    // The step's lists grow to the most the scene ever needs and are reused; room for a crowded scene
    // from the start keeps even the first crowded steps from allocating.
    constexpr std::size_t k_room = 256;
    for (auto* list : {&contacts, &triggers}) list->reserve(k_room);
    for (auto* list : {&touching, &overlapping, &now_touching, &now_overlapping, &exits})
        list->reserve(k_room);
    exit_entries.reserve(k_room);
    begins.reserve(k_room);
    enters.reserve(k_room);
}

PhysicsWorld::Impl::~Impl() {
    // The entries are declared after `dynamics` and so are destroyed before it; everything must
    // leave the Bullet world here or it would be left with dangling pointers. Cars go first
    // because their actions refer to the bodies.
    for (auto& v : vehicles)
        if (v->vehicle) dynamics.removeAction(v->vehicle.get());
    for (auto& c : colliders)
        if (c->own) dynamics.removeCollisionObject(c->own.get());
    // A body can be registered without having been put into the Bullet world, hence the check.
    for (auto& b : bodies)
        if (b->in_world) dynamics.removeRigidBody(b->body.get());
    // Components that outlive the physics world keep no link to it.
    for (auto& b : bodies)
        if (b->component) PhysicsAccess::link(*b->component).entry = nullptr;
    for (auto& c : colliders)
        if (c->component) PhysicsAccess::link(*c->component).entry = nullptr;
    for (auto& v : vehicles)
        if (v->component) PhysicsAccess::link(*v->component).entry = nullptr;
}

void PhysicsWorld::Impl::warn(const Component& component, const std::string& message) {
    world.log().write(LogLevel::Warning,
                      path_of(component.object()) + "/" + component.class_info().name + ": " + message);
}

// ---------------------------------------------------------------------------------------------------
// Forces.

// The body with its structure built and its mass and flags as the component has them now.
BodyEntry* PhysicsWorld::Impl::current(const RigidBody& component) {
    // An unregistered component gives null before any flushing, and callers take that as their cue
    // to store the value or drop the call.
    if (entry_of(component) == nullptr) return nullptr;
    flush();
    // Looked up again because the flush works on these entries; the result then does not depend on
    // the link having stayed the same.
    BodyEntry* b = entry_of(component);
    if (b != nullptr && b->in_world) apply_settings(*b, false);
    return b;
}

void PhysicsWorld::Impl::add_force(BodyEntry& b, const btVector3& force, ForceMode mode) {
    if (b.kinematic) return;
    btRigidBody& body = *b.body;
    switch (mode) {
        case ForceMode::Force:
            // Only summed, so two forces of 10 before the next step act as 20.
            b.force += force;
            break;
        case ForceMode::Acceleration:
            // Uses the mass last given to Bullet, which current() has just refreshed: acceleration
            // 2 on mass 1200 adds a force of 2400.
            b.force += force * b.mass;
            break;
        case ForceMode::Impulse:
            // A sleeping body is not moved by the step, so it is woken before its velocity
            // changes. An impulse of 600 on mass 1200 changes the velocity by 0.5.
            body.activate(true);
            body.applyCentralImpulse(force);
            break;
        case ForceMode::VelocityChange:
            body.activate(true);
            body.setLinearVelocity(body.getLinearVelocity() + force);
            break;
    }
}

void PhysicsWorld::Impl::add_torque(BodyEntry& b, const btVector3& torque, ForceMode mode) {
    if (b.kinematic) return;
    btRigidBody& body = *b.body;
    switch (mode) {
        case ForceMode::Force:
            b.torque += torque;
            break;
        case ForceMode::Acceleration:
            // The inertia is taken at the body's present rotation, so the sum holds a torque in
            // world space, not an acceleration.
            b.torque += torque_for(body, torque);
            break;
        case ForceMode::Impulse:
            body.activate(true);
            body.applyTorqueImpulse(torque);
            break;
        case ForceMode::VelocityChange:
            body.activate(true);
            body.setAngularVelocity(body.getAngularVelocity() + torque);
            break;
    }
}

void PhysicsWorld::Impl::add_explosion_force(BodyEntry& b, float force, Vec3 position, float radius,
                                             float upwards_modifier, ForceMode mode) {
    // Written as a negation so that a NaN radius is turned away along with zero and negative ones,
    // which keeps the division below valid.
    if (!(radius > 0.0f) || b.kinematic) return;
    // Distance from the centre to the closest point of the body's bounds.
    const btVector3 centre = to_bt(position);
    // A body outside the Bullet world is measured from its origin instead of its bounds.
    btVector3 closest = b.body->getWorldTransform().getOrigin();
    if (b.in_world) {
        btVector3 lo, hi;
        b.body->getAabb(lo, hi);
        // Clamping the centre to the box gives the box's nearest point. On one axis, a centre at 3
        // and a box from -1 to 1 give 1, so the distance is 2; a centre inside the box gives
        // distance 0 and the full force.
        closest = centre;
        closest.setMax(lo);
        closest.setMin(hi);
    }
    const btScalar distance = (closest - centre).length();
    if (distance > radius) return;
    // Falls off linearly: distance 2 in a radius of 4 leaves half the force, and exactly at the
    // radius nothing is left.
    const float falloff = 1.0f - static_cast<float>(distance) / radius;
    // The upward modifier lowers the centre the push comes from, so bodies are thrown upwards.
    const btVector3 source = centre - btVector3(0, upwards_modifier, 0);
    // The push aims at the body's origin, not at the closest point, and the lowered source changes
    // only the direction, never the falloff.
    btVector3 direction = b.body->getWorldTransform().getOrigin() - source;
    // A source on top of the origin has no direction to normalize, so the push goes straight up.
    direction = direction.fuzzyZero() ? btVector3(0, 1, 0) : direction.normalized();
    add_force(b, direction * (force * falloff), mode);
}

// -------------------------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::of(World& world) {
    // Repeated calls return the same instance; the first one hands ownership to the engine world.
    if (auto* existing = world.system<PhysicsWorld>()) return *existing;
    return world.add_system(std::make_unique<PhysicsWorld>(world));
}

PhysicsWorld::PhysicsWorld(World& world) : m_impl(std::make_unique<Impl>(world)) {}
// Defined here because the unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::physics_step(float dt) {
    m_impl->step(dt);
}

void PhysicsWorld::add(RigidBody& body) {
    m_impl->add_body(body);
}
void PhysicsWorld::remove(RigidBody& body) {
    m_impl->remove_body(body);
}
void PhysicsWorld::add(Collider& collider) {
    m_impl->add_collider(collider);
}
void PhysicsWorld::remove(Collider& collider) {
    m_impl->remove_collider(collider);
}
void PhysicsWorld::add(VehicleController& vehicle) {
    m_impl->add_vehicle(vehicle);
}
void PhysicsWorld::remove(VehicleController& vehicle) {
    m_impl->remove_vehicle(vehicle);
}

Vec3 PhysicsWorld::velocity(const RigidBody& body) const {
    const BodyEntry* b = Impl::entry_of(body);
    // Reading does not flush, so changes still queued are not applied first.
    return b != nullptr ? to_vec(b->body->getLinearVelocity()) : PhysicsAccess::stored_velocity(body);
}

void PhysicsWorld::set_velocity(RigidBody& body, Vec3 velocity) {
    BodyEntry* b = m_impl->current(body);
    if (b == nullptr) {
        // Without an entry the value is kept in the component, where velocity() reads it back.
        PhysicsAccess::stored_velocity(body) = velocity;
        return;
    }
    // Velocities set on a kinematic body are ignored, not stored.
    if (b->kinematic) return;
    b->body->setLinearVelocity(to_bt(velocity));
    b->body->activate(true);
}

Vec3 PhysicsWorld::angular_velocity(const RigidBody& body) const {
    const BodyEntry* b = Impl::entry_of(body);
    return b != nullptr ? to_vec(b->body->getAngularVelocity())
                        : PhysicsAccess::stored_angular_velocity(body);
}

void PhysicsWorld::set_angular_velocity(RigidBody& body, Vec3 velocity) {
    BodyEntry* b = m_impl->current(body);
    if (b == nullptr) {
        PhysicsAccess::stored_angular_velocity(body) = velocity;
        return;
    }
    if (b->kinematic) return;
    b->body->setAngularVelocity(to_bt(velocity));
    b->body->activate(true);
}

Vec3 PhysicsWorld::velocity_at_point(const RigidBody& body, Vec3 point) const {
    const BodyEntry* b = Impl::entry_of(body);
    if (b == nullptr) {
        // Linear velocity plus spin times offset: spin 2 about y with an offset of 3 along x adds
        // -6 along z.
        return PhysicsAccess::stored_velocity(body) +
               glm::cross(PhysicsAccess::stored_angular_velocity(body), point - body.transform().position());
    }
    // Despite its name, the Bullet call takes an offset from the body's origin along world axes,
    // so the point is not rotated into the body's frame.
    return to_vec(b->body->getVelocityInLocalPoint(to_bt(point) - b->body->getWorldTransform().getOrigin()));
}

void PhysicsWorld::add_force(RigidBody& body, Vec3 force, ForceMode mode) {
    // A force on an unregistered body is dropped, not kept for later.
    if (BodyEntry* b = m_impl->current(body)) m_impl->add_force(*b, to_bt(force), mode);
}

void PhysicsWorld::add_torque(RigidBody& body, Vec3 torque, ForceMode mode) {
    if (BodyEntry* b = m_impl->current(body)) m_impl->add_torque(*b, to_bt(torque), mode);
}

void PhysicsWorld::add_explosion_force(RigidBody& body, float force, Vec3 position, float radius,
                                       float upwards_modifier, ForceMode mode) {
    if (BodyEntry* b = m_impl->current(body))
        m_impl->add_explosion_force(*b, force, position, radius, upwards_modifier, mode);
}

bool PhysicsWorld::sleeping(const RigidBody& body) const {
    const BodyEntry* b = Impl::entry_of(body);
    return b != nullptr && b->in_world && b->body->getActivationState() == ISLAND_SLEEPING;
}

float PhysicsWorld::forward_speed(const VehicleController& vehicle) const {
    // Until the car is tied to a body, the speed is the rigid body's velocity along the object's
    // forward axis, negative in reverse, or 0 when there is no rigid body.
    if (const VehicleEntry* v = Impl::entry_of(vehicle); v != nullptr && v->body != nullptr)
        return m_impl->forward_speed(*v);
    const auto* body = vehicle.object().get_component<RigidBody>();
    return body != nullptr ? glm::dot(velocity(*body), vehicle.transform().forward()) : 0.0f;
}

int PhysicsWorld::wheels_on_ground(const VehicleController& vehicle) const {
    const VehicleEntry* v = Impl::entry_of(vehicle);
    // A car whose Bullet vehicle is not built yet has no wheels to count. Otherwise the contact
    // flags are those left by the latest wheel rays; no new rays are cast here.
    if (v == nullptr || !v->vehicle) return 0;
    int count = 0;
    for (int i = 0; i < v->vehicle->getNumWheels(); ++i)
        count += v->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact ? 1 : 0;
    return count;
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance) {
    return m_impl->raycast(origin, direction, max_distance);
}

std::vector<Collider*> PhysicsWorld::overlap_sphere(Vec3 center, float radius) {
    return m_impl->overlap_sphere(center, radius);
}

Vec3 PhysicsWorld::gravity() const {
    return to_vec(m_impl->dynamics.getGravity());
}

void PhysicsWorld::set_gravity(Vec3 gravity) {
    m_impl->dynamics.setGravity(to_bt(gravity));
    // Bodies at rest are woken, since one asleep would stay where it is whatever the gravity.
    for (auto& b : m_impl->bodies)
        if (b->alive() && !b->kinematic && b->in_world) b->body->activate(true);
}

PhysicsStats PhysicsWorld::stats() const {
    PhysicsStats s;
    // Removed entries can still be in the lists with a null component, so the list sizes would
    // count too many. Cars count only once their Bullet vehicle exists.
    for (const auto& b : m_impl->bodies) s.bodies += b->alive() ? 1u : 0u;
    for (const auto& c : m_impl->colliders) s.colliders += c->alive() ? 1u : 0u;
    for (const auto& v : m_impl->vehicles) s.vehicles += v->vehicle ? 1u : 0u;
    s.steps = m_impl->steps;
    return s;
}

}  // namespace rw::runtime
