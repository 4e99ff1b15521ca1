/*
 * Lights the fuse when one of three tags enters its trigger; the header's on_update then burns it,
 * and the same entry makes the rocket button usable again.
 */
#include "combat/bomb_detection1.h"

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
