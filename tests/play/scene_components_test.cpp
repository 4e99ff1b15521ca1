// The per-level objective switching, the stand-alone enemy counter, the pop-up, the HUD bar holder and
// the light in-level buttons.

#include <gtest/gtest.h>

#include "level_fixture.h"
#include "play/enemies_count.h"
#include "play/image_handler.h"
#include "play/objective_handler.h"
#include "play/ui_manager.h"

namespace play::test {
namespace {

// Runs single scene components in a content pack made up for each test. load() writes three empty
// scenes and a GamePlay scene holding the objects the test passes as JSON, starts the world on
// that pack and loads GamePlay. Tests that depend on the selected level store its index before
// load(), so the components find it when they start. After that the tests call handlers through
// the static instance pointers and read the result back from labels, object visibility and the
// time scale, running a frame where a change needs one.
class SceneComponents : public PlayTest {
protected:
    void load(const json& objects) {
        content.build({"Startup", "MainMenu", "MainMenu_PL", "GamePlay"});
        for (const char* empty : {"Startup", "MainMenu", "MainMenu_PL"})
            content.write(std::string("scenes/") + empty + ".json", R"({"kind":"scene","objects":[]})");
        content.write("scenes/GamePlay.json", json{{"kind", "scene"}, {"objects", objects}}.dump());
        start(content.root());
        // A failed assertion leaves only load(), so the calling test still runs on after it.
        ASSERT_TRUE(world->load_scene_now("GamePlay"));
    }
};

// Builds the list form that ObjsToEnable and ObjsToDisable take: switched({"A", "C"}) gives two
// entries whose AObject paths are /Props/A and /Props/C.
json switched(std::initializer_list<const char*> names) {
    json list = json::array();
    for (const char* name : names) list.push_back({{"AObject", std::string("/Props/") + name}});
    return list;
}

// Props A-D start as A, B active and C, D inactive; level 1 has two steps, the others one.
TEST_F(SceneComponents, ObjectivesApplyTheCurrentLevelsAuthoredStepEnablingBeforeDisabling) {
    struct Case {
        int level;
        int progress;
        std::string active_after;  // the props active after start
    };
    // Level 1 step 0 fixes the order: it enables A and C and then disables both, leaving B,
    // whereas disabling first would end with A, B and C. Level 10 is past the three authored
    // levels and ends like level 0, and step 5 of level 1 does not exist, so A and B stay as they
    // started.
    for (const Case& c : {Case{0, 0, "ABC"}, Case{1, 0, "B"}, Case{1, 1, "CD"}, Case{2, 0, "AB"},
                          Case{10, 0, "ABC"}, Case{1, 5, "AB"}}) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " step " + std::to_string(c.progress));
        // The outer array is picked by level and each All list by progress. The last level's only
        // step is an empty object, which must be accepted as nothing to switch.
        json levels = json::array({
            {{"All", {{{"ObjsToEnable", switched({"C"})}}}}},
            {{"All",
              {{{"ObjsToEnable", switched({"A", "C"})}, {"ObjsToDisable", switched({"A", "C"})}},
               {{"ObjsToEnable", switched({"C", "D"})}, {"ObjsToDisable", switched({"A", "B"})}}}}},
            {{"All", {json::object()}}},
        });
        json props = {{"name", "Props"},
                      {"children",
                       {{{"name", "A"}},
                        {{"name", "B"}},
                        {{"name", "C"}, {"active", false}},
                        {{"name", "D"}, {"active", false}}}}};
        store.set_int(keys::SelectedLevelIndex, c.level);
        load({props,
              {{"name", "Objectives"},
               {"components",
                {{{"$type", "ObjectiveHandler"}, {"AllObjectives", levels}, {"progress", c.progress}}}}}});
        frames(1);
        std::string active;
        for (const char* name : {"A", "B", "C", "D"})
            if (shown(std::string("/Props/") + name)) active += name;
        EXPECT_EQ(active, c.active_after);
        // The stored index is kept as it is: for the level 10 case currentLevel must read 10 even
        // though the first level's entries were applied.
        EXPECT_EQ(ObjectiveHandler::instance->currentLevel, c.level);
    }
}

TEST_F(SceneComponents, EnemyCounterShowsTheLevelsTotalAndCountsBelowZero) {
    store.set_int(keys::SelectedLevelIndex, 1);
    // Total_Enemy holds one total per level, so stored index 1 picks the 2 and not the 3.
    load({text_object("Label"),
          {{"name", "Counter"},
           {"components",
            {{{"$type", "EnemiesCount"}, {"Total_Enemy", {3, 2}}, {"Total_Enemies_Text", "/Label"}}}}}});
    frames(1);
    EXPECT_EQ(EnemiesCount::Total, 2);
    EXPECT_EQ(label("/Label"), "2");
    // Three reports against a total of 2 give 2 - 3 = -1; the counter is not held at zero.
    for (int i = 0; i < 3; ++i) EnemiesCount::instance->Enemy_Count();
    frames(1);
    EXPECT_EQ(label("/Label"), "-1");
}

