#pragma once
// The lock-on overlay: a marker over every target (an object with one of `TargetTag`) that lies in a cone
// ahead of the locator and closer than `DistanceLock`, and a crosshair gliding towards the screen point
// of `AimPoint`, where the player's aim ray rests. A target held in the cone and within `MaxAimRange`
// for `TimeToLock` seconds of game time becomes the locked target, drawn centred with its name and
// distance. The level controller hides the markers through `ShowHUD` while the game is paused or failed.
// Rockets fly straight, so the lock says "in range", not "homing": for the locked target a lead marker
// shows where to point the car for a rocket to meet the target as it moves, and a hit marker flashes on
// the crosshair when a rocket or a ram hurts an enemy.

#include <optional>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace combat {

/// Where a shot fired from `muzzle` at `speed` (straight, without gravity) meets a target now at `target`
/// moving at the steady `velocity`: the target's place at the first time t > 0 with
/// |target + velocity·t − muzzle| = speed·t, if that is within `horizon` seconds.
std::optional<rw::Vec3> lead_point(rw::Vec3 muzzle, float speed, rw::Vec3 target, rw::Vec3 velocity,
                                   float horizon = 3.0f);

}  // namespace combat

class TargetLocator : public rw::Component {
public:
    /// Tags of the objects that can be marked.
    std::vector<std::string> TargetTag{"Enemy"};
    /// Master switch: nothing is drawn while false.
    bool OnActive = false;
    /// Target markers (and the lock) on; when false only the crosshair is drawn.
    bool Seeker = false;
    /// Markers visible; switched by the level controller.
    bool ShowHUD = true;
    bool ShowCrosshair = false;
    rw::Ref<rw::Texture> CrosshairTexture;
    rw::Ref<rw::Texture> TargetLockOnTexture;
    rw::Ref<rw::Texture> TargetLockedTexture;
    /// The lead marker (centred on where to aim for the locked target) and the hit marker (centred on
    /// the crosshair); not drawn while missing.
    rw::Ref<rw::Texture> LeadTexture;
    rw::Ref<rw::Texture> HitTexture;
    /// Real seconds the hit marker stays up.
    float HitSeconds = 0.35f;
    /// Targets must be closer than this (world units) to be marked.
    float DistanceLock = 200.0f;
    /// Minimum cosine between the locator's forward axis and the direction to a target.
    float AimDirection = 0.8f;
    /// Game seconds a target must stay the lock candidate to become locked.
    float TimeToLock = 2.0f;
    /// A lock candidate must be closer than this (world units).
    float MaxAimRange = 10000.0f;
    /// World point whose screen projection the crosshair follows; the player's aim ray writes where it
    /// rests every frame.
    rw::Vec3 AimPoint{0.0f};
    /// The camera the overlay projects with: the main camera, picked again once it is gone.
    rw::Ref<rw::Camera> CurrentCamera;
    /// Smoothed crosshair position in screen pixels (x, y from the bottom-left; z the depth).
    rw::Vec3 crosshairPos{0.0f};

    /// The current locator, registered at start.
    static inline rw::Ref<TargetLocator> instance;

    void on_start() override { instance = this; }
    /// Picks the camera and follows the lock.
    void on_update() override;
    /// Draws the markers, the locked target and the crosshair.
    void on_overlay() override;

    /// Draws one marker: the lock-on texture standing on the target's screen point, or for the locked
    /// form the locked texture centred on it and a label with the target's name and distance.
    void DrawTargetLockon(const rw::Transform& aimtarget, bool locked);
    /// Moves the crosshair a fifth of the way to the aim point's screen position and draws it there.
    void DrawCrosshair();

    /// Shows the hit marker on the crosshair (a rocket or a ram hurt an enemy).
    void mark_hit() { m_hit_left = HitSeconds; }
    /// Shows the hit marker on the current locator, if there is one.
    static void report_hit() {
        if (instance) instance->mark_hit();
    }
    /// Where the lead marker was last drawn for (the world point), if it was.
    std::optional<rw::Vec3> lead() const { return m_lead; }

    /// The locked target (empty when none), and the target gathering time towards a lock.
    rw::SceneObject* locked_target() const { return m_locked.get(); }
    rw::SceneObject* lock_candidate() const { return m_candidate.get(); }

    static void reflect(rw::Reflect<TargetLocator>& r) {
        r.field("TargetTag", &TargetLocator::TargetTag).field("OnActive", &TargetLocator::OnActive);
        r.field("Seeker", &TargetLocator::Seeker).field("ShowHUD", &TargetLocator::ShowHUD);
        r.field("ShowCrosshair", &TargetLocator::ShowCrosshair);
        r.field("CrosshairTexture", &TargetLocator::CrosshairTexture);
        r.field("TargetLockOnTexture", &TargetLocator::TargetLockOnTexture);
        r.field("TargetLockedTexture", &TargetLocator::TargetLockedTexture);
        r.field("LeadTexture", &TargetLocator::LeadTexture).field("HitTexture", &TargetLocator::HitTexture);
        r.field("HitSeconds", &TargetLocator::HitSeconds).min(0.0);
        r.field("DistanceLock", &TargetLocator::DistanceLock)
            .field("AimDirection", &TargetLocator::AimDirection);
        r.field("TimeToLock", &TargetLocator::TimeToLock).min(0.0);
        r.field("MaxAimRange", &TargetLocator::MaxAimRange);
        r.field("AimPoint", &TargetLocator::AimPoint).field("CurrentCamera", &TargetLocator::CurrentCamera);
        r.field("crosshairPos", &TargetLocator::crosshairPos);
        r.property("lockedTarget",
                   [](const TargetLocator& t) { return rw::Ref<rw::SceneObject>(t.m_locked); });
        r.op("DrawCrosshair", &TargetLocator::DrawCrosshair);
        r.static_field("instance", &TargetLocator::instance);
    }

private:
    struct View;
    /// One marker for `aimtarget`, standing at the world position `target`.
    void draw_marker(const View& view, const rw::SceneObject& aimtarget, rw::Vec3 target, bool locked);

    rw::Ref<rw::SceneObject> m_locked;
    rw::Ref<rw::SceneObject> m_candidate;
    /// The lock candidate the last overlay pass found.
    rw::Ref<rw::SceneObject> m_pass_best;
    float m_held = 0.0f;
    float m_hit_left = 0.0f;
    std::optional<rw::Vec3> m_lead;
    /// Draws the lead marker for the locked target.
    void draw_lead(const View& view, const rw::SceneObject& locked);
    /// Storage kept from pass to pass: the tagged objects of one tag, the locked target's label.
    std::vector<rw::SceneObject*> m_found;
    std::string m_label;
};
