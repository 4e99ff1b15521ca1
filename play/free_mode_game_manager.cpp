/*
 * Sets up free drive in one pass on creation: it registers itself as the level host, reads the
 * chosen car and enemy count from the store, then spawns the car and the enemies. Later control
 * comes in only through OnFail, which reuses the same car spawn, so the choice read at creation
 * holds for every respawn.
 */
#include "play/free_mode_game_manager.h"

#include <algorithm>

#include "game/keys.h"
#include "platform/store.h"
#include "play/support.h"

void Free_Mode_GameManager::on_create() {
    game::LevelHost::instance = this;
    Selected_Vehicles = rw::store().get_int(game::keys::SelectedPlayerCarIndex, 0);
    Selected_Enemy_vehicles = rw::store().get_int(game::keys::Seleced_Vehicle_cars, 0);
    spawn_player();
    GamePlay();
}

void Free_Mode_GameManager::spawn_player() {
    // A car index the catalog does not have drives the first car.
    const auto* car = play::entry_or_first(Player_Vehicles, Selected_Vehicles);
    // An empty catalog, an unset template or a missing first start point leaves the scene without
    // a player car.
    if (car != nullptr && *car && !Player_Spawn.empty() && Player_Spawn.front()) {
        const rw::Transform& pose = Player_Spawn.front()->transform();
        rw::spawn(**car, pose.position(), pose.rotation());
    }
}

void Free_Mode_GameManager::OnFail() {
    // The tag lookup stands in for a flag: while a tagged car is found, a repeated report spawns
    // nothing.
    if (rw::find_with_tag("Player") != nullptr) return;
    spawn_player();
}

void Free_Mode_GameManager::GamePlay() {
    // The garage stepper is unbounded: a count at or beyond the last slot spawns every slot once.
    const auto slots = static_cast<std::int64_t>(std::min(Enemy_Vehicles.size(), Enemy_Spawn.size()));
    // With 5 slots, a stored 2 spawns slots 0 to 2 and a stored 9 stops at slot 4. Signed 64-bit
    // arithmetic lets zero slots give -1, so the loop does not run; a negative count does the
    // same.
    const std::int64_t last = std::min<std::int64_t>(Selected_Enemy_vehicles, slots - 1);
    for (std::int64_t slot = 0; slot <= last; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        if (!Enemy_Vehicles[index] || !Enemy_Spawn[index]) continue;
        const rw::Transform& pose = Enemy_Spawn[index]->transform();
        rw::spawn(*Enemy_Vehicles[index], pose.position(), pose.rotation()).set_active(true);
    }
}

void Free_Mode_GameManager::reflect(rw::Reflect<Free_Mode_GameManager>& r) {
    r.base<game::LevelHost>();
    r.field("Enemy_Spawn", &Free_Mode_GameManager::Enemy_Spawn)
        .field("Player_Spawn", &Free_Mode_GameManager::Player_Spawn);
    r.field("Player_Vehicles", &Free_Mode_GameManager::Player_Vehicles);
    r.field("Enemy_Vehicles", &Free_Mode_GameManager::Enemy_Vehicles);
    r.field("Level_index", &Free_Mode_GameManager::Level_index);
    r.field("Selected_Vehicles", &Free_Mode_GameManager::Selected_Vehicles);
    r.field("Selected_Enemy_vehicles", &Free_Mode_GameManager::Selected_Enemy_vehicles);
    r.op("GamePlay", &Free_Mode_GameManager::GamePlay);
}
