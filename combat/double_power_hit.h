#pragma once
// The player car's power-up component: the double-power boost and the shield, shown on two HUD bars.
// The level controller hands it the HUD's bar references when the level starts.

#include "platform/engine.h"
#include "platform/ui.h"

class DoublePowerHit : public rw::Component {
public:
    /// The boost's progress bar and its HUD container.
    rw::Ref<rw::Image> power;
    bool powerBoost = false;
    rw::Ref<rw::SceneObject> powerBar;
    /// The shield's HUD container and progress bar.
    bool playerShield = false;
    rw::Ref<rw::SceneObject> shield;
    rw::Ref<rw::Image> shieldBar;

    /// The current player's power-up component, registered at start.
    static inline rw::Ref<DoublePowerHit> instance;

    void on_start() override {
        instance = this;
        powerBoost = false;
        playerShield = false;
    }

    static void reflect(rw::Reflect<DoublePowerHit>& r) {
        r.field("power", &DoublePowerHit::power).field("powerBoost", &DoublePowerHit::powerBoost);
        r.field("powerBar", &DoublePowerHit::powerBar).field("playerShield", &DoublePowerHit::playerShield);
        r.field("shield", &DoublePowerHit::shield).field("shieldBar", &DoublePowerHit::shieldBar);
        r.static_field("instance", &DoublePowerHit::instance);
    }
};
