// The physics world's fixed step: what game code changed goes to Bullet, Bullet steps once, and the
// poses of dynamic bodies and wheels come back; the events follow (physics_events.cpp).

#include <algorithm>

#include "runtime/physics/physics_world_impl.h"

namespace rw::runtime {

void PhysicsWorld::Impl::step(float dt) {
    ++steps;
    check_structure();
    flush();
    order_bodies();
    sync_bodies(dt);
    sync_colliders();
    drive_vehicles(dt);
    for (BodyEntry* b : write_order) {
        if (!b->in_world) continue;
        b->step_velocity = b->body->getLinearVelocity();
        b->step_angular = b->body->getAngularVelocity();
        b->step_origin = b->body->getWorldTransform().getOrigin();
        b->step_awake = b->body->isActive();
    }
    dynamics.stepSimulation(dt, 0);
    write_back();
    deliver_events();
}

namespace {

// Whether the collider's object, its ancestors and its centre are as they were when its pose was kept.
bool chain_unchanged(const ColliderEntry& c) {
    if (c.chain_length == 0 || c.component->center != c.chain_center) return false;
    const Transform* t = &c.object->transform();
    for (std::size_t i = 0; i < c.chain_length; ++i, t = t->parent()) {
        const ColliderEntry::Link& link = c.chain[i];
        if (t != link.transform || t->local_position() != link.position ||
            t->local_rotation() != link.rotation || t->local_scale() != link.scale)
            return false;
    }
    return t == nullptr;
}

void keep_chain(ColliderEntry& c) {
    c.chain_length = 0;
    std::size_t length = 0;
    for (const Transform* t = &c.object->transform(); t != nullptr; t = t->parent()) {
        if (length == ColliderEntry::k_chain) return;
        c.chain[length++] = {t, t->local_position(), t->local_rotation(), t->local_scale()};
    }
    c.chain_length = length;
    c.chain_center = c.component->center;
}

}  // namespace

// Colliders whose body, shape values or scale changed since they were built.
void PhysicsWorld::Impl::check_structure() {
    for (auto& entry : colliders) {
        ColliderEntry& c = *entry;
        c.settled = false;
        if (!c.alive() || c.dirty) continue;
        // Where the object and its ancestors are as they were and no body came or went, its body and
        // scale are as they were: only the collider's own values can have changed.
        c.settled = c.own && c.bodies_seen == bodies_changed && chain_unchanged(c);
        if (c.settled) {
            if (key_of(c, c.body != nullptr, c.key.scale) != c.key) mark(c);
            continue;
        }
        BodyEntry* body = body_for(*c.object);
        c.bodies_seen = bodies_changed;
        if (body != c.body || key_of(c, body != nullptr) != c.key) mark(c);
    }
    for (auto& v : vehicles)
        if (v->alive() && v->vehicle && vehicle_changed(*v)) drop_vehicle(*v);
}

void PhysicsWorld::Impl::sync_bodies(float dt) {
    for (BodyEntry* b : write_order) {
        if (!b->in_world || !b->alive()) continue;
        apply_settings(*b, false);
        btRigidBody& body = *b->body;
        const Transform& t = b->object->transform();
        const Vec3 position = t.position();
        const Quat rotation = t.rotation();
        if (position != b->position || rotation != b->rotation) {
            const btTransform pose = to_bt(position, rotation);
            body.setWorldTransform(pose);
            // A kinematic body keeps its previous pose as the interpolation pose: Bullet derives its
            // velocity from the move. A dynamic body is teleported.
            if (!b->kinematic) {
                body.setInterpolationWorldTransform(pose);
                body.activate(true);
            }
            b->position = position;
            b->rotation = rotation;
            if (b->compound_mode) {
                // Parts on the body's own object keep their place in it; those on descendants may not.
                for (std::size_t i = 0; i < b->parts.size(); ++i)
                    if (b->parts[i]->object != b->object) update_part(*b, i);
            }
        }
        if (b->kinematic) continue;
        const RigidBody& component = *b->component;
        if (component.drag > 0.0f)
            body.setLinearVelocity(body.getLinearVelocity() * std::max(0.0f, 1.0f - component.drag * dt));
        if (component.angular_drag > 0.0f)
            body.setAngularVelocity(body.getAngularVelocity() *
                                    std::max(0.0f, 1.0f - component.angular_drag * dt));
        if (!b->force.isZero() || !b->torque.isZero()) {
            body.activate(true);
            body.applyCentralForce(b->force);
            body.applyTorque(b->torque);
            b->force.setZero();
            b->torque.setZero();
        }
    }
}

void PhysicsWorld::Impl::update_part(BodyEntry& b, std::size_t index) {
    ColliderEntry& part = *b.parts[index];
    Vec3 position;
    Quat rotation;
    relative_pose(part, b, position, rotation);
    if (position == part.pose_position && rotation == part.pose_rotation) return;
    part.pose_position = position;
    part.pose_rotation = rotation;
    b.compound->updateChildTransform(static_cast<int>(index), to_bt(position, rotation), true);
}

void PhysicsWorld::Impl::sync_colliders() {
    for (auto& entry : colliders) {
        ColliderEntry& c = *entry;
        if (!c.alive()) continue;
        if (c.own) {
            if (c.settled || chain_unchanged(c)) continue;
            Vec3 position;
            Quat rotation;
            world_pose(c, position, rotation);
            keep_chain(c);
            if (position == c.pose_position && rotation == c.pose_rotation) continue;
            c.pose_position = position;
            c.pose_rotation = rotation;
            c.own->setWorldTransform(to_bt(position, rotation));
            dynamics.updateSingleAabb(c.own.get());
        } else if (c.body != nullptr && c.body->compound_mode && c.body->in_world &&
                   c.object != c.body->object) {
            // Parts on descendants of the body's object may move relative to it (an animated child).
            const auto& parts = c.body->parts;
            const auto it = std::find(parts.begin(), parts.end(), &c);
            if (it != parts.end()) update_part(*c.body, static_cast<std::size_t>(it - parts.begin()));
        }
    }
}

void PhysicsWorld::Impl::drive_vehicles(float dt) {
    for (auto& entry : vehicles) {
        VehicleEntry& v = *entry;
        if (!v.alive() || !v.vehicle) continue;
        const VehicleController& car = *v.component;
        btRaycastVehicle& vehicle = *v.vehicle;
        int driven = 0;
        for (const VehicleWheel& wheel : car.wheels) driven += wheel.drive ? 1 : 0;
        const float speed = forward_speed(v);
        const float throttle = car.throttle();
        const bool limited =
            (throttle > 0.0f && speed >= car.max_speed) || (throttle < 0.0f && speed <= -car.max_speed);
        const bool braking = car.brake() > 0.0f;
        const float engine = braking || limited || driven == 0
                                 ? 0.0f
                                 : throttle * car.max_engine_force / static_cast<float>(driven);
        const int count = std::min(vehicle.getNumWheels(), static_cast<int>(car.wheels.size()));
        // Bullet brakes with an impulse per step, per wheel.
        const float brake =
            count > 0 ? car.brake() * car.max_brake_force * dt / static_cast<float>(count) : 0.0f;
        const float steer = glm::radians(car.steering() * car.max_steer_angle);
        // Never the limit in normal driving: ten times the car's weight on one wheel.
        const float max_suspension_force = 10.0f * v.body->mass * dynamics.getGravity().length();
        for (int i = 0; i < count; ++i) {
            const VehicleWheel& authored = car.wheels[static_cast<std::size_t>(i)];
            btWheelInfo& wheel = vehicle.getWheelInfo(i);
            wheel.m_suspensionStiffness = car.suspension_stiffness;
            wheel.m_wheelsDampingRelaxation = car.suspension_damping;
            wheel.m_wheelsDampingCompression = car.suspension_compression;
            wheel.m_frictionSlip = car.friction_slip;
            wheel.m_rollInfluence = car.roll_influence;
            wheel.m_maxSuspensionTravelCm = car.suspension_rest_length * 100.0f;
            wheel.m_maxSuspensionForce = max_suspension_force;
            // What btRaycastVehicle's applyEngineForce, setBrake and setSteeringValue set.
            wheel.m_engineForce = authored.drive ? engine : 0.0f;
            wheel.m_brake = brake;
            wheel.m_steering = authored.steer ? steer : 0.0f;
        }
    }
}

float PhysicsWorld::Impl::forward_speed(const VehicleEntry& v) const {
    if (v.body == nullptr) return 0.0f;
    const btRigidBody& body = *v.body->body;
    const btVector3 forward = body.getWorldTransform().getBasis().getColumn(2);
    return body.getLinearVelocity().dot(forward);
}

void PhysicsWorld::Impl::write_back() {
    for (BodyEntry* b : write_order) {
        if (!b->in_world || !b->alive() || b->kinematic) continue;
        // A body that fell asleep in this step still moved in it.
        if (!b->body->isActive() && !b->step_awake) continue;
        const btTransform& pose = b->body->getWorldTransform();
        Transform& t = b->object->transform();
        t.set_position_and_rotation(to_vec(pose.getOrigin()), to_quat(pose.getRotation()));
        b->position = t.position();
        b->rotation = t.rotation();
    }
    for (auto& entry : vehicles) {
        VehicleEntry& v = *entry;
        if (!v.alive() || !v.vehicle) continue;
        const VehicleController& car = *v.component;
        const int count = std::min(v.vehicle->getNumWheels(), static_cast<int>(car.wheels.size()));
        const Transform& own = car.transform();
        for (int i = 0; i < count; ++i) {
            Transform* visual = car.wheels[static_cast<std::size_t>(i)].visual.get();
            if (visual == nullptr) continue;
            if (visual->parent() == &own) {
                // A visual on the car itself is placed in the car's own axes, where the wheel's pose
                // needs neither the chassis' transform nor its inverse: Bullet's wheel transform (the
                // steering about the wheel's up, the turn about its axle, then the wheel's basis) with
                // the chassis left out. The car object stands where its body does, so the axes agree.
                const btWheelInfo& info = v.vehicle->getWheelInfo(i);
                const btVector3 up = -info.m_wheelDirectionCS;
                const btVector3& right = info.m_wheelAxleCS;
                const btVector3 forward = up.cross(right).normalized();
                const btMatrix3x3 basis(-right.x(), up.x(), forward.x(), -right.y(), up.y(), forward.y(),
                                        -right.z(), up.z(), forward.z());
                btQuaternion turn;
                basis.getRotation(turn);
                turn = btQuaternion(up, info.m_steering) * btQuaternion(right, -info.m_rotation) * turn;
                visual->set_local_position(
                    to_vec(info.m_chassisConnectionPointCS +
                           info.m_wheelDirectionCS * info.m_raycastInfo.m_suspensionLength));
                visual->set_local_rotation(to_quat(turn));
                continue;
            }
            // Placing the wheel resets Bullet's ground-contact flag; it belongs to the last step.
            btWheelInfo& info = v.vehicle->getWheelInfo(i);
            const bool in_contact = info.m_raycastInfo.m_isInContact;
            v.vehicle->updateWheelTransform(i, false);
            info.m_raycastInfo.m_isInContact = in_contact;
            const btTransform& pose = v.vehicle->getWheelTransformWS(i);
            visual->set_position_and_rotation(to_vec(pose.getOrigin()), to_quat(pose.getRotation()));
        }
    }
}

}  // namespace rw::runtime
