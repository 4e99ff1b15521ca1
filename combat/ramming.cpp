/*
 * Turns ramming contacts into damage for both sides. Each contact handler checks the other
 * object's tag, reduces the relative velocity to a whole speed, runs it through its side's damage
 * rule with a flag from DoublePowerHit and takes the result off the health bar. When health
 * reaches zero it calls death() and hands the level a delayed report; the kill path also writes to
 * the feed and switches the enemy's collision object off.
 */
#include "combat/ramming.h"

#include <cmath>

#include "combat/double_power_hit.h"
#include "combat/enemy_collision.h"
#include "combat/kill_feed.h"
#include "combat/player_collision.h"
#include "combat/target_locator.h"
#include "game/level_host.h"
#include "platform/health_bar.h"
#include "platform/system.h"

namespace combat {

namespace {
constexpr float k_fastest_contact = 1.0e6f;
}

std::int32_t contact_speed(rw::Vec3 relative_velocity) {
    const float length = std::sqrt(glm::dot(relative_velocity, relative_velocity));
    // NaN fails the comparison below, so without this test it would pass the cap and reach a cast
    // that is undefined for it.
    if (std::isnan(length)) return 0;
    // The cap catches an infinite length too.
    if (length >= k_fastest_contact) return static_cast<std::int32_t>(k_fastest_contact);
    return static_cast<std::int32_t>(length);
}

std::int32_t damage_to_enemy(std::int32_t s, bool power_boost) {
    // Speed 59 costs 59 and speed 60 costs 55: from the threshold on, the 5 comes off the whole
    // value.
    if (!power_boost) return s < 60 ? s : s - 5;
    const std::int32_t t = 2 * s;
    // Speed 19 gives 38, and speed 20 gives 40 - 10 = 30.
    return t < 40 ? t : t - 10;
}

std::int32_t damage_to_player(std::int32_t s, bool shield) {
    if (shield) return 0;
    // Integer division drops the remainder: 179 gives 59, 180 gives 60 - 20 = 40, and a speed
    // below 3 costs nothing.
    const std::int32_t q = s / 3;
    return s < 180 ? q : q - 20;
}

}  // namespace combat

void EnemyCollision::on_contact_begin(const rw::Contact& contact) {
    rw::SceneObject& enemy = rw::deref(contact.other_object);
    if (!enemy.compare_tag("EnemyCollider")) return;
    const bool boost = DoublePowerHit::instance && DoublePowerHit::instance->powerBoost;
    const std::int32_t damage =
        combat::damage_to_enemy(combat::contact_speed(contact.relative_velocity), boost);
    rw::HealthBar* health = enemy.get_component_in_parent<rw::HealthBar>();
    if (health != nullptr) health->SetValue(health->Value() - damage);
    // Reported even when the enemy has no health bar; a contact slower than 1 unit per second does
    // no damage and is not reported.
    if (damage > 0) TargetLocator::report_hit();
    rw::log({" Enemy ", enemy.name()});
    rw::log({"Enemy  ", enemy.tag()});
    if (health == nullptr || health->Value() > 0) return;
    health->death();
    KillFeed::report(health->owner_object().name(), "ramming");
    // The level holds the report, not this car: the player's car may be wrecked before it is due.
    if (game::LevelHost::instance) game::LevelHost::instance->report_kill(k_report_delay);
    // Its collision object goes at once, so no later contact can count this enemy again.
    enemy.set_active(false);
}

void EnemyCollision::Ondestroy() {
    if (game::LevelHost::instance) game::LevelHost::instance->Enemy_Count();
}

void EnemyCollision::reflect(rw::Reflect<EnemyCollision>& r) {
    r.op("Ondestroy", &EnemyCollision::Ondestroy);
}

void PlayerCollision::on_contact_begin(const rw::Contact& contact) {
    rw::SceneObject& player = rw::deref(contact.other_object);
    if (!player.compare_tag("Player")) return;
    const bool shield = DoublePowerHit::instance && DoublePowerHit::instance->playerShield;
    const std::int32_t damage =
        combat::damage_to_player(combat::contact_speed(contact.relative_velocity), shield);
    rw::HealthBar* health = player.get_component_in_parent<rw::HealthBar>();
    if (health == nullptr) return;
    health->SetValue(health->Value() - damage);
    if (health->Value() > 0) return;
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
