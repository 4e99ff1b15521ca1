#pragma once
// Keeps a car in play: back at its start point after it left the arena, back on its wheels after it
// lay on its roof or side.

#include "platform/engine.h"

namespace Tidewright {
class Ocean;
}

/// On a car's body object (player and enemies alike). A car that leaves the arena (its origin below the
/// water surface, or below `floor_y`) is put back where it started, at rest, `respawn_delay` seconds of
/// game time later, or as soon after as no other car stands within `touch_radius` of that point:
/// nothing is reported, paid or counted. A car that has lain on its roof or side
/// (its up axis more than `tilt_angle` degrees off the vertical) for `unflip_delay` seconds while no
/// other car touches it is set back on its wheels where it is; `request_unflip` does that at the next
/// physics step, without the wait.
class CarRecovery final : public rw::Component {
public:
    float respawn_delay = 2.0f;
    /// Below this height a car has left the arena wherever it is.
    float floor_y = -10.0f;
    float unflip_delay = 3.0f;
    float tilt_angle = 60.0f;
    /// How far (from the car's origin) another car's collider counts as touching it.
    float touch_radius = 3.5f;
    /// How high above where it lay a car is set back on its wheels.
    float unflip_lift = 1.0f;

    /// Asks for the car to be put back on its wheels at once (the player's key); nothing happens while
    /// it stands on its wheels or another car touches it.
    void request_unflip() { m_unflip_requested = true; }
    /// Whether the car is out of the arena, and whether it lies on its roof or side, as of now.
    bool out_of_arena() const;
    bool turned_over() const;
    /// How high the car's origin is (scripts check jumps with it).
    float height() const;
    /// How far the car is from where it started.
    float distance_from_start() const;

    void on_enable() override;
    void on_fixed_update() override;
    static void reflect(rw::Reflect<CarRecovery>& r);

private:
    /// Whether another car's collider is within `touch_radius` of the point.
    bool another_car_near(rw::Vec3 point) const;
    void put_back(rw::Vec3 position, rw::Quat rotation);

    bool m_start_known = false;
    /// The scene's water, found at the first step.
    bool m_water_looked_up = false;
    rw::Ref<Tidewright::Ocean> m_water;
    rw::Vec3 m_start_position{0.0f};
    rw::Quat m_start_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float m_out_for = 0.0f;
    float m_over_for = 0.0f;
    bool m_unflip_requested = false;
};
