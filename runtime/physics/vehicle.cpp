// Cars: the car controller on the physics world's raycast vehicles.

#include "platform/vehicle.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/world.h"
#include "runtime/physics/physics_world.h"

namespace rw {

using runtime::PhysicsWorld;

namespace {
// Keeps a car's driver input and wheel layout, and passes questions about its motion on to the
// current PhysicsWorld. Enabling the controller adds it to that world; disabling or destroying it
// takes it out again if m_link.entry is set. The input setters limit their values, and reflection
// writes through the same setters, so both paths keep the same ranges.
float clamped(float value, float lo, float hi) {
    // std::clamp would hand a NaN straight back, because comparisons with NaN are false. Here it
    // turns into 0, while a throttle of 1.7 becomes 1.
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
    // The pair at z = 1.3 steers; drive and visual keep their VehicleWheel defaults on all four
    // wheels.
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
    // A null entry means there is nothing to take out of the physics world.
    if (m_link.entry == nullptr) return;
    // The world or its physics system may already be gone at this point, so both are looked up as
    // pointers and the removal is skipped when either is null.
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
    // The three inputs are properties rather than fields, so a reflected write of 3 to throttle is
    // limited to 1 by the setter.
    r.property("throttle", &VehicleController::throttle, &VehicleController::set_throttle);
    r.property("steering", &VehicleController::steering, &VehicleController::set_steering);
    r.property("brake", &VehicleController::brake, &VehicleController::set_brake);
    // With a getter alone, this value and the next can be read through reflection but not written.
    r.property("forward_speed", &VehicleController::forward_speed);
    r.property("wheels_on_ground", &VehicleController::wheels_on_ground);
    r.op("set_input", &VehicleController::set_input);
}

}  // namespace rw
