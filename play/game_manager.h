#pragma once
// The level controller of the level scene: spawns the chosen car and the level's enemies, counts the
// destruction reports down, pays currency, and owns the level's end states and transitions.

#include <cstdint>
#include <string>
#include <vector>

#include "game/level_host.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "play/support.h"

/// The level flags `fail`, `success` and `pause`, and the two reports, come from game::LevelHost.
class GameManager : public game::LevelHost {
public:
    /// The live controller; set on creation, read by the combat components and the countdown.
    static inline rw::Ref<GameManager> instance;

    /// Enemy spawn points by enemy slot (slots 0-9).
    std::vector<rw::Ref<rw::SceneObject>> Enemy_Spawn;
    /// Player start points by level index.
    std::vector<rw::Ref<rw::SceneObject>> Player_Spawn;
    /// Drivable car templates in catalog order.
    std::vector<rw::Ref<rw::Template>> Player_Vehicles;
    /// The spawned player car.
    rw::Ref<rw::SceneObject> Player_Vehicle;
    /// Enemy templates by enemy slot, parallel to Enemy_Spawn.
    std::vector<rw::Ref<rw::Template>> Enemy_Vehicles;
    rw::Ref<rw::SceneObject> PausePannel;
    rw::Ref<rw::SceneObject> CompletePannel;
    rw::Ref<rw::SceneObject> FailPannel;
    rw::Ref<rw::Text> Currency_Text;
    /// Per level index: how many destruction reports end the level.
    std::vector<std::int32_t> Total_Enemy;
    rw::Ref<rw::Text> Total_Enemies_Text;
    /// Remaining destructions, starting at Total.
    std::int32_t Count = 0;
    std::int32_t Total = 0;
    rw::Ref<rw::SceneObject> Mini_Map;
    /// The on-screen driving controls.
    rw::Ref<rw::SceneObject> Boat_controls;
    /// Per level index: the message typed out at level start.
    std::vector<std::string> Messages;
    /// The label carrying the typewriter.
    rw::Ref<rw::Text> Tutorial_Text;
    /// Level index and catalog index of the car, copied from the store on creation.
    std::int32_t Level_Index = 0;
    std::int32_t Selected_Vehicles = 0;

    void on_create() override;
    void on_start() override;
    void on_update() override;

    void GameStart();
    void setMyValues();
    void Controls();
    void Enemy_Count() override;
    void OnSuccess();
    void OnFail() override;
    void OnTimesUp();
    void PauseGame();
    void ResumeGame();
    void RestrtGame();
    void NextLevel();
    void MainMenuPannel();
    void Fire1();
    void ButtonClip();

    static void reflect(rw::Reflect<GameManager>& r);

private:
    void spawn_enemy(int slot);
    void hide_driving_hud();

    play::LabelText<std::int32_t> m_enemiesLabel;
    play::LabelText<std::int32_t> m_currencyLabel;
};
