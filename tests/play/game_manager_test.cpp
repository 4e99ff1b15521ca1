// The level controller: spawning from the store and the level table, destruction reports and pay, the
// end states and transitions, and the calls into the combat components and the advertising facade.

#include <gtest/gtest.h>

#include <limits>

#include "combat/bomb_detection1.h"
#include "combat/double_power_hit.h"
#include "combat/ra_cast_in.h"
#include "combat/rocket_fire.h"
#include "combat/target_locator.h"
#include "level_fixture.h"
#include "platform/ads.h"
#include "play/image_handler.h"
#include "play/ui_manager.h"
#include "runtime/core/scheduler.h"
#include "tests/support/group_recording_store.h"

namespace play::test {
namespace {

using rw::runtime::LogLevel;

class GameManagerTest : public PlayTest {};

TEST_F(GameManagerTest, FreshInstallWinsLevelZeroWithOneDestruction) {
    write_level(content);
    GameManager& level = play_level();
    // The HUD labels and the spawned objects are checked after one frame has run.
    frames(1);
    EXPECT_EQ(level.Level_Index, 0);
    EXPECT_EQ(level.Selected_Vehicles, 0);
    ASSERT_TRUE(level.Player_Vehicle);
    EXPECT_EQ(level.Player_Vehicle->name(), "Car0(Clone)");
    EXPECT_EQ(level.Player_Vehicle->transform().position(), object("/Spawns/P0").transform().position());
    // Level 0 needs one destruction and has one enemy, at slot 0, so the single report below is
    // enough to win.
    EXPECT_EQ(enemy_slots(), std::vector<int>{0});
    EXPECT_EQ(label("/HUD/Enemies"), " 1");
    EXPECT_EQ(label("/HUD/Currency"), " 0");

    level.Enemy_Count();
    EXPECT_TRUE(level.success);
    EXPECT_TRUE(shown("/HUD/CompletePanel"));
    EXPECT_FALSE(shown("/HUD/MiniMap"));
    EXPECT_EQ(world->time_scale(), 0.0f);
    // A report pays 150 and a win pays 150 more, so the one report that wins level 0 brings 300.
    EXPECT_EQ(stored(keys::Currency), 300);
    EXPECT_EQ(stored(keys::UnlockedLevels), 1);
    EXPECT_EQ(sent("level_completed_Success_0"), 1);
}

// Killed between the pay and the unlock, a save would keep one without the other.
TEST_F(GameManagerTest, TheWinningReportReachesTheSaveAsOneGroup) {
    write_level(content);
    // The recorder wraps the fixture's own store, so stored() still sees what was written through
    // it. The world is started by hand here because play_level() has no way to pass in another
    // store.
    rw::test::GroupRecordingStore saved(store);
    rw::runtime::WorldOptions options;
    options.content_root = content.root();
    options.store = &saved;
    start(std::move(options));
    ASSERT_TRUE(world->load_scene_now("GamePlay")) << capture->last();
    frames(1);
    // Drops whatever was written while the level started, leaving only the groups made by the
    // report.
    saved.units.clear();
    GameManager::instance->Enemy_Count();
    // The outer list holds groups and the inner one the keys in the order written. Currency
    // appears twice, once for the destruction and once for the win, and the unlock comes last in
    // the same group.
    EXPECT_EQ(saved.units,
              (std::vector<std::vector<std::string>>{{"Currency", "Currency", "UnlockedLevels"}}));
    EXPECT_EQ(stored(keys::Currency), 300);
    EXPECT_EQ(stored(keys::UnlockedLevels), 1);
}

TEST_F(GameManagerTest, PayAtTheLargestBalanceStaysThereInsteadOfWrappingNegative) {
    write_level(content);
    // Leaves room for 100 while the winning report pays 300, so the first 150 already passes the
    // limit and the second starts from it. The unlock counter starts at its limit for the same
    // reason.
    store.set_int(keys::Currency, std::numeric_limits<std::int32_t>::max() - 100);
    store.set_int(keys::UnlockedLevels, std::numeric_limits<std::int32_t>::max());
    GameManager& level = play_level();
    frames(1);
    level.Enemy_Count();
    EXPECT_EQ(stored(keys::Currency), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(stored(keys::UnlockedLevels), std::numeric_limits<std::int32_t>::max());
}

// Each step plays one level to its win in a fresh scene, on the store the steps before left.
TEST_F(GameManagerTest, EveryWinAddsOneToTheUnlockCounterWhateverLevelWasWon) {
    write_level(content);
    struct Win {
        int level;
        int unlocked_after;
    };
    // With no counter stored, a win at level 4 leaves 5. After that the level number has no
    // influence: winning level 4 again gives 6, level 0 gives 7, and level 9 gives 8 rather than
    // 10.
    for (const Win& win : {Win{4, 5}, Win{4, 6}, Win{0, 7}, Win{9, 8}}) {
        SCOPED_TRACE("level " + std::to_string(win.level));
        store.set_int(keys::SelectedLevelIndex, win.level);
        // Each round needs a new reference, because play_level() starts another world and the
        // controller of the round before goes with the old one.
        GameManager& level = play_level();
        frames(1);
        // Total keeps the number the level began with while Count goes down, so it can serve as
        // the loop's bound. Level 4 takes five reports.
        for (int report = 0; report < level.Total; ++report) level.Enemy_Count();
        EXPECT_TRUE(level.success);
        EXPECT_EQ(stored(keys::UnlockedLevels), win.unlocked_after);
    }
}

TEST_F(GameManagerTest, EachReportPaysAndCountsDownAndReportsAfterTheWinRepeatTheWin) {
    write_level(content);
    store.set_int(keys::SelectedLevelIndex, 2);  // three destructions
    GameManager& level = play_level();
    frames(1);
    std::vector<std::string> labels;
    for (int report = 0; report < 2; ++report) {
        level.Enemy_Count();
        frames(1);
        labels.push_back(label("/HUD/Enemies") + "|" + label("/HUD/Currency"));
    }
    // Two of the three destructions leave one enemy to go and have paid 2 x 150. The leading
    // spaces are part of the label text.
    EXPECT_EQ(labels, (std::vector<std::string>{" 2| 150", " 1| 300"}));
    EXPECT_FALSE(level.success);
    EXPECT_FALSE(store.has_key(keys::UnlockedLevels));

    level.Enemy_Count();
    // The third report pays 150 for the destruction and 150 for the win, taking 300 to 600.
    EXPECT_EQ(stored(keys::Currency), 600);
    EXPECT_EQ(stored(keys::UnlockedLevels), 3);
    // A report after the win takes Count from 0 to -1 and goes through the win again, with another
    // 300, another unlock and a second event. Callers that report twice are therefore paid twice.
    level.Enemy_Count();
    EXPECT_EQ(stored(keys::Currency), 900);
    EXPECT_EQ(stored(keys::UnlockedLevels), 4);
    EXPECT_EQ(level.Count, -1);
    EXPECT_EQ(sent("level_completed_Success_2"), 2);
}

// Without typewriter or countdown the only pending calls are the level's Controls calls.
struct SpawnCase {
    int level;
    std::vector<int> slots;
    // How many delayed calls the level should have waiting after its first frame.
    std::size_t controls_calls;
};

class LevelSpawnTable : public PlayTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(LevelSpawnTable, SpawnsTheLevelsSlotsAndSchedulesItsControls) {
    LevelOptions options;
    // Both the typewriter and the countdown would add scheduled calls of their own and spoil the
    // exact count.
    options.typewriter = false;
    options.countdown = false;
    write_level(content, options);
    store.set_int(keys::SelectedLevelIndex, GetParam().level);
    play_level();
    frames(1);
    EXPECT_EQ(enemy_slots(), GetParam().slots);
    EXPECT_EQ(world->scheduler().pending(), GetParam().controls_calls);
}

// Slots are not simply counted up from 0: from level 6 on the first ones are skipped, so level 9
// uses 6 to 9. The number of slots equals the level's entry in LevelOptions::totals. Level 8
// schedules its call five times. Indices 10 and -1 lie outside the table, so they spawn nothing
// and schedule nothing.
INSTANTIATE_TEST_SUITE_P(Levels, LevelSpawnTable,
                         ::testing::Values(SpawnCase{0, {0}, 1}, SpawnCase{1, {0, 1}, 1},
                                           SpawnCase{2, {0, 1, 2}, 1}, SpawnCase{3, {0, 1, 2, 3}, 1},
                                           SpawnCase{4, {0, 1, 2, 3, 4}, 1}, SpawnCase{5, {0, 1, 2, 3}, 1},
                                           SpawnCase{6, {3, 4, 5, 6}, 1}, SpawnCase{7, {3, 4, 5, 6, 7}, 1},
                                           SpawnCase{8, {4, 5, 6, 7, 8}, 5}, SpawnCase{9, {6, 7, 8, 9}, 1},
                                           SpawnCase{10, {}, 0}, SpawnCase{-1, {}, 0}));

TEST_F(GameManagerTest, LevelEightsFiveControlsCallsShowTheControlsOnceAfterFiveSeconds) {
    write_level(content);
    store.set_int(keys::SelectedLevelIndex, 8);
    play_level();
    frames(1);
    // The scene file leaves the controls active, so it is the level's start that hides them.
    EXPECT_FALSE(shown("/HUD/Controls"));
    seconds(4.9);
    EXPECT_FALSE(shown("/HUD/Controls"));
    EXPECT_TRUE(GameManager::instance->is_invoking("Controls"));
    // Brings the clock to 5.1 seconds, just past the delay, where 4.9 was just short of it.
    seconds(0.2);
    EXPECT_TRUE(shown("/HUD/Controls"));
    // False only once none of the five calls is left, so they have all fired together.
    EXPECT_FALSE(GameManager::instance->is_invoking("Controls"));
}

TEST_F(GameManagerTest, PauseThreeSecondsInThenResumeShowsControlsAtOnceAndThePendingCallStillFires) {
    write_level(content);
    GameManager& level = play_level();
    frames(1);
    seconds(3.0);
    level.PauseGame();
    EXPECT_TRUE(level.pause);
    EXPECT_TRUE(shown("/HUD/PausePanel"));
    EXPECT_FALSE(shown("/HUD/MiniMap"));
    seconds(10.0);  // the delayed call waits in game time
    EXPECT_FALSE(shown("/HUD/Controls"));

    level.ResumeGame();
    EXPECT_FALSE(level.pause);
    EXPECT_EQ(world->time_scale(), 1.0f);
    EXPECT_FALSE(shown("/HUD/PausePanel"));
    // Only 3 game seconds have passed, so it is the resume and not the delayed call that shows the
    // controls.
    EXPECT_TRUE(shown("/HUD/Controls"));
    EXPECT_TRUE(shown("/HUD/MiniMap"));
    EXPECT_TRUE(level.is_invoking("Controls"));
    // Together with the 3 seconds before the pause this makes 5.1 seconds of game time, enough for
    // the pending call to fire. It finds the controls already visible and leaves them so.
    seconds(2.1);
    EXPECT_FALSE(level.is_invoking("Controls"));
    EXPECT_TRUE(shown("/HUD/Controls"));
    EXPECT_EQ(sent("level_started_PauseGame_0"), 1);
    EXPECT_EQ(sent("level_started_ResumeGame_0"), 1);
}

// Resume and restart bring the lock-on overlay back; resume also shows the pause banner (placement 7).
TEST_F(GameManagerTest, ResumeAndRestartShowTheOverlayAgainAndResumeShowsThePauseBanner) {
    LevelOptions options;
    options.extra_objects.push_back(
        {{"name", "Overlay"}, {"components", json::array({{{"$type", "TargetLocator"}}})}});
    options.extra_objects.push_back(
        {{"name", "Ads"}, {"components", json::array({{{"$type", "ZarvelAds"}}})}});
    write_level(content, options);
    // Two placements are configured so that the banner check can tell the right one from the
    // other. Choosing placement 3 would give level_banner.
    content.write(
        "ads.json",
        json{{"kind", "ads"},
             {"banners",
              {{{"placement", 3}, {"unit", "level_banner"}}, {{"placement", 7}, {"unit", "pause_banner"}}}},
             {"rating_link", "https://store.example.com/rate"},
             {"more_apps_link", "https://store.example.com/more"}}
            .dump());
    GameManager& level = play_level();
    frames(1);
    rw::ZarvelAds* ads = rw::ZarvelAds::Instance();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->banner(), "");

    level.PauseGame();
    level.ResumeGame();
    EXPECT_TRUE(TargetLocator::instance->ShowHUD);
    EXPECT_EQ(ads->SceneIndex, 7);
    EXPECT_EQ(ads->banner(), "pause_banner");

    level.OnFail();
    // The failure has to hide the overlay first, or the check after the restart would pass on the
    // value left by the resume.
    ASSERT_FALSE(TargetLocator::instance->ShowHUD);
    level.RestrtGame();
    EXPECT_TRUE(TargetLocator::instance->ShowHUD);
    // No frame has run since the restart, so these are still the old scene's objects, and it is
    // the restart call itself that shows them again.
    EXPECT_TRUE(shown("/HUD/MiniMap"));
    EXPECT_TRUE(shown("/HUD/Controls"));
}

// The end and pause states from Playing, with a lock-on overlay in the scene.
struct EndState {
    // The name under which the operation is registered, also used to name the test case.
    const char* op;
    const char* panel;
    // The flags expected after the operation, with show_hud being the overlay's ShowHUD.
    bool fail, success, pause, show_hud;
    const char* event;
};

class EndStates : public PlayTest, public ::testing::WithParamInterface<EndState> {};

TEST_P(EndStates, SetTheirFlagsPanelAndOverlayAndStopTime) {
    LevelOptions options;
    options.extra_objects.push_back(
        {{"name", "Overlay"}, {"components", json::array({{{"$type", "TargetLocator"}}})}});
    write_level(content, options);
    store.set_int(keys::SelectedLevelIndex, 6);
    GameManager& level = play_level();
    frames(1);
    // Runs past the five-second delay so that the controls are showing. Otherwise finding them
    // hidden at the end would prove nothing.
    seconds(6.0);
    ASSERT_TRUE(TargetLocator::instance);
    const EndState& state = GetParam();
    // Looking the method up by name lets one body test all four, and also checks that each is
    // registered as an operation.
    const rw::OperationInfo* op = rw::class_info_of<GameManager>().find_operation(state.op);
    ASSERT_NE(op, nullptr);
    op->call(&level, {});
    EXPECT_TRUE(shown(state.panel));
    EXPECT_EQ(level.fail, state.fail);
    EXPECT_EQ(level.success, state.success);
    EXPECT_EQ(level.pause, state.pause);
    EXPECT_EQ(TargetLocator::instance->ShowHUD, state.show_hud);
    EXPECT_EQ(world->time_scale(), 0.0f);
    EXPECT_FALSE(shown("/HUD/MiniMap"));
    EXPECT_FALSE(shown("/HUD/Controls"));
    EXPECT_EQ(sent(state.event), 1);
}

// Running out of time shares the fail panel but leaves the fail flag false and the overlay up.
// Only failing and pausing hide the overlay. Success and running out of time stop the game with it
// still showing.
INSTANTIATE_TEST_SUITE_P(
    States, EndStates,
    ::testing::Values(
        EndState{"OnSuccess", "/HUD/CompletePanel", false, true, false, true, "level_completed_Success_6"},
        EndState{"OnFail", "/HUD/FailPanel", true, false, false, false, "level_failed_Fail_6"},
        EndState{"OnTimesUp", "/HUD/FailPanel", false, false, false, true, "level_failed_TimesUp_6"},
        EndState{"PauseGame", "/HUD/PausePanel", false, false, true, false, "level_started_PauseGame_6"}),
    [](const ::testing::TestParamInfo<EndState>& state) { return std::string(state.param.op); });

// The next-level buttons of both handler sets store index + 1 only from a level index 0-9.
struct NextCase {
    // Picks which of the two button handlers is pressed, UiManager's or the level controller's
    // own.
    bool ui_manager;
    int stored_before;
    int stored_after;
};

class NextLevelButtons : public PlayTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextLevelButtons, StoreTheNextIndexAndReloadTheLevelScene) {
    LevelOptions options;
    options.extra_objects.push_back(
        {{"name", "Buttons"}, {"components", json::array({{{"$type", "UiManager"}}})}});
    write_level(content, options);
    store.set_int(keys::SelectedLevelIndex, GetParam().stored_before);
    GameManager& level = play_level();
    frames(1);
    // Pausing sets the time scale to 0, so finding 1 later shows that the button restored normal
    // speed.
    level.PauseGame();
    if (GetParam().ui_manager)
        UiManager::instance->NextLevelButton();
    else
        level.NextLevel();
    EXPECT_EQ(stored(keys::SelectedLevelIndex), GetParam().stored_after);
    EXPECT_EQ(world->time_scale(), 1.0f);
    // The new index is stored at once, but the scene is replaced during the next frame. From here
    // on the level must be reached through GameManager::instance, because the reference above
    // belongs to the old scene.
    frames(1);
    EXPECT_EQ(world->active_scene_name(), "GamePlay");
    EXPECT_NE(GameManager::instance.get(), nullptr);
    EXPECT_EQ(GameManager::instance->Level_Index, GetParam().stored_after);
    // Only the level controller's button sends this event, and it carries the index after the
    // change: leaving level 3 reports NextLevel_4.
    EXPECT_EQ(sent("level_started_NextLevel_" + std::to_string(GetParam().stored_after)),
              GetParam().ui_manager ? 0 : 1);
}

// 9 still steps to 10, although the level table ends at 9, and 10 then stays put. Indices outside
// 0 to 9, such as -1 and 12, are stored back unchanged, so the reload uses the same index again.
INSTANTIATE_TEST_SUITE_P(Indices, NextLevelButtons,
                         ::testing::Values(NextCase{false, 3, 4}, NextCase{false, 9, 10},
                                           NextCase{false, 10, 10}, NextCase{false, -1, -1},
                                           NextCase{false, 12, 12}, NextCase{true, 3, 4},
                                           NextCase{true, 9, 10}, NextCase{true, -1, -1},
                                           NextCase{true, 12, 12}));

TEST_F(GameManagerTest, RestartReloadsTheLevelAtNormalSpeedAndMainMenuLoadsTheMenuScene) {
    write_level(content);
    store.set_int(keys::SelectedLevelIndex, 5);
    GameManager& level = play_level();
    frames(1);
    level.OnFail();
    level.RestrtGame();
    EXPECT_EQ(world->time_scale(), 1.0f);
    frames(1);
    ASSERT_TRUE(GameManager::instance);
    // Read from the new controller, whose flag starts clear. The old one failed before the
    // restart.
    EXPECT_FALSE(GameManager::instance->fail);
    EXPECT_EQ(GameManager::instance->Level_Index, 5);
    EXPECT_EQ(sent("level_started_RestrtGame_5"), 1);

    // Pausing first stops time, which makes it visible that going to the menu does not start it
    // again.
    GameManager::instance->PauseGame();
    GameManager::instance->MainMenuPannel();
    frames(1);
    EXPECT_EQ(world->active_scene_name(), "MainMenu_PL");
    EXPECT_EQ(world->time_scale(), 0.0f);  // the menu restores it itself
    EXPECT_EQ(sent("level_started_MainMenu_5"), 1);
}

TEST_F(GameManagerTest, StartHandsTheHudBarsToThePlayerCarsPowerUps) {
    write_level(content);
    GameManager& level = play_level();
    frames(1);
    auto* powers = level.Player_Vehicle->get_component<DoublePowerHit>();
    ASSERT_NE(powers, nullptr);
    ImageHandler* hud = ImageHandler::instance();
    ASSERT_NE(hud, nullptr);
    // The four names do not pair up: power and shieldBar are the fill images, while powerBar and
    // shield are the objects around them. Swapping a pair would hand over the wrong kind of
    // reference.
    EXPECT_EQ(powers->power.get(), object("/HUD/PowerBar/Fill").get_component<rw::Image>());
    EXPECT_EQ(powers->powerBar.get(), &object("/HUD/PowerBar"));
    EXPECT_EQ(powers->shield.get(), &object("/HUD/ShieldBar"));
    EXPECT_EQ(powers->shieldBar.get(), object("/HUD/ShieldBar/Fill").get_component<rw::Image>());
}

TEST_F(GameManagerTest, StoredIndicesWithoutAnEntryFallBackToTheFirstLevelAndCarButNeverWin) {
    write_level(content);
    store.set_int(keys::SelectedLevelIndex, 10);
    store.set_int(keys::SelectedPlayerCarIndex, 7);
    GameManager& level = play_level();
    frames(1);
    EXPECT_EQ(level.Player_Vehicle->name(), "Car0(Clone)");
    EXPECT_EQ(level.Player_Vehicle->transform().position(), object("/Spawns/P0").transform().position());
    // Taken from level 0's entry, so the one report below brings the count to zero, yet the index
    // of 10 keeps it from being a win.
    EXPECT_EQ(level.Total, 1);
    EXPECT_TRUE(enemy_slots().empty());
    level.Enemy_Count();
    EXPECT_FALSE(level.success);
    // Only the 150 for the destruction is paid. A win would have made it 300.
    EXPECT_EQ(stored(keys::Currency), 150);
    EXPECT_FALSE(store.has_key(keys::UnlockedLevels));
}

TEST_F(GameManagerTest, FireWithoutTheCombatComponentsDoesNothing) {
    write_level(content);
    GameManager& level = play_level();
    frames(1);
    // Forgets the messages from loading, so the loop judges only what firing and failing log
    // without weapons or an overlay in the scene.
    capture->clear();
    level.Fire1();
    level.OnFail();
    for (const auto& line : capture->lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(GameManagerTest, FireLaunchesThroughTheLauncherAndLocksTheFireButton) {
    LevelOptions options;
    // The button's click goes to the level controller's Fire1, and BombDetection1 refers to that
    // same button, so one click covers the whole path from the button through the launcher and
    // back to the lock.
    options.extra_objects.push_back(
        {{"name", "Weapons"},
         {"components",
          json::array({{{"$type", "RaCastIn"}, {"ForTrigger", true}},
                       {{"$type", "RocketFire"}, {"cast", "/Weapons"}, {"muzzlePoint", "/Weapons"}},
                       {{"$type", "BombDetection1"}, {"firebutton", "/Weapons/Fire"}}})},
         {"children", json::array({button("Fire", "/Manager:GameManager", "Fire1")})}});
    write_level(content, options);
    play_level();
    frames(1);
    ASSERT_TRUE(RocketFire::instance);
    ASSERT_TRUE(BombDetection1::inst);
    EXPECT_TRUE(object("/Weapons/Fire").get_component<rw::Button>()->click());
    EXPECT_TRUE(capture->contains("Timer.instance.Shoots"));
    EXPECT_TRUE(RocketFire::instance->fire);
    EXPECT_FLOAT_EQ(world->time_scale(), 0.07f);
    EXPECT_FALSE(object("/Weapons/Fire").get_component<rw::Button>()->interactable);
    // A locked button refuses the click and returns false, so a second rocket cannot be started
    // this way.
    EXPECT_FALSE(object("/Weapons/Fire").get_component<rw::Button>()->click());
    // Two real seconds give 0.14 seconds of game time, past the 0.08 after which normal speed
    // returns. That takes about 1.15 real seconds.
    seconds(2.0);  // 0.08 s of game time at 0.07 of normal speed
    EXPECT_EQ(world->time_scale(), 1.0f);
}

}  // namespace
}  // namespace play::test
