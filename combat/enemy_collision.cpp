#include "combat/enemy_collision.h"

#include "combat/damage_effects.h"
#include "combat/double_power_hit.h"
#include "combat/kill_feed.h"
#include "combat/ramming.h"
#include "combat/target_locator.h"
#include "game/level_host.h"
#include "platform/health_bar.h"
#include "platform/system.h"

void EnemyCollision::on_contact_begin(const rw::Contact& contact) {
    rw::SceneObject& enemy = rw::deref(contact.other_object);
    if (!enemy.compare_tag("EnemyCollider")) return;
    const bool boost = DoublePowerHit::instance && DoublePowerHit::instance->powerBoost;
    const std::int32_t speed = combat::contact_speed(contact.relative_velocity);
    combat::sound_contact(contact, speed);
    const std::int32_t damage = combat::damage_to_enemy(speed, boost);
    rw::HealthBar* health = enemy.get_component_in_parent<rw::HealthBar>();
    if (health != nullptr) health->SetValue(health->Value() - damage);
    if (damage > 0) TargetLocator::report_hit();
    rw::log({" Enemy ", enemy.name()});
    rw::log({"Enemy  ", enemy.tag()});
    if (health == nullptr || health->Value() > 0) return;
    combat::leave_wreck(health->owner_object());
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
