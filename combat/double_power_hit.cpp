#include "combat/double_power_hit.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/level_host.h"
#include "platform/audio.h"
#include "platform/health_bar.h"

namespace {

void set_active(const rw::Ref<rw::SceneObject>& object, bool active) {
    if (object) object->set_active(active);
}

void add_fill(const rw::Ref<rw::Image>& bar, float amount) {
    if (bar) bar->set_fill_amount(bar->fill_amount() + amount);
}

bool full(const rw::Ref<rw::Image>& bar) {
    return bar && bar->fill_amount() == 1.0f;
}

void empty(const rw::Ref<rw::Image>& bar) {
    if (bar) bar->set_fill_amount(0.0f);
}

}  // namespace

rw::SceneObject* DoublePowerHit::shield_visual() const {
    const rw::Transform& car = transform();
    return car.child_count() > 1 ? &car.child(1).object() : nullptr;
}

void DoublePowerHit::on_update() {
    // The bars count frames, so they would run on under a pause or an end panel: they stand still while
    // the level is paused, won or lost, and while the clock is stopped (the time-up panel sets no flag).
    if (rw::time::scale() == 0.0f) return;
    if (game::LevelHost::instance && game::LevelHost::instance->stopped()) return;
    if (powerBoost) {
        set_active(powerBar, true);
        add_fill(power, k_fill_per_frame);
    }
    if (playerShield) {
        set_active(shield, true);
        add_fill(shieldBar, k_fill_per_frame);
    }
    // An effect ends when its bar is full, whether it was running or the bar started full.
    if (full(power)) {
        set_active(powerBar, false);
        powerBoost = false;
        empty(power);
    }
    if (full(shieldBar)) {
        if (playerShield) rw::audio::play_sound("shield_down", transform().position());
        if (rw::SceneObject* visual = shield_visual()) visual->set_active(false);
        set_active(shield, false);
        playerShield = false;
        empty(shieldBar);
    }
}

void DoublePowerHit::on_trigger_enter(rw::Collider& other) {
    rw::SceneObject& pickup = other.object();
    if (pickup.compare_tag("PowerUp") || pickup.compare_tag("Shield") || pickup.compare_tag("BoostPower"))
        rw::audio::play_sound("pickup", pickup.transform().position());
    if (pickup.compare_tag("Shield")) rw::audio::play_sound("shield_up", transform().position());
    if (pickup.compare_tag("PowerUp")) {
        if (powerBoost) empty(power);  // collected again: the boost starts over at full length
        powerBoost = true;
        pickup.set_active(false);
    } else if (pickup.compare_tag("Shield")) {
        if (rw::SceneObject* visual = shield_visual()) visual->set_active(true);
        if (playerShield) empty(shieldBar);
        playerShield = true;
        pickup.set_active(false);
    } else if (pickup.compare_tag("BoostPower")) {
        // Clamped to the car's maximum: at full health the pick-up is used up for nothing.
        if (auto* health = get_component<rw::HealthBar>()) {
            const std::int64_t repaired = std::int64_t{health->Value()} + k_repair;
            health->SetValue(static_cast<std::int32_t>(
                std::min<std::int64_t>(repaired, std::numeric_limits<std::int32_t>::max())));
        }
        pickup.set_active(false);
    }
}
