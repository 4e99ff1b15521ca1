/*
 * Picks the stored level's list at start and switches the objects of the step chosen by
 * `progress`; a stored index with no entry uses the first level's list.
 */
#include "play/objective_handler.h"

#include "game/keys.h"
#include "platform/store.h"
#include "play/support.h"

void ObjectiveHandler::on_start() {
    currentLevel = rw::store().get_int(game::keys::SelectedLevelIndex, 0);
    const Level* level = play::entry_or_first(AllObjectives, currentLevel);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (level == nullptr || progress < 0 || static_cast<std::size_t>(progress) >= level->All.size()) return;
    const Objective& step = level->All[static_cast<std::size_t>(progress)];
    // Enabling first: an object named in both lists ends inactive.
    for (const AssociatedObject& entry : step.ObjsToEnable) play::set_active(entry.AObject, true);
    for (const AssociatedObject& entry : step.ObjsToDisable) play::set_active(entry.AObject, false);
}
