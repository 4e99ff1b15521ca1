#pragma once
// The main-menu scene's controller: menu panels, the garage (one display copy per catalog car, browsing,
// buying, selecting), the free-drive enemy-count chooser, level, mode and track choices, the hand-over
// to the level and free-drive scenes, the exit dialog, the unlock-all buttons and the analytics labels
// of the menu's buttons. Its results reach the rest of the game only through the store.

#include <cstdint>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"

class PL_MainMenuHandler : public rw::Component {
public:
    rw::Ref<rw::SceneObject> WheelButton, steeringButton, ColorButton;
    rw::Ref<rw::SceneObject> ConfigrationButton, CustomizeButton;
    /// The free-drive enemy counter: the highest enemy slot to spawn (-1 for none).
    std::int32_t Count = 0;
    rw::Ref<rw::Text> Count_Text;
    static inline rw::Ref<PL_MainMenuHandler> _instance;
    rw::Ref<rw::Transform> carSpawnLocation;
    /// Display copies, one per catalog entry; index = car index.
    std::vector<rw::Ref<rw::SceneObject>> createdCars;
    std::int32_t carIndex = 0;
    /// The menu panels. Entry 3 opens when the scene is entered with "CalledByNext" set; entries 4 and 5
    /// are the settings panel and its loading panel.
    std::vector<rw::Ref<rw::SceneObject>> Menus;
    rw::Ref<rw::SceneObject> loadingScreen;
    rw::Ref<rw::Text> currency;
    rw::Ref<rw::SceneObject> buyCarButton;
    rw::Ref<rw::SceneObject> selectCarButton;
    rw::Ref<rw::SceneObject> unlockCarsBtn;
    rw::Ref<rw::SceneObject> unlockLevelsBtn;

    /// Enemy slots free drive can spawn: the counter runs from -1 (no enemy) to k_enemy_slots - 1.
    static constexpr std::int32_t k_enemy_slots = 10;

    /// The controller of the loaded main-menu scene (found on first use, cached while it lives), or null.
    static PL_MainMenuHandler* Instance();

    void CreateCars();
    void SpawnCar();
    void PositiveCarIndex();
    void NegativeCarIndex();
    void BuyCar();
    void SelectCar();
    void SelectCarAndGo();
    void SelectCarAndGo_FreeMode();
    void loading();
    void BackButtonToLevelSelection();
    void EnableMenu(rw::SceneObject* activeMenu);
    void EnemyPositiveCarIndex();
    void EnemyNegativeCarIndex();
    void SelectLevel(std::int32_t LevelIndex);
    void SelectTrack(std::int32_t TrackIndex);
    void SelectMode(std::int32_t _modeIndex);
    void CustomButtonOff();
    void UnlockAllLevels();
    void UnLockAllCars();
    void ButtonClip();
    void ButtonClip(rw::AudioClip* clip);
    void ExitButton();
    void ButtonNO();
    void QuitGame();
    void playstat();
    void Backstat();
    void Backstat1();
    void moreapps();
    void rateus();

    void on_create() override;
    void on_update() override;
    static void reflect(rw::Reflect<PL_MainMenuHandler>& r);

private:
    void hide_cars();
};
