// The shipped start-up and menu content: it loads, and a player can walk it from the consent step
// through the garage and level selection into "GamePlay".

#include <gtest/gtest.h>

#include <set>

#include "menu/player_cars.h"
#include "menu_fixture.h"
#include "platform/ads.h"
#include "platform/store.h"
#include "runtime/content/content.h"
#include "runtime/services/advertising.h"

namespace menu::test {
namespace {

// Drives the real content the way a player does: start_shipped starts the world and hooks up the
// recorders, through_startup gets past consent to the menu, and press clicks buttons by their
// scene path. The tests then compare what is shown, stored, logged and reported. Stored values
// that steer a scene, such as the consent answer or the chosen car, are set before that scene
// loads. The recorders in loaded and errors are members of the fixture, so they keep their entries
// when a test starts the content again.
class ShippedMenuTest : public MenuTest {
protected:
    // Hooks are set after start, on the world it leaves in place, so a test that starts again must
    // come through here to keep recording. Neither list is emptied: a test that wants only its own
    // entries clears them itself.
    void start_shipped() {
        start(RAMWAVE_CONTENT_DIR);
        world->on_scene_loaded = [this](const std::string& name) { loaded.push_back(name); };
        world->log().attach([this](const rw::runtime::LogLine& line) {
            if (line.level == rw::runtime::LogLevel::Error) errors.push_back(line.text);
        });
    }
    // Clicks a button and runs one frame, so that the effects can be checked on return. A missing
    // object or a click that reports false is a fatal failure, but it leaves only this helper; the
    // calling test runs on.
    void press(std::string_view path) {
        SCOPED_TRACE(std::string(path));
        rw::SceneObject* found = world->find_path(path);
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(rw::deref(found->get_component<rw::Button>()).click()) << "the button does not react";
        frames(1);
    }
    // A missing object counts as not shown, the same as one hidden by itself or by a parent, so
    // false does not tell these apart.
    bool shown(std::string_view path) const {
        const rw::SceneObject* found = world->find_path(path);
        return found != nullptr && found->active_in_hierarchy();
    }
    std::string label(std::string_view path) const {
        return rw::deref(object(path).get_component_in_children<rw::Text>(true)).text;
    }
    /// Loads the start-up scene and answers the consent step if it asks.
    void through_startup() {
        // Needs start_shipped first. With an answer already stored the panel may never appear,
        // hence the check before pressing; either way the run must end in the menu scene.
        ASSERT_TRUE(world->load_scene_now("Startup"));
        frames(1);
        if (shown("/Canvas/ConsentPanel")) press("/Canvas/ConsentPanel/Accept");
        frames(1);
        ASSERT_EQ(world->active_scene_name(), "MainMenu_PL");
    }

    std::vector<std::string> loaded;
    std::vector<std::string> errors;
};

// Whichever scene a run starts in (the start-up scene, a menu, a level loaded directly) has the
// advertising facade, so the menu's rate and more-games buttons answer when the menu is loaded first.
TEST_F(ShippedMenuTest, EverySceneLoadedFirstHasTheAdsFacade) {
    start_shipped();
    std::vector<std::string> scenes;
    for (const auto& entry : world->content().build_list()) scenes.push_back(entry.name);
    // The names were copied into strings above, so the loop does not depend on the build list
    // while it starts the content again on every pass.
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        start_shipped();
        ASSERT_TRUE(world->load_scene_now(scene));
        frames(1);
        EXPECT_NE(rw::ZarvelAds::Instance(), nullptr);
        EXPECT_EQ(rw::find_all<rw::ZarvelAds>().size(), 1u);
    }

