#pragma once
// The level-select screen of the main menu: one button and one lock overlay per level. Levels 0 through
// the stored "UnlockedLevels" are playable; the others show their lock and their button does not react.
// Refreshed each time the screen is shown.

#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

class LevelSelect : public rw::Component {
public:
    /// The level buttons, index = level index (each bound to the menu's SelectLevel).
    std::vector<rw::Ref<rw::Button>> Levels;
    /// One lock overlay per level, same order.
    std::vector<rw::Ref<rw::SceneObject>> Locks;

    /// Shows or hides every lock and button state from the stored "UnlockedLevels".
    void Refresh();

    void on_enable() override;
    static void reflect(rw::Reflect<LevelSelect>& r);
};
