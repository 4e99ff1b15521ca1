#include "combat/rocket_colision_checker.h"

#include "combat/damage_effects.h"
#include "combat/kill_feed.h"
#include "combat/target_locator.h"
#include "game/level_host.h"
#include "platform/audio.h"

void RocketColisionChecker::on_contact_begin(const rw::Contact& contact) {
    rw::SceneObject& other = rw::deref(contact.other_object);
    if (!other.compare_tag("EnemyCollider")) return;
    Obj = other;
    TargetLocator::report_hit();
    rw::time::set_scale(k_hit_scale);
    start_routine(&RocketColisionChecker::HitEnemy);
}

rw::Routine RocketColisionChecker::HitEnemy() {
    // Each hit keeps its own enemy: a rocket that touches a second one before the first hit is over must
    // not destroy the second twice and leave the first one driving.
    const rw::Ref<rw::SceneObject> enemy = Obj;
    co_await rw::wait_real_seconds(k_freeze);
    // Gone or switched off meanwhile (rammed, blown up, or another rocket's hit): that path reports it.
    if (!enemy || !enemy->active_self()) {
        rw::time::set_scale(1.0f);
        co_return;
    }
    if (BulletRocket)
        rw::spawn(*BulletRocket, enemy->transform().position(), rw::Quat{1.0f, 0.0f, 0.0f, 0.0f});
    rw::audio::play_sound("explosion", enemy->transform().position(), k_hit_blast);
    combat::leave_wreck(*enemy);
    enemy->set_active(false);
    KillFeed::report(enemy->name(), "rocket");
    rw::time::set_scale(1.0f);
    co_await rw::wait_seconds(k_report_delay);
    if (game::LevelHost::instance) game::LevelHost::instance->Enemy_Count();
}

void RocketColisionChecker::on_update() {
    rw::audio::hold_sound("rocket_flight", *this, transform().position());
}

void RocketColisionChecker::reflect(rw::Reflect<RocketColisionChecker>& r) {
    r.field("BulletRocket", &RocketColisionChecker::BulletRocket);
    r.op("HitEnemy", &RocketColisionChecker::HitEnemy);
}
