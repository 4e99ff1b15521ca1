/*
 * Passes the garage's colour and wheel presses on to the CarLook of the display copy at the menu's
 * carIndex.
 */
#include "menu/garage_look.h"

#include "game/car_look.h"
#include "menu/pl_main_menu_handler.h"
#include "platform/reflect.h"

namespace menu {

namespace {
game::CarLook* shown_car() {
    const PL_MainMenuHandler* menu = PL_MainMenuHandler::Instance();
    // The sign is tested before the cast, since -1 as size_t would be a huge index.
    if (menu == nullptr || menu->carIndex < 0 ||
        static_cast<std::size_t>(menu->carIndex) >= menu->createdCars.size())
        return nullptr;
    rw::SceneObject* car = menu->createdCars[static_cast<std::size_t>(menu->carIndex)].get();
    // A hidden copy counts as no car, so a press cannot change a car that is not on show.
    return car != nullptr && car->active_self() ? car->get_component<game::CarLook>() : nullptr;
}
}  // namespace

void GarageLook::NextColor() {
    if (game::CarLook* look = shown_car()) look->NextColor();
}

void GarageLook::NextWheel() {
    if (game::CarLook* look = shown_car()) look->NextWheel();
}

void GarageLook::reflect(rw::Reflect<GarageLook>& r) {
    r.op("NextColor", &GarageLook::NextColor).op("NextWheel", &GarageLook::NextWheel);
}

}  // namespace menu
