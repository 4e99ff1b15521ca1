#pragma once
// The drivers that feed a car's VehicleController: the player's keys, an enemy's pursuit of the player.

#include "platform/engine.h"

/// Drives the VehicleController on its own object from the keys held: W or Up forwards, S or Down
/// backwards, A or Left and D or Right to steer, Space to brake.
class PlayerDriver final : public rw::Component {
public:
    void on_update() override;
    static void reflect(rw::Reflect<PlayerDriver>& r);
};

/// Drives the VehicleController on its own object towards the object tagged "Player": steers at it at
/// full throttle; brakes when closer than `brake_distance`, and when the player is behind it
/// (more than `turn_angle` off its heading) while faster than `turn_speed`, to turn tighter.
class EnemyDriver final : public rw::Component {
public:
    float brake_distance = 2.0f;
    float turn_angle = 90.0f;
    float turn_speed = 8.0f;

    void on_update() override;
    static void reflect(rw::Reflect<EnemyDriver>& r);

private:
    rw::Ref<rw::SceneObject> m_target;
};
