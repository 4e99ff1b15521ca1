#pragma once
// The lock-on overlay: markers over targets ahead of the locator and a smoothed crosshair. The level
// controller hides the markers through `ShowHUD` while the game is paused or failed.

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

class TargetLocator : public rw::Component {
public:
    /// Tags of the objects that can be marked.
    std::vector<std::string> TargetTag{"Enemy"};
    /// Master switch: nothing is drawn while false.
    bool OnActive = false;
    /// Target markers on; when false only the crosshair is drawn.
    bool Seeker = false;
    /// Markers visible; switched by the level controller.
    bool ShowHUD = true;
    bool ShowCrosshair = false;
    rw::Ref<rw::Texture> CrosshairTexture;
    rw::Ref<rw::Texture> TargetLockOnTexture;
    rw::Ref<rw::Texture> TargetLockedTexture;
    /// Targets must be closer than this (world units).
    float DistanceLock = 200.0f;
    /// Minimum cosine between the locator's forward axis and the direction to a target.
    float AimDirection = 0.8f;
    /// World point whose screen projection the crosshair follows.
    rw::Vec3 AimPoint{0.0f};
    /// Smoothed crosshair position in screen pixels.
    rw::Vec3 crosshairPos{0.0f};

    /// The current locator, registered at start.
    static inline rw::Ref<TargetLocator> instance;

    void on_start() override { instance = this; }

    static void reflect(rw::Reflect<TargetLocator>& r) {
        r.field("TargetTag", &TargetLocator::TargetTag).field("OnActive", &TargetLocator::OnActive);
        r.field("Seeker", &TargetLocator::Seeker).field("ShowHUD", &TargetLocator::ShowHUD);
        r.field("ShowCrosshair", &TargetLocator::ShowCrosshair);
        r.field("CrosshairTexture", &TargetLocator::CrosshairTexture);
        r.field("TargetLockOnTexture", &TargetLocator::TargetLockOnTexture);
        r.field("TargetLockedTexture", &TargetLocator::TargetLockedTexture);
        r.field("DistanceLock", &TargetLocator::DistanceLock)
            .field("AimDirection", &TargetLocator::AimDirection);
        r.field("AimPoint", &TargetLocator::AimPoint).field("crosshairPos", &TargetLocator::crosshairPos);
        r.static_field("instance", &TargetLocator::instance);
    }
};