    start_shipped();
    // Drops what the passes above and this start have logged, so the check below judges only the
    // menu's load and the two presses.
    errors.clear();
    ASSERT_TRUE(world->load_scene_now("MainMenu"));
    frames(1);
    press("/Canvas/Menus/MainPanel/RateUs");
    press("/Canvas/Menus/MainPanel/MoreGames");
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_EQ(world->opened_links().size(), 2u);
}

TEST_F(ShippedMenuTest, TheMenuScenesAndResourcesLoad) {
    start_shipped();
    for (const char* scene : {"Startup", "MainMenu", "MainMenu_PL"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(world->load_scene_now(scene));
        frames(2);
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_NE(rw::ZarvelAds::Instance(), nullptr) << "kept from the start-up scene";

    // The catalog: at least five cars, the first free, prices that rise, display copies named apart.
    const PlayerCars& catalog = rw::deref(PlayerCars::Instance());
    ASSERT_GE(catalog.cars.size(), 5u);
    EXPECT_TRUE(catalog.cars[0].unlocked);
    EXPECT_LE(catalog.cars[0].price, 0);
    std::set<std::string> names;
    for (std::size_t i = 0; i < catalog.cars.size(); ++i) {
        const Cars& car = catalog.cars[i];
        ASSERT_TRUE(car.playerCar && car.playerCarShowcase) << i;
        names.insert(car.playerCarShowcase->root().name());
        // The first car has nothing before it to compare with. From the second on, prices must
        // rise strictly; two equal prices fail.
        if (i > 0) {
            EXPECT_GT(car.price, catalog.cars[i - 1].price) << i;
        }
    }
    // A set drops repeats, so equal sizes mean that no two names match. A purchase is stored under
    // the display copy's name, as in "SandviperShowcase(Clone)Owned" in the next test, so cars
    // sharing a name would share the purchase.
    EXPECT_EQ(names.size(), catalog.cars.size());

    const auto& ads = rw::runtime::ads_config();
    EXPECT_EQ(ads.banner_unit(2), "menu_bottom_banner");
    EXPECT_FALSE(ads.banner_unit(7).empty()) << "the level's resume banner";
}

TEST_F(ShippedMenuTest, APlayerWalksFromStartUpThroughTheGarageAndLevelSelectionIntoGamePlay) {
    // Exactly the second car's price: the purchase must go through with nothing to spare and leave
    // 0.
    store.set_int("Currency", 600);
    start_shipped();
    through_startup();
    EXPECT_EQ(store.get_int("ConsentValue", 0), 2);
    EXPECT_TRUE(shown("/Canvas/Menus/MainPanel"));

    press("/Canvas/Menus/MainPanel/Play");
    ASSERT_TRUE(shown("/Canvas/Menus/Garage"));
    EXPECT_TRUE(shown("/RustbucketShowcase(Clone)"));
    EXPECT_TRUE(shown("/Canvas/Menus/Garage/SpecPanels/RustbucketStats"));
    EXPECT_TRUE(shown("/Canvas/Menus/Garage/OwnedCar/Select"));

    press("/Canvas/Menus/Garage/Next");
    EXPECT_TRUE(shown("/SandviperShowcase(Clone)"));
    EXPECT_FALSE(shown("/RustbucketShowcase(Clone)"));
    EXPECT_TRUE(shown("/Canvas/Menus/Garage/SpecPanels/SandviperStats"));
    EXPECT_EQ(label("/Canvas/Menus/Garage/Buy"), "BUY FOR\n600");
    press("/Canvas/Menus/Garage/Buy");
    EXPECT_EQ(label("/Canvas/TopBar/Currency"), "0");
    EXPECT_EQ(store.get_int("SandviperShowcase(Clone)Owned", 0), 1);

    press("/Canvas/Menus/Garage/OwnedCar/Select");
    ASSERT_TRUE(shown("/Canvas/Menus/LevelSelection"));
    EXPECT_FALSE(shown("/Canvas/Menus/LevelSelection/Level1/Lock"));
    EXPECT_TRUE(shown("/Canvas/Menus/LevelSelection/Level2/Lock"));

    press("/Canvas/Menus/LevelSelection/Level1");
    EXPECT_TRUE(shown("/Canvas/Loading"));
    // The two waits bracket the loading time: still in the menu after 9.5 seconds, and in the
    // level by 10.1.
    seconds(9.5);
    EXPECT_EQ(world->active_scene_name(), "MainMenu_PL");
    seconds(0.6);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Startup", "MainMenu_PL", "GamePlay"}));
    // Both indices count from 0: the second car is stored as 1, and the button named Level1 as 0.
    EXPECT_EQ(store.get_int("SelectedPlayerCarIndex", -1), 1);
    EXPECT_EQ(store.get_int("SelectedLevelIndex", -1), 0);
    // The whole list is compared, so browsing, buying and selecting in the garage must report no
    // event of their own.
    EXPECT_EQ(world->analytics_events(),
              (std::vector<std::string>{"level_started_OnPlay_MainMenu", "level_started_LevelSelection_0"}));
    EXPECT_NE(rw::ZarvelAds::Instance(), nullptr) << "the ads facade came along from the start-up scene";
}

// Behind the menu the chosen car stands on the pier's turntable; the garage's own copies take its place
// while browsing, and level selection turns the camera round the island, back to the pier when it closes.
TEST_F(ShippedMenuTest, TheBackdropShowsTheChosenCarAndOrbitsBehindLevelSelection) {
    store.set_int("ConsentValue", 2);
    store.set_int("SelectedPlayerCarIndex", 0);
    start_shipped();
    through_startup();
    // Taken before any browsing, as the position the camera must return to at the end.
    const rw::Vec3 home = object("/ShowroomCamera").transform().position();
    EXPECT_TRUE(shown("/BackdropCar")) << "the chosen car on the turntable";
    EXPECT_FALSE(shown("/RustbucketShowcase(Clone)")) << "entry shows none of the garage's copies";

    press("/Canvas/Menus/MainPanel/Play");
    frames(1);
    EXPECT_TRUE(shown("/RustbucketShowcase(Clone)"));
    EXPECT_FALSE(shown("/BackdropCar")) << "never two cars on the turntable";

    press("/Canvas/Menus/Garage/OwnedCar/Select");
    frames(30);
    EXPECT_FALSE(shown("/BackdropCar"));
    // The first of two samples thirty frames apart: this one shows how far out the camera is, and
    // the pair shows that it is still moving.
    const rw::Vec3 orbit = object("/ShowroomCamera").transform().position();
    frames(30);
    EXPECT_GT(glm::distance(orbit, home), 50.0f) << "out over the sea, round the island";
    EXPECT_GT(glm::distance(orbit, object("/ShowroomCamera").transform().position()), 0.1f)
        << "still turning";

    press("/Canvas/Menus/LevelSelection/Back");
    frames(1);
    // Compared exactly, so the camera has to be put back on its old position; easing towards it
    // would fail.
    EXPECT_EQ(object("/ShowroomCamera").transform().position(), home);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(ShippedMenuTest, OnceConsentIsAnsweredTheStartUpSceneGoesStraightOn) {
    // Accept stores 2, but a stored 1 passes the step too, and nothing is pressed here to get
    // through.
    store.set_int("ConsentValue", 1);
    start_shipped();
    ASSERT_TRUE(world->load_scene_now("Startup"));
    frames(1);
    EXPECT_EQ(world->active_scene_name(), "MainMenu_PL");
    EXPECT_EQ(loaded, (std::vector<std::string>{"Startup", "MainMenu_PL"}));
}

TEST_F(ShippedMenuTest, TheLevelScreenShowsLevelsZeroThroughTheStoredCounterPlayable) {
    // 0 opens only the first level, 3 opens levels 0 to 3, 9 opens all ten, and 15, beyond the
    // last level, must still open all ten.
    for (int unlocked : {0, 3, 9, 15}) {
        SCOPED_TRACE(unlocked);
        // Clears what the previous pass stored, so that each counter is tried on a fresh player.
        store.erase_all();
        store.set_int("ConsentValue", 2);
        store.set_int("UnlockedLevels", unlocked);
        start_shipped();
        through_startup();
        press("/Canvas/Menus/MainPanel/Play");
        press("/Canvas/Menus/Garage/OwnedCar/Select");
        for (int level = 0; level < 10; ++level) {
            // Buttons are numbered from 1 and levels from 0: with a counter of 3, Level4 is the
            // last one playable and Level5 the first one locked.
            const std::string button = "/Canvas/Menus/LevelSelection/Level" + std::to_string(level + 1);
            const bool playable = level <= unlocked;
            EXPECT_EQ(shown(button + "/Lock"), !playable) << level;
            EXPECT_EQ(object(button).get_component<rw::Button>()->interactable, playable) << level;
        }
        EXPECT_EQ(errors, std::vector<std::string>{});
    }
}

TEST_F(ShippedMenuTest, TheRateAndMoreGamesButtonsOpenTheStoreLinksThroughTheFacade) {
    store.set_int("ConsentValue", 2);
    start_shipped();
    through_startup();
    press("/Canvas/Menus/MainPanel/RateUs");
    press("/Canvas/Menus/MainPanel/MoreGames");
    EXPECT_EQ(world->opened_links(),
              (std::vector<std::string>{"https://store.example.com/apps/ramwave",
                                        "https://store.example.com/developers/ramwave-games"}));
    EXPECT_EQ(world->analytics_events(),
              (std::vector<std::string>{"level_started_MainMenu_RateUS", "level_started_MainMenu_More"}));
    EXPECT_TRUE(capture->contains("RateUs"));
    EXPECT_TRUE(capture->contains("MoreApps"));
}

TEST_F(ShippedMenuTest, TheExitDialogsNoShowsTheMenuBannerAndYesQuits) {
    store.set_int("ConsentValue", 2);
    start_shipped();
    through_startup();
    press("/Canvas/Menus/MainPanel/Exit");
    ASSERT_TRUE(shown("/Canvas/Menus/ExitDialog"));
    press("/Canvas/Menus/ExitDialog/No");
    EXPECT_EQ(rw::deref(rw::ZarvelAds::Instance()).banner(), "menu_bottom_banner");
    EXPECT_TRUE(shown("/Canvas/Menus/MainPanel"));
    // No has closed the dialog and brought back the main panel, so it must be opened again to
    // reach Yes. That is why the exit event appears twice in the list below.
    press("/Canvas/Menus/MainPanel/Exit");
    press("/Canvas/Menus/ExitDialog/Yes");
    // Yes raises a request that the world records, so its events can still be read afterwards.
    EXPECT_TRUE(world->quit_requested());
    EXPECT_EQ(world->analytics_events(),
              (std::vector<std::string>{"level_started_OnExit_MainMenu", "level_started_OnExit_No",
                                        "level_started_OnExit_MainMenu", "level_started_OnExit_Yes"}));
}

}  // namespace
}  // namespace menu::test