TEST_F(SceneComponents, PopUpShowsItsPanelAndTextEachTimeItsObjectIsEnabled) {
    // Both objects start inactive, so loading the scene must not open the panel. Only enabling
    // Hint does.
    load({{{"name", "Panel"}, {"active", false}, {"children", {text_object("Text")}}},
          {{"name", "Hint"},
           {"active", false},
           {"components",
            {{{"$type", "PopUp"},
              {"pop_up_panel", "/Panel"},
              {"pop_up_text", "/Panel/Text"},
              {"text_to_show", "Ram them!"}}}}}});
    frames(1);
    EXPECT_FALSE(shown("/Panel"));
    object("/Hint").set_active(true);
    // No frame runs between enabling Hint and this check, so the panel has to open within
    // set_active itself.
    EXPECT_TRUE(shown("/Panel"));
    EXPECT_EQ(label("/Panel/Text"), "Ram them!");
    // The panel is closed by hand and Hint is switched off before it goes on again, so that the
    // second enabling is a real change of state and the panel can only be open because of it.
    object("/Panel").set_active(false);
    object("/Hint").set_active(false);
    object("/Hint").set_active(true);
    EXPECT_TRUE(shown("/Panel"));
}

TEST_F(SceneComponents, ImageHandlerIsFoundOnFirstReadAndLookedUpAgainOnceItsObjectIsGone) {
    load({{{"name", "HUD1"}, {"components", {{{"$type", "ImageHandler"}}}}},
          {{"name", "HUD2"}, {"components", {{{"$type", "ImageHandler"}}}}}});
    // Loading the scene does not fill the cached pointer; the first instance() call does.
    EXPECT_FALSE(ImageHandler::instance_);
    ImageHandler* first = ImageHandler::instance();
    EXPECT_EQ(first, object("/HUD1").get_component<ImageHandler>());
    EXPECT_EQ(ImageHandler::instance(), first);
    rw::destroy(object("/HUD1"));
    // The frame lets the destruction take effect before the next lookup, which then has to find
    // the remaining handler instead of returning the old one.
    frames(1);
    EXPECT_EQ(ImageHandler::instance(), object("/HUD2").get_component<ImageHandler>());
    rw::destroy(object("/HUD2"));
    frames(1);
    // With no handler left the lookup gives null, so callers have to be ready for that.
    EXPECT_EQ(ImageHandler::instance(), nullptr);
}

TEST_F(SceneComponents, UiButtonsSwitchOnlyTheirPanelsAndTheTimeScale) {
    store.set_int(keys::SelectedLevelIndex, 4);
    load({{{"name", "Pause"}, {"active", false}},
          {{"name", "Fail"}, {"active", false}},
          {{"name", "Buttons"},
           {"components", {{{"$type", "UiManager"}, {"PausePannel", "/Pause"}, {"FailPannel", "/Fail"}}}}}});
    frames(1);
    UiManager& ui = *UiManager::instance;
    EXPECT_EQ(ui.LevelIndex, 4);
    ui.PauseButton();
    EXPECT_TRUE(shown("/Pause"));
    EXPECT_EQ(world->time_scale(), 0.0f);
    ui.ResumeButton();
    EXPECT_FALSE(shown("/Pause"));
    EXPECT_EQ(world->time_scale(), 1.0f);
    ui.OnTimesUp();
    EXPECT_TRUE(shown("/Fail"));
    EXPECT_EQ(world->time_scale(), 0.0f);
    // Failing through this component sends no analytics event, unlike GameManager's fail path,
    // which the countdown tests expect to send one.
    EXPECT_TRUE(world->analytics_events().empty());

    ui.RestartButton();
    // Time runs again at once, while the reload itself is only visible after the next frame.
    EXPECT_EQ(world->time_scale(), 1.0f);
    frames(1);
    // From here on ui refers to the replaced scene's component, so only its address is compared
    // and later calls go through instance again.
    EXPECT_NE(UiManager::instance.get(), &ui);
    EXPECT_FALSE(shown("/Fail"));

    UiManager::instance->OnFail();
    UiManager::instance->HomeButton();
    frames(1);
    EXPECT_EQ(world->active_scene_name(), "MainMenu");
    // HomeButton leaves the time scale alone and so does the scene change, so the stopped time
    // carries over into the menu.
    EXPECT_EQ(world->time_scale(), 0.0f);
}

}  // namespace
}  // namespace play::test
