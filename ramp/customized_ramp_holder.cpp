/*
 * Keeps one finished ramp alive between scenes. The first holder created registers itself and
 * survives scene loads, and a ramp handed over becomes its child. Starting clears LastRamp, so a
 * ramp must be handed over after the holder has started, or the reference is lost.
 */
#include "ramp/customized_ramp_holder.h"

void CustomizedRampHolder::on_create() {
    if (instance && instance.get() != this) {
        rw::destroy(object());
        return;
    }
    instance = this;
    rw::keep_across_loads(object());
}

void CustomizedRampHolder::on_start() {
    LastRamp.reset();
}

void CustomizedRampHolder::SetRampCustomDesignRamp(rw::SceneObject* Ramp) {
    rw::SceneObject& ramp = rw::deref(Ramp);
    LastRamp = ramp;
    ramp.transform().set_parent(&transform(), true);
}

void CustomizedRampHolder::SetRampCustomDesignRamp(rw::SceneObject* Ramp, bool active) {
    // Parents the ramp first, so the active flag is set with the ramp already under the holder.
    SetRampCustomDesignRamp(Ramp);
    rw::deref(Ramp).set_active(active);
}

void CustomizedRampHolder::reflect(rw::Reflect<CustomizedRampHolder>& r) {
    r.field("LastRamp", &CustomizedRampHolder::LastRamp);
    // Both overloads share one name, so the casts pick which is registered.
    r.op("SetRampCustomDesignRamp", static_cast<void (CustomizedRampHolder::*)(rw::SceneObject*)>(
                                        &CustomizedRampHolder::SetRampCustomDesignRamp));
    r.op("SetRampCustomDesignRamp", static_cast<void (CustomizedRampHolder::*)(rw::SceneObject*, bool)>(
                                        &CustomizedRampHolder::SetRampCustomDesignRamp));
    r.op("AnyCustomRampExists", &CustomizedRampHolder::AnyCustomRampExists)
        .op("GetLastRamp", &CustomizedRampHolder::GetLastRamp);
    r.static_field("instance", &CustomizedRampHolder::instance);
}
