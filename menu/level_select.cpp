/*
 * Turns one stored number into lock and button states, reading it afresh on each enable so
 * progress made elsewhere shows up.
 */
#include "menu/level_select.h"

#include "game/keys.h"
#include "platform/store.h"

void LevelSelect::on_enable() {
    Refresh();
}

void LevelSelect::Refresh() {
    // Replays can raise the counter past the last level; the lists bound the walk.
    const std::int32_t unlocked = rw::store().get_int(game::keys::UnlockedLevels, 0);
    // With 2 stored, locks 0 to 2 are hidden and lock 3 onward shown; buttons use the opposite
    // test. Empty entries are skipped.
    for (std::size_t i = 0; i < Locks.size(); ++i)
        if (Locks[i]) Locks[i]->set_active(static_cast<std::int32_t>(i) > unlocked);
    for (std::size_t i = 0; i < Levels.size(); ++i)
        if (Levels[i]) Levels[i]->interactable = static_cast<std::int32_t>(i) <= unlocked;
}

void LevelSelect::reflect(rw::Reflect<LevelSelect>& r) {
    r.field("Levels", &LevelSelect::Levels).field("Locks", &LevelSelect::Locks);
    r.op("Refresh", &LevelSelect::Refresh);
}
