#pragma once
// The rocket launcher's aiming ray: whether the aim rests on a target. The launcher reads `ForTrigger`.

#include "platform/engine.h"

class RocketFire;

class RaCastIn : public rw::Component {
public:
    /// The two crosshair sprites.
    rw::Ref<rw::SceneObject> Aim;
    rw::Ref<rw::SceneObject> Aim1;
    /// The launcher whose fire flag the aim consumes.
    rw::Ref<RocketFire> btnfire;
    /// True while the aim is on a target.
    bool ForTrigger = false;

    /// Button handler: drops the on-target flag.
    void RocketAllThingsOpen() { ForTrigger = false; }

    static void reflect(rw::Reflect<RaCastIn>& r);
};
