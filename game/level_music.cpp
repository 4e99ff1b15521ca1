/*
 * Requests a random race track at scene start; without a sound manager it does nothing.
 */
#include "game/level_music.h"

#include "game/sounds_manager.h"

void LevelMusic::on_start() {
    if (SoundsManager* manager = SoundsManager::Instance()) manager->ToGamePlay();
}
