#pragma once
// Sets up free drive: spawns the chosen car and the enemies of slots 0 through the stored count. No
// level index, countdown, counter, success or failure of its own: a kill counts for nothing, and a car
// destroyed by ramming or a blast comes back at the start point.

#include <cstdint>
#include <vector>

#include "game/level_host.h"
#include "platform/engine.h"

class Free_Mode_GameManager : public game::LevelHost {
public:
    /// Enemy spawn points by enemy slot.
    std::vector<rw::Ref<rw::SceneObject>> Enemy_Spawn;
    /// Player start points; only the first is used.
    std::vector<rw::Ref<rw::SceneObject>> Player_Spawn;
    /// Drivable car templates in catalog order.
    std::vector<rw::Ref<rw::Template>> Player_Vehicles;
    /// Enemy templates by enemy slot, parallel to Enemy_Spawn.
    std::vector<rw::Ref<rw::Template>> Enemy_Vehicles;
    /// Authored; not used.
    std::int32_t Level_index = 0;
    /// The chosen car's catalog index.
    std::int32_t Selected_Vehicles = 0;
    /// The highest enemy slot to spawn.
    std::int32_t Selected_Enemy_vehicles = 0;

    /// Reads the store, spawns the car, then the enemies: all before any component starts.
    void on_create() override;
    /// Spawns slots 0 through Selected_Enemy_vehicles, as far as the scene has slots.
    void GamePlay();

    /// Free drive keeps no count: nothing happens.
    void Enemy_Count() override {}
    /// The player's car was destroyed: a new copy of it starts from the first start point, unless one
    /// is already driving (two reports of the same crash).
    void OnFail() override;

    static void reflect(rw::Reflect<Free_Mode_GameManager>& r);

private:
    void spawn_player();
};
