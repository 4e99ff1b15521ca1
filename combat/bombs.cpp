/*
 * Burns bomb fuses and kills what their blasts touch. A trigger entry sets bombActivate, burn_fuse
 * then adds to the bar frame by frame, and a full bar switches on the blast object, whose
 * BombBlast kills a tagged entrant that has a health bar. The level hears of the death after a
 * delay, through OnPlayerDestroy or OnEnemyDestroy, and hears nothing if no LevelHost is
 * registered.
 */
#include "combat/bomb_blast.h"
#include "combat/bomb_detection.h"
#include "combat/bomb_detection1.h"
#include "combat/kill_feed.h"
#include "game/level_host.h"
#include "platform/health_bar.h"

namespace combat {

void burn_fuse(rw::Component& fuse, bool& bombActivate, const rw::Ref<rw::SceneObject>& bombImg,
               const rw::Ref<rw::Image>& bombBar, const rw::Ref<rw::SceneObject>& bombObj) {
    if (bombActivate) {
        if (bombImg) bombImg->set_active(true);
        if (bombBar) {
            bombBar->set_enabled(true);
            bombBar->set_fill_amount(bombBar->fill_amount() + k_fuse_per_frame);
        }
    }
    // The bar is the HUD's, shared by every fuse of the level: whichever fuse fills it goes off and
    // empties it in the same update.
    if (!bombBar || bombBar->fill_amount() != 1.0f) return;
    // The flag belongs to the calling fuse and is passed by reference, so clearing it here puts
    // that fuse out.
    bombActivate = false;
    if (bombImg) bombImg->set_active(false);
    bombBar->set_enabled(false);
    if (bombObj) {
        bombObj->set_active(true);
        // The object and its blast component have separate switches, so both are set.
        if (auto* blast = bombObj->get_component<BombBlast>()) blast->set_enabled(true);
    }
    fuse.object().set_active(false);
    // Without this, the next update of another fuse would find the bar still full and go off at
    // once.
    bombBar->set_fill_amount(0.0f);
}

}  // namespace combat

void BombDetection::on_trigger_enter(rw::Collider& other) {
    const rw::SceneObject& entering = other.object();
    if (entering.compare_tag("Player") || entering.compare_tag("EnemyCollider")) bombActivate = true;
}

void BombDetection1::on_trigger_enter(rw::Collider& other) {
    const rw::SceneObject& entering = other.object();
    if (!entering.compare_tag("Player") && !entering.compare_tag("EnemyCollider") &&
        !entering.compare_tag("Bomb"))
        return;
    auto* button = firebutton ? firebutton->get_component<rw::Button>() : nullptr;
    if (button != nullptr) button->set_enabled(true);
    bombActivate = true;
    if (bombObj) bombObj->set_active(false);
    if (button != nullptr) button->interactable = true;
}

void BombBlast::on_trigger_enter(rw::Collider& other) {
    rw::SceneObject& entering = other.object();
    const bool player = entering.compare_tag("Player");
    if (!player && !entering.compare_tag("EnemyCollider")) return;
    // The health bar of the entering collider's own object: vehicle templates carry it there.
    auto* health = entering.get_component<rw::HealthBar>();
    if (health == nullptr) return;
    health->death();
    if (!player) KillFeed::report(health->owner_object().name(), "bomb");
    // The delayed call is made by name, so renaming either method below means changing these
    // strings too.
    invoke(player ? "OnPlayerDestroy" : "OnEnemyDestroy", k_report_delay);
}

void BombBlast::OnPlayerDestroy() {
    if (game::LevelHost::instance) game::LevelHost::instance->OnFail();
}

void BombBlast::OnEnemyDestroy() {
    if (game::LevelHost::instance) game::LevelHost::instance->Enemy_Count();
}
