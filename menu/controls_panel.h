#pragma once
// The panel that lists the keys and the game controller's buttons.

#include "platform/engine.h"

/// Sits on the controls panel. `Back` closes the panel and opens `back_to`, the panel it was opened
/// from (the pause panel in a level, the settings in the main menu); with none it only closes.
class ControlsPanel final : public rw::Component {
public:
    rw::Ref<rw::SceneObject> back_to;

    void Back();
    static void reflect(rw::Reflect<ControlsPanel>& r);
};
