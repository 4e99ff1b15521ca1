// The shipped level and free-drive scenes: every level loads, spawns and can be won; the HUD's buttons
// reach their handlers; free drive populates from the store; a fresh install reads the key table's
// defaults.

#include <gtest/gtest.h>

#include "game/sounds_manager.h"
#include "level_fixture.h"
#include "menu/settings.h"
#include "ocean/ocean.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "play/drivers.h"
#include "play/time_controller.h"

namespace play::test {
namespace {

using rw::runtime::LogLevel;

// Plays the real content from RAMWAVE_CONTENT_DIR, so a broken scene, path or button binding shows
// up here. A test first writes the store keys it depends on, then loads GamePlay or FreeModeScene
// and runs a frame so that the cars exist. From there it plays by clicking the HUD's own buttons,
// reporting destroyed enemies or letting time pass, and checks panels, stored values, sent events
// and logged errors. The ShippedLevel tests repeat this for each of the ten level indexes. A click
// that changes the scene needs a frame before the new scene's objects are looked up.
class ShippedContent : public PlayTest {
protected:
    void load(std::string_view scene) {
        start(RAMWAVE_CONTENT_DIR);
        ASSERT_TRUE(world->load_scene_now(scene)) << capture->last();
    }
    void click(std::string_view path) {
        auto* button = object(path).get_component<rw::Button>();
        ASSERT_NE(button, nullptr) << path;
        // click() returning false fails the test, so a button that exists but does not react is
        // caught here too.
        ASSERT_TRUE(button->click()) << path << " did not react";
    }
    /// Every car, where it was just spawned, stands over the arena's ground, and the ground is above the
    /// water there.
    void expect_ground_under_every_car() const {
        const auto* water = rw::find_first<Tidewright::Ocean>();
        ASSERT_NE(water, nullptr);
        std::vector<rw::SceneObject*> cars = rw::find_all_with_tag("EnemyCollider");
        // The enemy tag does not cover the player's car, so it is added by hand; a missing player
        // arrives as null and is stopped by the first assertion in the loop.
        cars.push_back(rw::find_with_tag("Player"));
        for (const rw::SceneObject* car : cars) {
            ASSERT_NE(car, nullptr);
            const rw::Vec3 p = car->transform().position();
            // The ray starts 0.05 below the car's position and reaches 2 units down: for a car at
            // height 3.0 it covers 2.95 to 0.95. Ground further below counts as missing.
            const auto hit = rw::physics::raycast(p - rw::Vec3{0.0f, 0.05f, 0.0f}, {0.0f, -1.0f, 0.0f}, 2.0f);
            ASSERT_TRUE(hit.has_value()) << car->name() << " at " << p.x << ", " << p.z;
            // The body that was hit must not be a vehicle, or a car could pass as its own ground
            // or as another's.
            EXPECT_EQ(hit->body_object->get_component<rw::VehicleController>(), nullptr) << car->name();
            // The ground has to be more than half a unit above the water height at that very spot,
            // not above one fixed level.
            EXPECT_GT(hit->point.y, water->GetHeightAt(p) + 0.5f) << car->name();
        }
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> lines;
        // Only lines at error level are collected, so warnings do not fail a level.
        for (const auto& line : capture->lines())
            if (line.level == LogLevel::Error) lines.push_back(line.text);
        return lines;
    }
};

// Expected number of enemy cars by level index, level 0 first. It has to be changed together with
// the level scenes and needs one entry for each index the suite runs.
constexpr int k_spawned[10] = {1, 2, 3, 4, 5, 4, 4, 5, 5, 4};

class ShippedLevel : public ShippedContent, public ::testing::WithParamInterface<int> {};

TEST_P(ShippedLevel, SpawnsItsEnemiesShowsItsMessageAndIsWonByDestroyingThem) {
    const int level_index = GetParam();
    store.set_int(keys::SelectedLevelIndex, level_index);
    load("GamePlay");
    frames(1);
    GameManager& level = *GameManager::instance;
    // No car index is stored, so the first car is spawned; the "(Clone)" suffix shows that it is
    // an instance made at run time and not an object placed in the scene.
    EXPECT_EQ(level.Player_Vehicle->name(), "Rustbucket(Clone)");
    EXPECT_NE(rw::find_with_tag("MainCamera"), nullptr);
    EXPECT_EQ(rw::find_all_with_tag("EnemyCollider").size(),
              static_cast<std::size_t>(k_spawned[level_index]));
    // With a total of zero the report loop below would not run at all, and the level could not be
    // won by it.
    EXPECT_GE(level.Total, 1);
    EXPECT_LE(level.Total, k_spawned[level_index])
        << "a level must not need more destructions than it spawns";
    EXPECT_GE(TimeController::instance->timeToCompleteLevel, 60.0f);
    // Exactly one of the ten level roots may be shown, namely the one with the stored index.
    for (int other = 0; other < 10; ++other)
        EXPECT_EQ(shown("/Levels/Level" + std::to_string(other)), other == level_index) << other;

    seconds(1.2);
    EXPECT_FALSE(label("/Canvas/Tutorial/Message").empty());
    seconds(5.0);
    EXPECT_TRUE(shown("/Canvas/HUD/Controls"));

    // Destructions are reported directly instead of by ramming cars. Total is read again on each
    // pass, so the loop relies on Enemy_Count leaving it unchanged: if it counted down from 4, the
    // loop would stop after two reports.
    for (int report = 0; report < level.Total; ++report) level.Enemy_Count();
    EXPECT_TRUE(shown("/Canvas/CompletePanel"));
    EXPECT_EQ(shown("/Canvas/CompletePanel/Next"), level_index != 9) << "the last level offers no next level";
    // The stored value is one more than the index just won: winning level 0 stores 1 and winning
    // level 9 stores 10.
    EXPECT_EQ(stored(keys::UnlockedLevels), level_index + 1);
    // The message is only built when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_P(ShippedLevel, EveryCarItSpawnsStartsOnGround) {
    store.set_int(keys::SelectedLevelIndex, GetParam());
    load("GamePlay");
    // Just one frame runs, so the cars are checked before they have had time to drive away from
    // where they spawned.
    frames(1);
    expect_ground_under_every_car();
}

// Range excludes its end, so the parameters are 0 to 9, all valid indexes into k_spawned.
INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::Range(0, 10));

TEST_F(ShippedContent, FreeDriveStartsEveryCarOnGround) {
    store.set_int(keys::Seleced_Vehicle_cars, 9);
    load("FreeModeScene");
    frames(1);
    // The stored number is one less than the number of enemies: 9 gives 10 cars here, and 3 gives
    // 4 in the free-drive test below.
    EXPECT_EQ(rw::find_all_with_tag("EnemyCollider").size(), 10u);
    expect_ground_under_every_car();
}

TEST_F(ShippedContent, FreshInstallReadsTheKeyTablesDefaults) {
    // Nothing is written to the store first, so the values checked below come from the defaults.
    load("GamePlay");
    frames(1);
    EXPECT_EQ(GameManager::instance->Level_Index, 0);
    EXPECT_EQ(GameManager::instance->Selected_Vehicles, 0);
    EXPECT_EQ(label("/Canvas/HUD/Currency"), " 0");

    ASSERT_TRUE(world->load_scene_now("MainMenu"));
    Settings* settings = nullptr;  // on a panel that starts hidden
    world->walk(
        [&](rw::SceneObject& o) {
            // settings is overwritten at each object visited, so the walk has to end at the first
            // match; going on would set it back to null at the next object without the component.
            settings = o.get_component<Settings>();
            return settings == nullptr;
        },
        false);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->SoundsSlider->value(), 1.0f);
    EXPECT_EQ(settings->MusicSlider->value(), 1.0f);
    EXPECT_TRUE(settings->SteerSenstivityToggle->is_on());
    // Init is called here so that the volumes are compared as it leaves them.
    SoundsManager::Instance()->Init();
    EXPECT_EQ(SoundsManager::Instance()->SourceAudio_sounds->volume, 1.0f);
    EXPECT_EQ(SoundsManager::Instance()->SourceAudio_music->volume, 1.0f);
}

