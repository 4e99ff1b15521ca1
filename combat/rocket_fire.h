#pragma once
// The player's rocket launcher: one rocket per press of the fire button, slow motion for a shot on target.

#include "platform/engine.h"

class RaCastIn;

class RocketFire : public rw::Component {
public:
    /// The rocket template (it carries a rigid body).
    rw::Ref<rw::Template> bullet;
    /// Launch position, rotation and direction (its forward axis).
    rw::Ref<rw::Transform> muzzlePoint;
    /// Launch speed in world units per second.
    float speed = 200.0f;
    /// The aim whose on-target flag decides the slow motion.
    rw::Ref<RaCastIn> cast;
    /// Set by a shot fired on target; cleared by the aim.
    bool fire = false;

    /// The launcher registered last at start; the level controller fires through it.
    static inline rw::Ref<RocketFire> instance;

    void on_start() override { instance = this; }

    /// Launches one rocket from the muzzle point.
    void onfirerocket();
    /// The fire button: launches, and on target starts the slow motion.
    void FireButton();
    /// Ends the slow motion of a shot on target, unless something else has set the time scale since.
    void TineOn();

    static constexpr float k_on_target_scale = 0.07f;

    static void reflect(rw::Reflect<RocketFire>& r);
};
