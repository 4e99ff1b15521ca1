/*
 * Handles HUD buttons by combining three things: the game time scale, the panels and scene loads.
 * Pausing and failing set the scale to 0, which stops game time while a panel is up; resume,
 * restart and next level set it back to 1. Level progress passes to the next scene through the
 * store, not through this object.
 */
#include "play/ui_manager.h"

#include "game/keys.h"
#include "game/sounds_manager.h"
#include "platform/store.h"
#include "play/support.h"

void UiManager::on_create() {
    instance = this;
    LevelIndex = rw::store().get_int(game::keys::SelectedLevelIndex, 0);
}

void UiManager::PauseButton() {
    rw::time::set_scale(0.0f);
    play::set_active(PausePannel, true);
}

void UiManager::ResumeButton() {
    rw::time::set_scale(1.0f);
    play::set_active(PausePannel, false);
}

// Reloads whichever scene is active, so the handler is not tied to one level scene.
void UiManager::RestartButton() {
    rw::scenes::load_async(rw::scenes::active_build_index());
    rw::time::set_scale(1.0f);
}

// Reads the store again instead of LevelIndex, which is only a copy from creation. Indices 0 to 9
// move up by one, so 9 becomes 10; 10 or a negative value stays as it is and the scene is still
// loaded.
void UiManager::NextLevelButton() {
    const std::int32_t stored = rw::store().get_int(game::keys::SelectedLevelIndex, 0);
    if (stored >= 0 && stored <= 9) rw::store().set_int(game::keys::SelectedLevelIndex, stored + 1);
    rw::time::set_scale(1.0f);
    rw::scenes::load("GamePlay");
}

void UiManager::HomeButton() {
    rw::scenes::load("MainMenu");
    // The sound manager may be absent, in which case the menu loads without the call.
    if (SoundsManager* sounds = SoundsManager::Instance()) sounds->ToMainMenu();
}

void UiManager::OnFail() {
    rw::time::set_scale(0.0f);
    play::set_active(FailPannel, true);
}

void UiManager::OnTimesUp() {
    play::set_active(FailPannel, true);
    rw::time::set_scale(0.0f);
}

void UiManager::reflect(rw::Reflect<UiManager>& r) {
    r.field("PausePannel", &UiManager::PausePannel).field("FailPannel", &UiManager::FailPannel);
    r.field("LevelIndex", &UiManager::LevelIndex);
    r.op("PauseButton", &UiManager::PauseButton).op("ResumeButton", &UiManager::ResumeButton);
    r.op("RestartButton", &UiManager::RestartButton).op("NextLevelButton", &UiManager::NextLevelButton);
    r.op("HomeButton", &UiManager::HomeButton)
        .op("OnFail", &UiManager::OnFail)
        .op("OnTimesUp", &UiManager::OnTimesUp);
    r.static_field("instance", &UiManager::instance);
}
