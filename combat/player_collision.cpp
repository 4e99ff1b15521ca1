/*
 * Turns a contact with a "Player" object into lost health and, at zero, into a wreck and a delayed
 * failure report. on_contact_begin takes its damage from the rules in combat/ramming.h, while
 * Ondestroy skips the contact path and calls the level's OnFail directly.
 */
#include "combat/player_collision.h"

#include "combat/damage_effects.h"
#include "combat/double_power_hit.h"
#include "combat/ramming.h"
#include "game/level_host.h"
#include "platform/health_bar.h"

void PlayerCollision::on_contact_begin(const rw::Contact& contact) {
    rw::SceneObject& player = rw::deref(contact.other_object);
    if (!player.compare_tag("Player")) return;
    const bool shield = DoublePowerHit::instance && DoublePowerHit::instance->playerShield;
    // Speed 90 costs 90 / 3 = 30 health; with the shield up the damage is 0, though the health
    // checks below still run.
    const std::int32_t damage =
        combat::damage_to_player(combat::contact_speed(contact.relative_velocity), shield);
    rw::HealthBar* health = player.get_component_in_parent<rw::HealthBar>();
    if (health == nullptr) return;
    health->SetValue(health->Value() - damage);
    if (health->Value() > 0) return;
    combat::leave_wreck(health->owner_object());
    health->death();
    // The level holds the report, not this enemy: it may be destroyed itself before the report is due.
    if (game::LevelHost::instance) game::LevelHost::instance->report_player_destroyed(k_report_delay);
}

void PlayerCollision::Ondestroy() {
    if (game::LevelHost::instance) game::LevelHost::instance->OnFail();
}

void PlayerCollision::reflect(rw::Reflect<PlayerCollision>& r) {
    r.op("Ondestroy", &PlayerCollision::Ondestroy);
}
