#pragma once
// Cars: the car controller on a car's body. The game's drivers set its inputs.

#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace rw {

/// One wheel of a car, in the car's own axes (x right, y up, z forward).
struct VehicleWheel {
    /// Where the suspension is fixed to the car; the wheel hangs below it along the car's down axis.
    Vec3 position{0.0f};
    /// Turned by the steering input.
    bool steer = false;
    /// Driven by the engine.
    bool drive = true;
    /// Optional visual placed at the wheel's pose after every physics step.
    Ref<Transform> visual;

    static void reflect(Reflect<VehicleWheel>& r);
};

/// A car driven by raycast wheels, on the object that carries the car's RigidBody. Handling values are
/// authored on the car's template; drivers set the inputs.
class VehicleController final : public Component {
public:
    /// Engine force in newtons at full throttle, shared by the driven wheels.
    float max_engine_force = 6000.0f;
    /// Braking force in newtons at full brake, shared by all wheels.
    float max_brake_force = 12000.0f;
    /// Wheel angle in degrees at full steering.
    float max_steer_angle = 30.0f;
    /// Forward speed (units per second) above which the engine stops pushing; the same limit holds in
    /// reverse.
    float max_speed = 30.0f;
    float wheel_radius = 0.4f;
    /// Suspension length at rest, from the wheel's position down to the wheel's centre.
    float suspension_rest_length = 0.3f;
    /// Spring stiffness per unit of the car's mass, and damping when the spring extends / compresses.
    float suspension_stiffness = 40.0f;
    float suspension_damping = 4.0f;
    float suspension_compression = 5.0f;
    /// Tyre grip: how much of the wheel's load the tyre can turn into sideways force.
    float friction_slip = 1.5f;
    /// How much sideways tyre forces roll the car (0 none, 1 fully).
    float roll_influence = 0.1f;
    /// Four wheels by default: the front ones steer, all four are driven.
    std::vector<VehicleWheel> wheels = default_wheels();

    /// Inputs: throttle and steering in -1..1 (positive is forwards and to the right), brake in 0..1.
    /// Values outside are clamped. Braking cuts the engine.
    void set_input(float throttle, float steering, float brake);
    float throttle() const { return m_throttle; }
    float steering() const { return m_steering; }
    float brake() const { return m_brake; }
    void set_throttle(float throttle);
    void set_steering(float steering);
    void set_brake(float brake);

    /// Speed along the car's forward axis, in units per second (negative in reverse).
    float forward_speed() const;
    /// How many wheels touched the ground in the last physics step.
    int wheels_on_ground() const;

    void on_enable() override;
    void on_disable() override;
    ~VehicleController() override;
    VehicleController() = default;
    VehicleController(const VehicleController&) = default;

    static std::vector<VehicleWheel> default_wheels();
    static void reflect(Reflect<VehicleController>& r);

private:
    friend struct detail::PhysicsAccess;
    detail::PhysicsLink m_link;
    float m_throttle = 0.0f;
    float m_steering = 0.0f;
    float m_brake = 0.0f;
};

}  // namespace rw
