/*
 * Applies the held keys to whichever of the four objects the scene has set, skipping an unset one
 * without blocking the others.
 */
#include "combat/explosion_control.h"

#include "platform/input.h"

void ExplosionControl::on_update() {
    using rw::input::key_held;
    if (key_held(rw::Key::Q) && explosion1) explosion1->set_active(true);
    if (key_held(rw::Key::W)) {
        if (wall2) wall2->set_active(true);
        if (wall1) wall1->set_active(false);
    }
    if (key_held(rw::Key::E) && explosion2) explosion2->set_active(true);
}
