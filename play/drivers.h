#pragma once
// The drivers that feed a car's VehicleController: the player's keys, an enemy's pursuit of the player.

#include "platform/engine.h"

namespace rw {
class VehicleController;
}

/// Drives the VehicleController on its own object from the keys held: W or Up forwards, S or Down
/// backwards, A or Left and D or Right to steer, Space to brake; R asks the car's CarRecovery to put
/// it back on its wheels.
class PlayerDriver final : public rw::Component {
public:
    void on_update() override;
    static void reflect(rw::Reflect<PlayerDriver>& r);

private:
    bool m_unflip_held = false;
};

/// Drives the VehicleController on its own object towards the object tagged "Player": steers at it at
/// full throttle; brakes when closer than `brake_distance`, and when the player is behind it
/// (more than `turn_angle` off its heading) while faster than `turn_speed`, to turn tighter. It keeps out
/// of the water: where a ray cast down `edge_look_ahead` units plus `edge_look_time` seconds of its speed
/// ahead finds no ground within `edge_depth`, it turns to the side that has ground (braking above
/// `turn_speed`), or stops and backs away when neither side has. A look that finds ground holds for
/// `edge_look_hold` seconds of game time, and looks that much further ahead so that an edge is still
/// seen in time; the cars' looks are spread over the hold.
class EnemyDriver final : public rw::Component {
public:
    float brake_distance = 2.0f;
    float turn_angle = 90.0f;
    float turn_speed = 8.0f;
    float edge_look_ahead = 4.0f;
    float edge_look_time = 1.0f;
    float edge_depth = 6.0f;
    float edge_look_hold = 0.1f;

    void on_update() override;
    static void reflect(rw::Reflect<EnemyDriver>& r);

private:
    /// Steers away from an edge ahead (looking no further than just past the player); false, inputs
    /// untouched, when the way ahead has ground.
    bool keep_off_water(rw::VehicleController& car, float target_distance);

    rw::Ref<rw::SceneObject> m_target;
    /// Game time until which the last look ahead's finding of ground holds; below 0 before the first.
    double m_ground_until = -1.0;
};
