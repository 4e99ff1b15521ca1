#pragma once
// The camera of the play scenes: behind and above the player's car, following it smoothly and keeping it
// in sight.

#include <array>
#include <vector>

#include "game/camera_shake.h"
#include "platform/engine.h"
#include "platform/render.h"

/// Keeps its own object (the camera) `distance` behind and `height` above the car tagged "Player",
/// looking at the point `look_height` above the car. The place behind follows the car's heading on the
/// ground plane, so a car on its roof or in a spin does not whirl the view; position and heading are
/// eased towards where they should be at `follow_rate` per second (1 − e^(−rate·t) of the way), in real
/// time, so the view stays smooth in slow motion and stands still with the game paused.
///
/// Keeping the car in sight (docs/rendering.md gives the rules):
/// - a ray from the look point to the camera keeps it out of walls: the camera comes in to `wall_margin`
///   short of the first static collider in the way at once and eases back out when the way is free;
/// - the camera stays over ground the car's side of a sea wall: never out over the water while the car
///   is on land;
/// - rays from the camera to the car body's 8 corners and centre: while fewer than `visible_points`
///   reach the car past the static colliders, the camera eases in closer and higher; the static pieces
///   that still stand in the way, and the enemy cars there, are faded (`MeshRenderer::fade`);
/// - C (a pad's X) held looks back over the car's tail at once;
/// - when the car is destroyed the camera circles the place where it was for `orbit_seconds`.
/// Shakes (`game::shake_camera`) wobble the camera's place on top of all this.
/// Without a car the camera stays where it is; it jumps to its place when it first finds one.
class ChaseCamera final : public game::CameraShake {
public:
    float distance = 7.0f;
    float height = 3.0f;
    float look_height = 1.0f;
    float follow_rate = 5.0f;
    float wall_margin = 0.3f;
    /// Of the 9 points of the car's body, how many the camera must see past static colliders.
    int visible_points = 3;
    /// How far a faded piece is left out (0..1) and how fast the fade follows, per second.
    float fade_amount = 0.65f;
    float fade_rate = 8.0f;
    /// The circle round a destroyed car: seconds, radius, height, and turn in radians per second.
    float orbit_seconds = 4.0f;
    float orbit_radius = 9.0f;
    float orbit_height = 4.0f;
    float orbit_rate = 0.9f;

    void on_start() override;
    void on_update() override;
    void on_disable() override;
    void shake(float strength, float frequency, float decay) override;
    static void reflect(rw::Reflect<ChaseCamera>& r);

    /// The car body's 8 corners and centre in world space: the box collider on the car's own object, or
    /// a car-sized box standing on its origin when it has none.
    static std::array<rw::Vec3, 9> body_points(const rw::SceneObject& car);
    /// Whether the segment from `eye` to `point` reaches `car` (its body, or the point) without meeting
    /// a static collider; other moving bodies do not count.
    static bool sees(rw::Vec3 eye, rw::Vec3 point, const rw::SceneObject& car);
    /// Whether the camera is looking back, and whether it is circling a destroyed car.
    bool looking_back() const { return m_looking_back; }
    bool orbiting() const { return m_orbiting; }

private:
    struct Shake {
        float strength = 0.0f, frequency = 0.0f, decay = 0.0f, age = 0.0f;
    };
    struct Faded {
        rw::Ref<rw::MeshRenderer> renderer;
        /// Frames since a ray last met it: the rays to the body's points take turns, half a frame each.
        int unseen = 0;
    };

    /// The length of the way from `from` along the unit `direction`, up to `length`, that no static
    /// collider blocks (moving bodies, the cars among them, do not count).
    static float clear_length(rw::Vec3 from, rw::Vec3 direction, float length);
    /// The longest part of the way from `from` along `direction` (up to `length`) whose end has ground
    /// under it, in steps; `length` when the way is over ground all along or `from` is not.
    static float over_ground_length(rw::Vec3 from, rw::Vec3 direction, float length);
    /// How many of `points` the eye sees, counting no further than `enough`.
    static int count_seen(rw::Vec3 eye, const std::array<rw::Vec3, 9>& points, const rw::SceneObject& car,
                          int enough);
    /// Follows the car.
    void follow(const rw::SceneObject& car, float ease, float dt);
    void circle_wreck(float dt);
    /// Marks what stands between the eye and the body's points to be faded, and eases every fade.
    void fade_between(rw::Vec3 eye, const std::array<rw::Vec3, 9>& points, const rw::SceneObject& car,
                      float dt);
    void want_faded(rw::SceneObject& object);
    rw::Vec3 shake_offset(float dt);

    rw::Ref<rw::SceneObject> m_target;
    float m_yaw = 0.0f;       // eased heading, radians about the up axis (0 along +z)
    float m_anchor_y = 0.0f;  // eased height of the car
    float m_reach = 0.0f;     // eased distance from the look point, never past the clear length
    float m_pull = 0.0f;      // eased share (0..1) the camera has come in and up to see the car
    bool m_placed = false;
    bool m_looking_back = false;
    bool m_orbiting = false;
    int m_fade_turn = 0;
    float m_orbit_time = 0.0f;
    float m_orbit_angle = 0.0f;
    rw::Vec3 m_last_car{0.0f};
    std::vector<Shake> m_shakes;
    std::vector<Faded> m_faded;
};
