// The main menu's garage, entry rules, panels and hand-over to the level and free-drive scenes.

#include <gtest/gtest.h>

#include "menu/player_cars.h"
#include "menu_fixture.h"
#include "platform/store.h"
#include "tests/support/group_recording_store.h"

namespace menu::test {
namespace {

using GarageTest = MenuTest;

// The catalog order is Free 0, Cheap 1, Dear 2. From 0, four steps up go 1, 2, 0, 1 and end on
// Cheap; from 1, three steps down go 0, 2, 1 and end there too.
TEST_F(GarageTest, BrowsingWrapsAroundBothWaysAndShowsOneCopyAtTheSpawnPoint) {
    struct Case {
        std::int32_t stored_index;
        std::vector<std::string> presses;  // "+" next, "-" previous
        std::string shown;                 // empty: no car on show
    };
    // A stored 7 is not clamped on entry: one step down gives 6, which has no car, and five give
    // 2, the Dear car. One step up passes the end and wraps to 0.
    const std::vector<Case> cases = {
        {2, {"+"}, "FreeShowcase(Clone)"},  // next on the last car shows car 0
        {0, {"-"}, "DearShowcase(Clone)"},  // previous on car 0 shows the last car
        {0, {"+", "+", "+", "+"}, "CheapShowcase(Clone)"},
        {1, {"-", "-", "-"}, "CheapShowcase(Clone)"},
        {7, {"-"}, ""},                                         // out of the catalog: nothing shown yet...
        {7, {"-", "-", "-", "-", "-"}, "DearShowcase(Clone)"},  // ...until the index is back in range
        {7, {"+"}, "FreeShowcase(Clone)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stored index " + std::to_string(c.stored_index) + ", presses " +
                     std::to_string(c.presses.size()));
        store.erase_all();
        // Stored before enter_menu, because the menu takes its starting index from the save.
        store.set_int("SelectedPlayerCarIndex", c.stored_index);
        PL_MainMenuHandler& menu = enter_menu();
        EXPECT_TRUE(shown_cars(menu).empty()) << "entry shows no car";
        for (const std::string& press : c.presses) {
            if (press == "+")
                menu.PositiveCarIndex();
            else
                menu.NegativeCarIndex();
        }
        const auto shown = shown_cars(menu);
        if (c.shown.empty()) {
            EXPECT_TRUE(shown.empty());
            // Skips the checks below, where carIndex would be 6 and createdCars has no such
            // element.
            continue;
        }
        ASSERT_EQ(shown, std::vector<std::string>{c.shown});
        const rw::Transform& car = menu.createdCars[static_cast<std::size_t>(menu.carIndex)]->transform();
        // The x of 4 and the turn of 90 degrees come from the "Spot" object in the fixture's
        // scene.
        EXPECT_NEAR(car.position().x, 4.0f, 1e-5f);
        EXPECT_NEAR(car.euler_angles().y, 90.0f, 1e-3f);
    }
}

// The key is the name of the spawned copy, "(Clone)" included, followed by "Owned". Renaming a
// showcase template therefore changes the key under which its car is saved.
TEST_F(GarageTest, AFreeCarIsOwnedTheFirstTimeItIsShownAndItsKeyIsWritten) {
    PL_MainMenuHandler& menu = enter_menu();
    EXPECT_FALSE(store.has_key("FreeShowcase(Clone)Owned")) << "entry alone records nothing";
    menu.SpawnCar();
    EXPECT_EQ(store.get_int("FreeShowcase(Clone)Owned", 0), 1);
    EXPECT_TRUE(PlayerCars::Instance()->cars[0].unlocked);
    EXPECT_TRUE(active("/Garage/Select"));
    EXPECT_FALSE(active("/Garage/Buy"));
    EXPECT_EQ(buy_label(), "");
}

TEST_F(GarageTest, ANotOwnedCarShowsTheTwoLineBuyLabel) {
    PL_MainMenuHandler& menu = enter_menu();
    // From index 0 a step down wraps to the last car, Dear, which costs 250.
    menu.NegativeCarIndex();
    EXPECT_EQ(buy_label(), "BUY FOR\n250");
    EXPECT_TRUE(active("/Garage/Buy"));
    EXPECT_FALSE(active("/Garage/Select"));
}

TEST_F(GarageTest, BuyingNeedsAtLeastThePrice) {
    struct Case {
        std::int32_t balance;
        bool bought;
        std::int32_t balance_after;
    };
    // The balances sit on the price, one below it and above it: 250 leaves 0, 249 is refused and
    // stays whole, and 400 leaves 150.
    for (const Case& c : {Case{250, true, 0}, Case{249, false, 249}, Case{400, true, 150}}) {
        SCOPED_TRACE("balance " + std::to_string(c.balance));
        store.erase_all();
        store.set_int("Currency", c.balance);
        PL_MainMenuHandler& menu = enter_menu();
        menu.NegativeCarIndex();  // Dear, 250
        menu.BuyCar();
        // The default of -1 tells a missing key from a balance that was spent down to 0.
        EXPECT_EQ(store.get_int("Currency", -1), c.balance_after);
        EXPECT_EQ(store.has_key("DearShowcase(Clone)Owned"), c.bought);
        EXPECT_EQ(active("/Garage/Select"), c.bought);
        EXPECT_EQ(buy_label(), c.bought ? "" : "BUY FOR\n250");
    }
}

// One player action that changes several keys reaches the save whole: killed between the writes of a
// purchase, a save would keep the money spent without the car.
TEST_F(GarageTest, EachActionOfSeveralKeysReachesTheSaveAsOneGroup) {
    using Units = std::vector<std::vector<std::string>>;
    // The action is a plain function pointer, so the lambdas in the table cannot capture. In
    // units, each inner list holds the keys of one group in the order they were written.
    struct Case {
        const char* name;
        void (*act)(PL_MainMenuHandler&);
        Units units;
    };
    const Case cases[] = {
        {"buying a car",
         [](PL_MainMenuHandler& menu) {
             menu.NegativeCarIndex();  // Dear, 250
             menu.BuyCar();
         },
         {{"Currency", "DearShowcase(Clone)Owned"}}},
        {"unlocking every car",
         [](PL_MainMenuHandler& menu) { menu.UnLockAllCars(); },
         {{"FreeShowcase(Clone)Owned", "CheapShowcase(Clone)Owned", "DearShowcase(Clone)Owned"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.erase_all();
        // Goes straight to the underlying store, before the recorder wraps it, so this write is
        // not among the recorded units.
        store.set_int("Currency", 400);
        rw::test::GroupRecordingStore saved(store);
        PL_MainMenuHandler& menu = enter_menu(saved);
        // Drops whatever entering the menu recorded, leaving only the groups of the action itself.
        saved.units.clear();
        c.act(menu);
        // Compares the whole list, so a purchase split into two groups, an extra write or another
        // key order fails.
        EXPECT_EQ(saved.units, c.units);
    }
}

TEST_F(GarageTest, UnlockAllCarsOwnsEveryCarFromTheNextDisplayAndHidesItsButtonOnTheNextEntry) {
    PL_MainMenuHandler& menu = enter_menu();
    EXPECT_TRUE(active("/UnlockCars"));
    // Writes the three keys at once, while the cars' own unlocked marks follow only as each car is
    // displayed.
    menu.UnLockAllCars();
    for (const char* key :
         {"FreeShowcase(Clone)Owned", "CheapShowcase(Clone)Owned", "DearShowcase(Clone)Owned"})
        EXPECT_EQ(store.get_int(key, 0), 1) << key;
    EXPECT_TRUE(active("/UnlockCars")) << "the button stays until the next entry";
    // Three steps from index 0 visit 1, 2 and 0. The button's state on the next entry depends on
    // those marks.
    for (int i = 0; i < 3; ++i) menu.PositiveCarIndex();  // every car seen once: all marked unlocked
    reenter();
    EXPECT_FALSE(active("/UnlockCars"));
}

TEST_F(GarageTest, TheUnlockAllLevelsButtonHidesFromNineUnlockedLevels) {
    // 8 is the last count that still shows the button, 9 the first that hides it, and 12 shows
    // that larger counts hide it too.
    for (auto [unlocked, shown] : {std::pair{8, true}, std::pair{9, false}, std::pair{12, false}}) {
        SCOPED_TRACE(unlocked);
        store.erase_all();
        store.set_int("UnlockedLevels", unlocked);
        PL_MainMenuHandler& menu = enter_menu();
        EXPECT_EQ(active("/UnlockLevels"), shown);
        menu.UnlockAllLevels();
        // The call writes a plain 9 whatever was stored, so 8 rises to it and 12 comes down to it.
        EXPECT_EQ(store.get_int("UnlockedLevels", 0), 9);
    }
}

// The flag is spent on use: entry opens panel 3 and writes 0 back, so the second entry falls back
// to panel 0.
TEST_F(GarageTest, CalledByNextOpensPanelThreeOnce) {
    store.set_int("CalledByNext", 1);
    enter_menu();
    EXPECT_TRUE(active("/P3"));
    EXPECT_FALSE(active("/P0"));
    EXPECT_EQ(store.get_int("CalledByNext", -1), 0);
    reenter();
    EXPECT_FALSE(active("/P3"));
    EXPECT_TRUE(active("/P0"));
}

TEST_F(GarageTest, APanelButtonClosesWhatItOpened) {
    PL_MainMenuHandler& menu = enter_menu();
    // Switched on by hand so the test can see EnableMenu close the loading panel along with the
    // other panels.
    object("/Loading").set_active(true);
    menu.EnableMenu(&object("/P2"));
    EXPECT_TRUE(active("/P2"));
    EXPECT_FALSE(active("/P0"));
    EXPECT_FALSE(active("/Loading"));
    // Asking for the panel that is already open closes it and opens none in its place, not even
    // panel 0.
    menu.EnableMenu(&object("/P2"));  // the same button again
    for (const char* panel : {"/P0", "/P1", "/P2", "/P3", "/P4", "/P5"}) EXPECT_FALSE(active(panel)) << panel;
}

TEST_F(GarageTest, GoingToALevelWaitsTenSecondsOnTheLoadingPanelFreeDriveLoadsAtOnce) {
    PL_MainMenuHandler& menu = enter_menu();
    menu.PositiveCarIndex();
    menu.SelectCarAndGo();
    EXPECT_EQ(store.get_int("SelectedPlayerCarIndex", -1), 1);
    EXPECT_TRUE(active("/Loading"));
    EXPECT_TRUE(shown_cars(menu).empty());
    // 9.9 seconds stay short of the ten-second wait and the next 0.2 pass it, which leaves room on
    // both sides for the frame step.
    seconds(9.9);
    EXPECT_EQ(world->active_scene_name(), "Menu");
    seconds(0.2);
    EXPECT_EQ(world->active_scene_name(), "GamePlay");

    // The level scene is active by now, so the menu has to be loaded again to get a live
    // controller.
    PL_MainMenuHandler& again = reenter();
    again.SelectCarAndGo_FreeMode();
    frames(1);
    EXPECT_EQ(world->active_scene_name(), "FreeModeScene");
}

TEST_F(GarageTest, EntryUndoesAPausedLevel) {
    // Spells out the steps of enter_menu because the paused state has to be set after the world
    // starts and before the menu scene loads.
    write_content();
    start(content.root());
    world->set_time_scale(0.0f);
    world->listener_volume = 0.0f;
    world->listener_paused = true;
    world->set_target_frame_rate(30);
    reenter();
    EXPECT_EQ(world->time_scale(), 1.0f);
    EXPECT_EQ(world->listener_volume, 1.0f);
    EXPECT_FALSE(world->listener_paused);
    EXPECT_EQ(world->target_frame_rate(), 60);
}

// The counter shows and stores the highest enemy slot free drive spawns: -1 (none) to 9 (all ten).
TEST_F(GarageTest, TheEnemyCounterStartsFromTheStoredCountAndStaysWithinTheSlots) {
    struct Case {
        // Empty means the key is absent, which is a different case from a stored 0.
        std::optional<std::int32_t> stored;
        int steps;  // + up, - down
        std::int32_t count;
        std::string log;
    };
    // A missing key counts from 0, so two steps down reach -1. A stored 25 is first brought down
    // to 9, so one step down gives 8.
    const std::vector<Case> cases = {
        {std::nullopt, 1, 1, "Slected Enemy Vehicle Count increment1"},
        {std::nullopt, -2, -1, "Slected Enemy Vehicle Count decrement-1"},
        {4, 1, 5, "Slected Enemy Vehicle Count increment5"},
        {9, 1, 9, "Slected Enemy Vehicle Count increment9"},
        {-1, -1, -1, "Slected Enemy Vehicle Count decrement-1"},
        {25, -1, 8, "Slected Enemy Vehicle Count decrement8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        store.erase_all();
        if (c.stored) store.set_int("Seleced_Vehicle_cars", *c.stored);
        PL_MainMenuHandler& menu = enter_menu();
        for (int i = 0; i < std::abs(c.steps); ++i) {
            if (c.steps > 0)
                menu.EnemyPositiveCarIndex();
            else
                menu.EnemyNegativeCarIndex();
        }
        // The default of 100 lies outside -1 to 9, so a key that was never written cannot pass.
        EXPECT_EQ(store.get_int("Seleced_Vehicle_cars", 100), c.count);
        EXPECT_EQ(capture->last(), c.log);
        // The label takes up the new count during a frame, not in the button call.
        frames(1);
        EXPECT_EQ(object("/Count").get_component<rw::Text>()->text, std::to_string(c.count));
    }
}

TEST_F(GarageTest, SelectingALevelStoresItReportsItAndShowsTheBrowsedCar) {
    PL_MainMenuHandler& menu = enter_menu();
    // Nothing has been browsed yet, so the car shown is the one at index 0.
    menu.SelectLevel(4);
    EXPECT_EQ(store.get_int("SelectedLevelIndex", -1), 4);
    EXPECT_TRUE(capture->contains("Level :4"));
    EXPECT_EQ(world->analytics_events(), std::vector<std::string>{"level_started_LevelSelection_4"});
    EXPECT_EQ(shown_cars(menu), std::vector<std::string>{"FreeShowcase(Clone)"});
}

TEST_F(GarageTest, TheLabelsFollowTheStoredBalance) {
    enter_menu();
    // Changed after entry, so the label can match only if it is read from the store again while
    // frames run.
    store.set_int("Currency", 1234);
    frames(1);
    EXPECT_EQ(object("/Currency").get_component<rw::Text>()->text, "1234");
}

}  // namespace
}  // namespace menu::test
