/*
 * Hands the menu's types to the shared registry under fixed string names. Cars goes in as a plain
 * record and PlayerCars as a data asset; the other thirteen are components.
 */
#include "menu/register.h"

#include "menu/controls_panel.h"
#include "menu/garage_look.h"
#include "menu/level_select.h"
#include "menu/menu_backdrop.h"
#include "menu/menu_notice.h"
#include "menu/pl_main_menu_handler.h"
#include "menu/player_cars.h"
#include "menu/player_cars_specui.h"
#include "menu/settings.h"
#include "menu/store_buttons.h"
#include "menu/turntable.h"
#include "platform/reflect.h"

namespace menu {

void register_types() {
    rw::TypeRegistry& registry = rw::TypeRegistry::instance();
    // PlayerCars holds a vector of Cars, so the entry type is registered ahead of the asset that
    // contains it.
    registry.record<Cars>("Cars");
    registry.data_asset<PlayerCars>("PlayerCars");
    registry.component<PL_MainMenuHandler>("PL_MainMenuHandler");
    registry.component<PlayerCarsSpecUI>("PlayerCarsSpecUI");
    registry.component<Settings>("Settings");
    registry.component<ControlsPanel>("ControlsPanel");
    registry.component<LevelSelect>("LevelSelect");
    registry.component<MenuNotice>("MenuNotice");
    registry.component<MenuBackdrop>("MenuBackdrop");
    registry.component<RateUS>("RateUS");
    registry.component<MoreGames>("MoreGames");
    registry.component<MiniGameIndex>("MiniGameIndex");
    registry.component<ControlsUIManager>("ControlsUIManager");
    registry.component<Turntable>("Turntable");
    // The class sits in namespace menu, but its registered name carries no prefix.
    registry.component<GarageLook>("GarageLook");
}

}  // namespace menu
