/*
 * Keeps one specification panel visible and steps through the list with the same wrap-around as
 * the garage cars. It holds its own index, started from the same saved choice, so both must
 * receive the same steps to stay matched.
 */
#include "menu/player_cars_specui.h"

#include "game/keys.h"
#include "platform/store.h"

void PlayerCarsSpecUI::on_start() {
    carIndex = rw::store().get_int(game::keys::SelectedPlayerCarIndex, 0);
    show(true);
}

// Shows or hides the panel of carIndex; an index outside the list shows nothing.
void PlayerCarsSpecUI::show(bool visible) {
    if (carIndex < 0 || static_cast<std::size_t>(carIndex) >= List.size()) return;
    List[static_cast<std::size_t>(carIndex)]->set_active(visible);
}

void PlayerCarsSpecUI::PositiveCarIndex() {
    // The old panel is hidden while carIndex still points to it; after the step it could no longer
    // be found.
    show(false);
    ++carIndex;
    if (carIndex >= static_cast<std::int32_t>(List.size())) carIndex = 0;
    show(true);
}

void PlayerCarsSpecUI::NegativeCarIndex() {
    show(false);
    --carIndex;
    // An empty list gives -1 here, which show ignores.
    if (carIndex < 0) carIndex = static_cast<std::int32_t>(List.size()) - 1;
    show(true);
}

void PlayerCarsSpecUI::reflect(rw::Reflect<PlayerCarsSpecUI>& r) {
    r.field("List", &PlayerCarsSpecUI::List).field("carIndex", &PlayerCarsSpecUI::carIndex);
    r.op("PositiveCarIndex", &PlayerCarsSpecUI::PositiveCarIndex)
        .op("NegativeCarIndex", &PlayerCarsSpecUI::NegativeCarIndex);
}
