#pragma once
// The player car's power-up component: collects the "PowerUp" (double ramming damage), "Shield" (no
// ramming damage taken) and "BoostPower" (20 health back) pick-ups, and runs the two timed effects on
// HUD bars that fill by 0.0008 a frame, so an effect lasts 1250 frames. The level controller hands it the
// HUD's bar references when the level starts; the shield visual is the car's second child.

#include "platform/engine.h"
#include "platform/physics.h"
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

    /// What an effect's bar gains each frame it runs.
    static constexpr float k_fill_per_frame = 0.0008f;
    /// Health a "BoostPower" pick-up gives back.
    static constexpr int k_repair = 20;

    void on_start() override {
        instance = this;
        powerBoost = false;
        playerShield = false;
    }
    /// Advances the running effects and ends those whose bar is full.
    void on_update() override;
    /// Collects the pick-up whose trigger volume the car entered.
    void on_trigger_enter(rw::Collider& other) override;

    static void reflect(rw::Reflect<DoublePowerHit>& r) {
        r.field("power", &DoublePowerHit::power).field("powerBoost", &DoublePowerHit::powerBoost);
        r.field("powerBar", &DoublePowerHit::powerBar).field("playerShield", &DoublePowerHit::playerShield);
        r.field("shield", &DoublePowerHit::shield).field("shieldBar", &DoublePowerHit::shieldBar);
        r.static_field("instance", &DoublePowerHit::instance);
    }

private:
    /// The shield visual: the second child of the car, or null when the car has none.
    rw::SceneObject* shield_visual() const;
};
