#pragma once
// The one persistent holder of the finished ramp: it survives scene loads, and the ramp handed to it
// survives with it as its child.

#include "platform/engine.h"

class CustomizedRampHolder : public rw::Component {
public:
    /// The registered holder; set on creation of the first one, never cleared.
    static inline rw::Ref<CustomizedRampHolder> instance;

    /// The finished ramp handed over by the editor.
    rw::Ref<rw::SceneObject> LastRamp;

    /// Registers this holder and keeps it across scene loads; a holder created while another is
    /// registered destroys its own object instead.
    void on_create() override;
    /// Clears LastRamp.
    void on_start() override;

    /// Takes `Ramp` as the last ramp and makes it a child of the holder, keeping its world pose.
    void SetRampCustomDesignRamp(rw::SceneObject* Ramp);
    /// As above, then sets the ramp's active flag.
    void SetRampCustomDesignRamp(rw::SceneObject* Ramp, bool active);
    /// Whether LastRamp refers to a live object.
    bool AnyCustomRampExists() const { return static_cast<bool>(LastRamp); }
    /// LastRamp while it lives, else null.
    rw::SceneObject* GetLastRamp() const { return LastRamp.get(); }

    static void reflect(rw::Reflect<CustomizedRampHolder>& r);
};
