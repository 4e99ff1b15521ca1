// Cars: the car controller on the physics world's raycast vehicles, and the two drivers.

#include "platform/vehicle.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/math.h"
#include "runtime/core/world.h"
#include "runtime/physics/physics_world.h"

namespace rw {

using runtime::PhysicsWorld;

namespace {
float clamped(float value, float lo, float hi) {
    return std::isnan(value) ? 0.0f : std::clamp(value, lo, hi);
}
}  // namespace

void VehicleWheel::reflect(Reflect<VehicleWheel>& r) {
    r.field("position", &VehicleWheel::position).field("steer", &VehicleWheel::steer);
    r.field("drive", &VehicleWheel::drive).field("visual", &VehicleWheel::visual);
}

std::vector<VehicleWheel> VehicleController::default_wheels() {
    std::vector<VehicleWheel> wheels(4);
    wheels[0].position = {-0.8f, 0.2f, 1.3f};
    wheels[1].position = {0.8f, 0.2f, 1.3f};
    wheels[2].position = {-0.8f, 0.2f, -1.3f};
    wheels[3].position = {0.8f, 0.2f, -1.3f};
    wheels[0].steer = wheels[1].steer = true;
    return wheels;
}

void VehicleController::set_input(float throttle, float steering, float brake) {
    set_throttle(throttle);
    set_steering(steering);
    set_brake(brake);
}
void VehicleController::set_throttle(float throttle) {
    m_throttle = clamped(throttle, -1.0f, 1.0f);
}
void VehicleController::set_steering(float steering) {
    m_steering = clamped(steering, -1.0f, 1.0f);
}
void VehicleController::set_brake(float brake) {
    m_brake = clamped(brake, 0.0f, 1.0f);
}

float VehicleController::forward_speed() const {
    return PhysicsWorld::current().forward_speed(*this);
}
int VehicleController::wheels_on_ground() const {
    return PhysicsWorld::current().wheels_on_ground(*this);
}

void VehicleController::on_enable() {
    PhysicsWorld::current().add(*this);
}
void VehicleController::on_disable() {
    if (m_link.entry != nullptr) PhysicsWorld::current().remove(*this);
}
VehicleController::~VehicleController() {
    if (m_link.entry == nullptr) return;
    if (runtime::World* world = runtime::World::current())
        if (auto* physics = world->system<PhysicsWorld>()) physics->remove(*this);
}

void VehicleController::reflect(Reflect<VehicleController>& r) {
    r.field("max_engine_force", &VehicleController::max_engine_force);
    r.field("max_brake_force", &VehicleController::max_brake_force);
    r.field("max_steer_angle", &VehicleController::max_steer_angle);
    r.field("max_speed", &VehicleController::max_speed);
    r.field("wheel_radius", &VehicleController::wheel_radius);
    r.field("suspension_rest_length", &VehicleController::suspension_rest_length);
    r.field("suspension_stiffness", &VehicleController::suspension_stiffness);
    r.field("suspension_damping", &VehicleController::suspension_damping);
    r.field("suspension_compression", &VehicleController::suspension_compression);
    r.field("friction_slip", &VehicleController::friction_slip);
    r.field("roll_influence", &VehicleController::roll_influence);
    r.field("wheels", &VehicleController::wheels);
    r.property("throttle", &VehicleController::throttle, &VehicleController::set_throttle);
    r.property("steering", &VehicleController::steering, &VehicleController::set_steering);
    r.property("brake", &VehicleController::brake, &VehicleController::set_brake);
    r.property("forward_speed", &VehicleController::forward_speed);
    r.op("set_input", &VehicleController::set_input);
}

// Drivers.

void PlayerDriver::on_update() {
    auto* car = get_component<VehicleController>();
    if (car == nullptr) return;
    using input::key_held;
    const float forward = (key_held(Key::W) || key_held(Key::Up)) ? 1.0f : 0.0f;
    const float backward = (key_held(Key::S) || key_held(Key::Down)) ? 1.0f : 0.0f;
    const float right = (key_held(Key::D) || key_held(Key::Right)) ? 1.0f : 0.0f;
    const float left = (key_held(Key::A) || key_held(Key::Left)) ? 1.0f : 0.0f;
    car->set_input(forward - backward, right - left, key_held(Key::Space) ? 1.0f : 0.0f);
}

void PlayerDriver::reflect(Reflect<PlayerDriver>&) {}

void EnemyDriver::on_update() {
    auto* car = get_component<VehicleController>();
    if (car == nullptr) return;
    if (!m_target || !m_target->active_in_hierarchy()) m_target = find_with_tag("Player");
    SceneObject* target = m_target.get();
    if (target == nullptr) {
        car->set_input(0.0f, 0.0f, 1.0f);
        return;
    }
    // In the car's own axes, without its scale.
    const Vec3 local =
        glm::inverse(transform().rotation()) * (target->transform().position() - transform().position());
    const float distance = std::hypot(local.x, local.z);
    const float angle = glm::degrees(std::atan2(local.x, local.z));  // 0 ahead, positive to the right
    const float steer =
        car->max_steer_angle > 0.0f ? std::clamp(angle / car->max_steer_angle, -1.0f, 1.0f) : 0.0f;
    // Brake when close, and when the turn is sharp at speed.
    if (distance < brake_distance || (std::abs(angle) > turn_angle && car->forward_speed() > turn_speed)) {
        car->set_input(0.0f, steer, 1.0f);
    } else {
        car->set_input(1.0f, steer, 0.0f);
    }
}

void EnemyDriver::reflect(Reflect<EnemyDriver>& r) {
    r.field("brake_distance", &EnemyDriver::brake_distance).field("turn_angle", &EnemyDriver::turn_angle);
    r.field("turn_speed", &EnemyDriver::turn_speed);
}

}  // namespace rw
