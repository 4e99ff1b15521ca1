/*
 * Kills a tagged car's health bar on contact, then tells the level host after a delay, through one
 * of two calls chosen by the tag.
 */
#include "combat/bomb_blast.h"

#include "combat/damage_effects.h"
#include "combat/kill_feed.h"
#include "game/level_host.h"
#include "platform/health_bar.h"

void BombBlast::on_trigger_enter(rw::Collider& other) {
    rw::SceneObject& entering = other.object();
    const bool player = entering.compare_tag("Player");
    if (!player && !entering.compare_tag("EnemyCollider")) return;
    // The health bar of the entering collider's own object: vehicle templates carry it there.
    auto* health = entering.get_component<rw::HealthBar>();
    // A tagged collider without its own health bar is ignored: no wreck, no report.
    if (health == nullptr) return;
    combat::leave_wreck(health->owner_object());
    health->death();
    if (!player) KillFeed::report(health->owner_object().name(), "bomb");
    // The choice is made now, so the delayed call needs nothing from the destroyed car.
    invoke(player ? &BombBlast::OnPlayerDestroy : &BombBlast::OnEnemyDestroy, k_report_delay);
}

void BombBlast::OnPlayerDestroy() {
    if (game::LevelHost::instance) game::LevelHost::instance->OnFail();
}

// The host is looked up when the delay ends; without one the report is dropped.
void BombBlast::OnEnemyDestroy() {
    if (game::LevelHost::instance) game::LevelHost::instance->Enemy_Count();
}