TEST_F(ShippedContent, HudButtonsReachTheLevelControllersHandlers) {
    store.set_int(keys::SelectedLevelIndex, 4);
    load("GamePlay");
    frames(1);
    click("/Canvas/HUD/Fire");
    click("/Canvas/HUD/Pause");
    EXPECT_TRUE(shown("/Canvas/PausePanel"));
    EXPECT_TRUE(GameManager::instance->pause);
    rw::AudioSource& effects = *SoundsManager::Instance()->SourceAudio_sounds;
    ASSERT_TRUE(effects.clip);
    EXPECT_EQ(effects.clip->name(), "Click");
    EXPECT_TRUE(effects.is_playing());
    click("/Canvas/PausePanel/Resume");
    EXPECT_FALSE(shown("/Canvas/PausePanel"));
    EXPECT_EQ(world->time_scale(), 1.0f);

    // Restart sits on the pause panel, so the game has to be paused again to reach it.
    click("/Canvas/HUD/Pause");
    click("/Canvas/PausePanel/Restart");
    frames(1);
    EXPECT_EQ(world->active_scene_name(), "GamePlay");
    // The reload brings a new GameManager, which must not inherit the paused state. This is why
    // the test reads instance again each time and keeps no reference across a load.
    EXPECT_FALSE(GameManager::instance->pause);

    for (int report = 0; report < GameManager::instance->Total; ++report)
        GameManager::instance->Enemy_Count();
    click("/Canvas/CompletePanel/Next");
    frames(1);
    EXPECT_EQ(stored(keys::SelectedLevelIndex), 5);
    EXPECT_EQ(GameManager::instance->Level_Index, 5);
    // The event names the level being entered, 5, and not level 4 that was just won.
    EXPECT_EQ(sent("level_started_NextLevel_5"), 1);

    GameManager::instance->OnFail();
    click("/Canvas/FailPanel/Home");
    frames(1);
    // Home leads from a level to MainMenu_PL, but from free drive to MainMenu.
    EXPECT_EQ(world->active_scene_name(), "MainMenu_PL");
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(ShippedContent, TimeUpOffersTenMoreSecondsOfPlay) {
    load("GamePlay");
    frames(1);
    // The enemies hold back: rammed until the time is up, a waiting player's car would win.
    for (EnemyDriver* enemy : rw::find_all<EnemyDriver>()) enemy->brake_distance = 1.0e5f;
    // The wait is taken from the loaded level's own limit, so changing that limit in the content
    // does not break the test.
    seconds(TimeController::instance->timeToCompleteLevel + 0.5);
    EXPECT_TRUE(shown("/Canvas/FailPanel"));
    EXPECT_TRUE(shown("/Canvas/FailPanel/TimeUp"));
    EXPECT_EQ(label("/Canvas/FailPanel/TimeUp/Message"), "Time's Up You Are Late ");
    EXPECT_EQ(sent("level_failed_Fail_0"), 1);

    click("/Canvas/FailPanel/TimeUp/ExtraTime");
    EXPECT_FALSE(shown("/Canvas/FailPanel"));
    EXPECT_EQ(world->time_scale(), 1.0f);
    seconds(5.0);
    // Extra time starts again from ten seconds, so 5 are left after 5 seconds. The 5.5 that follow
    // make 10.5 and pass the end.
    EXPECT_EQ(label("/Canvas/HUD/Timer"), "00:05");
    seconds(5.5);
    EXPECT_TRUE(shown("/Canvas/FailPanel/TimeUp"));
    // The second time-out is a full failure of its own, with its own event.
    EXPECT_EQ(sent("level_failed_Fail_0"), 2);
}

TEST_F(ShippedContent, CourseLevelsShowTheirHintUntilItIsDismissed) {
    store.set_int(keys::SelectedLevelIndex, 2);
    load("GamePlay");
    frames(1);
    EXPECT_TRUE(shown("/Canvas/HintPanel"));
    // Only the presence of a text is checked, so the hint can be reworded freely.
    EXPECT_FALSE(label("/Canvas/HintPanel/Text").empty());
    click("/Canvas/HintPanel/Ok");
    EXPECT_FALSE(shown("/Canvas/HintPanel"));
}

TEST_F(ShippedContent, CourseGatesPayAndTheFinishBanksForThePlayersCar) {
    store.set_int(keys::SelectedLevelIndex, 8);
    load("GamePlay");
    frames(1);
    rw::Transform& car = GameManager::instance->Player_Vehicle->transform();
    for (rw::SceneObject* gate : object("/Levels/Level8/Course").children()) {
        // The car is first put 5 units in front of the gate and then onto it, with time to
        // simulate after each move, so that it arrives from outside instead of jumping from one
        // gate straight into the next.
        car.set_position(gate->transform().position() + rw::Vec3{0.0f, 0.0f, 5.0f});
        seconds(0.1);
        car.set_position(gate->transform().position());
        seconds(0.1);
    }
    EXPECT_EQ(stored(keys::SessionCurrency), 300);
    // The store started empty, so the banked total equals the 300 earned in this session; banking
    // does not clear the session amount.
    EXPECT_EQ(stored(keys::Currency), 300);
}

TEST_F(ShippedContent, FreeDrivePopulatesFromTheStoreAndPausesAndGoesHomeWithItsOwnButtons) {
    store.set_int(keys::SelectedPlayerCarIndex, 3);
    store.set_int(keys::Seleced_Vehicle_cars, 3);
    load("FreeModeScene");
    frames(1);
    EXPECT_EQ(rw::find_all_with_tag("EnemyCollider").size(), 4u);
    ASSERT_NE(rw::find_with_tag("Player"), nullptr);
    EXPECT_EQ(rw::find_with_tag("Player")->name(), "Stormrider(Clone)");
    EXPECT_NE(rw::find_with_tag("MainCamera"), nullptr);
    click("/Canvas/HUD/Pause");
    EXPECT_TRUE(shown("/Canvas/PausePanel"));
    EXPECT_EQ(world->time_scale(), 0.0f);
    click("/Canvas/PausePanel/Resume");
    EXPECT_EQ(world->time_scale(), 1.0f);
    click("/Canvas/HUD/Pause");
    click("/Canvas/PausePanel/Home");
    rw::AudioSource& music = *SoundsManager::Instance()->SourceAudio_music;  // switched before the menu loads
    ASSERT_TRUE(music.clip);
    // rfind with position 0 can only match at the start, so this is a prefix test: any clip whose
    // name begins with MenuTheme passes.
    EXPECT_EQ(music.clip->name().rfind("MenuTheme", 0), 0u) << music.clip->name();
    frames(1);
    EXPECT_EQ(world->active_scene_name(), "MainMenu");
    EXPECT_TRUE(errors().empty()) << errors().front();
}

}  // namespace
}  // namespace play::test
