/*
 * Turns billboards each frame; the reversed one aims at the camera's mirror point beyond itself, 2
 * * own - camera.
 */
#include "combat/look_at_camera.h"

void LookAtCamera::on_update() {
    if (camera) transform().look_at(camera->transform().position());
}

void BarLookAtCamera::on_update() {
    if (!camera) return;
    const rw::Vec3 own = transform().position();
    transform().look_at(2.0f * own - camera->transform().position());
}
