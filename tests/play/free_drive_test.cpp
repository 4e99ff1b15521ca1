// Free drive: the chosen car at the first start point and the enemies of slots 0 through the stored count,
// as far as the scene has slots; a destroyed car comes back at the start point.

#include <gtest/gtest.h>

#include <optional>

#include "game/level_host.h"
#include "level_fixture.h"
#include "play/free_mode_game_manager.h"

namespace play::test {
namespace {

struct SlotCount {
    // Empty means the key is left out of the store, which is a different case from a stored 0.
    std::optional<int> stored;
    std::size_t enemies;
};

class FreeDriveScene : public PlayTest {
protected:
    // Ten enemy slots, two start points, two cars.
    void load_free_drive() {
        // Has to come first: it writes the build list, the car and enemy templates and an empty
        // FreeModeScene, which the write further down replaces with the real one.
        write_level(content);
        json enemy_spawn = json::array(), enemies = json::array();
        for (int i = 0; i < 10; ++i) {
            enemy_spawn.push_back("/Spawns/E" + std::to_string(i));
            enemies.push_back("asset:templates/Enemy.json");
        }
        // The start points are P3 and P5 rather than P0, so a car found at x = 30 can only have
        // used the first entry of the list, not the origin or a slot number.
        json manager = {{"$type", "Free_Mode_GameManager"},
                        {"Enemy_Spawn", enemy_spawn},
                        {"Player_Spawn", {"/Spawns/P3", "/Spawns/P5"}},
                        {"Player_Vehicles", {"asset:templates/Car0.json", "asset:templates/Car1.json"}},
                        {"Enemy_Vehicles", enemies}};
        json spawns = {{"name", "Spawns"}, {"children", json::array()}};
        for (int i = 0; i < 10; ++i) {
            spawns["children"].push_back({{"name", "P" + std::to_string(i)}, {"position", {10 * i, 0, 0}}});
            spawns["children"].push_back({{"name", "E" + std::to_string(i)}, {"position", {10 * i, 0, 50}}});
        }
        content.write(
            "scenes/FreeModeScene.json",
            json{{"kind", "scene"}, {"objects", {spawns, {{"name", "Free"}, {"components", {manager}}}}}}
                .dump());
        start(content.root());
        ASSERT_TRUE(world->load_scene_now("FreeModeScene"));
    }
};

class FreeDrive : public FreeDriveScene, public ::testing::WithParamInterface<SlotCount> {};

TEST_P(FreeDrive, SpawnsSlotsZeroThroughTheStoredCountCappedAtTheLastSlot) {
    // Stored before the scene loads, since the spawning reads it then.
    if (GetParam().stored) store.set_int(keys::Seleced_Vehicle_cars, *GetParam().stored);
    load_free_drive();
    std::vector<int> expected;
    for (std::size_t slot = 0; slot < GetParam().enemies; ++slot) expected.push_back(static_cast<int>(slot));
    EXPECT_EQ(enemy_slots(), expected);
}

// The stored number is the last slot, not a count: 3 fills slots 0 to 3, which is four enemies.
// Negative numbers fill none, and 9 and above fill all ten. The largest int is here because adding
// one to it would overflow.
INSTANTIATE_TEST_SUITE_P(Counts, FreeDrive,
                         ::testing::Values(SlotCount{std::nullopt, 1}, SlotCount{0, 1}, SlotCount{3, 4},
                                           SlotCount{-1, 0}, SlotCount{-7, 0}, SlotCount{8, 9},
                                           SlotCount{9, 10}, SlotCount{10, 10}, SlotCount{2147483647, 10}));

TEST_F(FreeDriveScene, DrivesTheStoredCarFromTheFirstStartPoint) {
    struct Case {
        std::optional<int> car;
        const char* spawned;
    };
    // The case without a stored car must run first, because the store outlives each world and a
    // later case would leave its index behind. Index 5 has no entry among the two cars and falls
    // back to Car0.
    for (const Case& c :
         {Case{std::nullopt, "Car0(Clone)"}, Case{1, "Car1(Clone)"}, Case{5, "Car0(Clone)"}}) {
        if (c.car) store.set_int(keys::SelectedPlayerCarIndex, *c.car);
        load_free_drive();
        rw::SceneObject* car = rw::find_with_tag("Player");
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->name(), c.spawned);
        EXPECT_EQ(car->transform().position(), object("/Spawns/P3").transform().position());
        EXPECT_EQ(rw::find_all_with_tag("Player").size(), 1u);
    }
}

// Free drive has no outcome: the report of the player's destruction brings the car back, once however
// many reports the crash made.
TEST_F(FreeDriveScene, ADestroyedCarComesBackOnceAtTheFirstStartPoint) {
    // Car 1 is chosen so that a return as the fallback Car0 would be noticed.
    store.set_int(keys::SelectedPlayerCarIndex, 1);
    load_free_drive();
    frames(1);
    ASSERT_TRUE(game::LevelHost::instance);
    game::LevelHost& free_drive = *game::LevelHost::instance;
    free_drive.OnFail();
    EXPECT_EQ(rw::find_all_with_tag("Player").size(), 1u) << "a car still driving is not doubled";

    // The frame after the destruction lets the old car leave the scene, so the reports below
    // arrive with no player car in it.
    rw::destroy(*rw::find_with_tag("Player"));
    frames(1);
    // Three reports land within one frame, two of failure and one of an enemy's destruction, and
    // together they may bring back just one car.
    free_drive.OnFail();
    free_drive.OnFail();
    free_drive.Enemy_Count();
    frames(1);
    ASSERT_EQ(rw::find_all_with_tag("Player").size(), 1u);
    rw::SceneObject& car = *rw::find_with_tag("Player");
    EXPECT_EQ(car.name(), "Car1(Clone)");
    EXPECT_EQ(car.transform().position(), object("/Spawns/P3").transform().position());
    EXPECT_FALSE(free_drive.fail);
}

}  // namespace
}  // namespace play::test
