/*
 * Hides its own panel before showing the previous one, so the two do not overlap during the swap.
 */
#include "menu/controls_panel.h"

void ControlsPanel::Back() {
    object().set_active(false);
    if (rw::SceneObject* panel = back_to.get()) panel->set_active(true);
}

void ControlsPanel::reflect(rw::Reflect<ControlsPanel>& r) {
    r.field("back_to", &ControlsPanel::back_to);
    r.op("Back", &ControlsPanel::Back);
}
