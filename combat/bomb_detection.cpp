#include "combat/bomb_detection.h"
#include "combat/bomb_blast.h"
#include "platform/audio.h"

namespace combat {

void burn_fuse(rw::Component& fuse, bool& bombActivate, const rw::Ref<rw::SceneObject>& bombImg,
               const rw::Ref<rw::Image>& bombBar, const rw::Ref<rw::SceneObject>& bombObj) {
    if (bombActivate) {
        rw::audio::hold_sound("bomb_fuse", fuse, fuse.transform().position());
        if (bombImg) bombImg->set_active(true);
        if (bombBar) {
            bombBar->set_enabled(true);
            bombBar->set_fill_amount(bombBar->fill_amount() + k_fuse_per_frame);
        }
    }
    // The bar is the HUD's, shared by every fuse of the level: whichever fuse fills it goes off and
    // empties it in the same update.
    if (!bombBar || bombBar->fill_amount() != 1.0f) return;
    bombActivate = false;
    if (bombImg) bombImg->set_active(false);
    bombBar->set_enabled(false);
    if (bombObj) {
        rw::audio::play_sound("explosion", bombObj->transform().position(), 1.0f);
        bombObj->set_active(true);
        if (auto* blast = bombObj->get_component<BombBlast>()) blast->set_enabled(true);
    }
    fuse.object().set_active(false);
    bombBar->set_fill_amount(0.0f);
}

}  // namespace combat

void BombDetection::on_trigger_enter(rw::Collider& other) {
    const rw::SceneObject& entering = other.object();
    if (entering.compare_tag("Player") || entering.compare_tag("EnemyCollider")) bombActivate = true;
}
