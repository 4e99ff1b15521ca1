#pragma once
// The camera of the play scenes: behind and above the player's car, following it smoothly.

#include "platform/engine.h"

/// Keeps its own object (the camera) `distance` behind and `height` above the car tagged "Player",
/// looking at the point `look_height` above the car. The place behind follows the car's heading on the
/// ground plane, so a car on its roof or in a spin does not whirl the view; position and heading are
/// eased towards where they should be at `follow_rate` per second (1 − e^(−rate·t) of the way), in real
/// time, so the view stays smooth in slow motion and stands still with the game paused. A ray from the
/// car to the camera keeps it out of walls: the camera comes in to `wall_margin` short of the first
/// static collider in the way at once and eases back out when the way is free. Without a car the camera
/// stays where it is; it jumps to its place when it first finds one.
class ChaseCamera final : public rw::Component {
public:
    float distance = 7.0f;
    float height = 3.0f;
    float look_height = 1.0f;
    float follow_rate = 5.0f;
    float wall_margin = 0.3f;

    void on_update() override;
    static void reflect(rw::Reflect<ChaseCamera>& r);

private:
    /// The length of the way from `from` along the unit `direction`, up to `length`, that no static
    /// collider blocks (moving bodies, the cars among them, do not count).
    static float clear_length(rw::Vec3 from, rw::Vec3 direction, float length);

    rw::Ref<rw::SceneObject> m_target;
    float m_yaw = 0.0f;       // eased heading, radians about the up axis (0 along +z)
    float m_anchor_y = 0.0f;  // eased height of the car
    float m_reach = 0.0f;     // eased distance from the look point, never past the clear length
    bool m_placed = false;
};
