#pragma once
// The rocket launcher's aiming ray: every frame a ray straight ahead from this object tells whether the
// aim rests on a target (an object tagged "tank"); the two crosshair sprites turn red on a target and
// white when the ray meets nothing. The launcher reads `ForTrigger`; the lock-on overlay's crosshair
// follows the point the ray rests on (`TargetLocator.AimPoint`).

#include "platform/engine.h"

class RocketFire;

class RaCastIn : public rw::Component {
public:
    /// The two crosshair sprites (objects with a SpriteRenderer).
    rw::Ref<rw::SceneObject> Aim;
    rw::Ref<rw::SceneObject> Aim1;
    /// The launcher whose fire flag the aim consumes.
    rw::Ref<RocketFire> btnfire;
    /// True while the aim is on a target.
    bool ForTrigger = false;

    /// Casts the aiming ray and updates the crosshair and the on-target flag.
    void on_update() override;
    /// Draws the ray: yellow to what it hits, white for 1000 units when it hits nothing.
    void on_debug_draw() override;

    /// Button handler: drops the on-target flag.
    void RocketAllThingsOpen() { ForTrigger = false; }

    static void reflect(rw::Reflect<RaCastIn>& r);
};
