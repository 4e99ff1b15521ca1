/*
 * Follows the target with a camera, moving before aiming, and loads the editor scene.
 */
#include "ramp/editor_scene.h"

void EditorCamera::on_update() {
    if (!target) return;
    const rw::Vec3 framed = target->position();
    transform().set_position(framed + offset);
    transform().look_at(framed);
}

void RampEditorButton::LoadEditor() {
    rw::scenes::load(k_editor_scene);
}
