/*
 * Takes the selected level's enemy total at start and shows the class-wide remaining count on a
 * label each frame.
 */
#include "play/enemies_count.h"

#include <string>

#include "game/keys.h"
#include "platform/store.h"
#include "play/support.h"

void EnemiesCount::on_start() {
    // An absent key reads as level index 0.
    const std::int32_t* total =
        play::entry_or_first(Total_Enemy, rw::store().get_int(game::keys::SelectedLevelIndex, 0));
    Total = total != nullptr ? *total : 0;
    Count = Total;
}

void EnemiesCount::on_update() {
    m_label.show(Total_Enemies_Text, Count, [](std::int32_t value) { return std::to_string(value); });
}
