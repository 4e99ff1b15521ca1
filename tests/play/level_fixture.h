/*
 * Builds a complete playable level as JSON files in a temporary content folder and gives tests a
 * world that runs it. A test calls write_level(), sets the store keys it cares about, then calls
 * play_level(), which loads the scene and returns its controller. The scene's objects refer to one
 * another by path, so the names written here, the references in the manager and the paths in the
 * tests must agree. After that, the small readers of PlayTest look up objects, labels, stored
 * values and events.
 */
#pragma once
// A small level scene for the play components: ten player and ten enemy spawn points, two cars, one
// enemy template, a HUD with the panels and labels the level controller drives, and the countdown.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/register_all_types.h"
#include "game/keys.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "play/game_manager.h"
#include "runtime/core/fixture.h"

namespace play::test {

using nlohmann::json;
namespace keys = game::keys;

/// What the level scene is authored with.
struct LevelOptions {
    // Destructions needed to win each level, by level index. They equal the number of enemies the
    // controller spawns for that level, so changing one here breaks that match.
    std::vector<int> totals{1, 2, 3, 4, 5, 4, 4, 5, 5, 4};
    std::vector<std::string> messages = std::vector<std::string>(10, "Go");
    // Handed to the countdown, one per level, and unused when countdown is false.
    std::vector<int> limits{60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    bool typewriter = true;
    bool countdown = true;
    /// Extra root objects (combat stand-ins, objectives...).
    std::vector<json> extra_objects;
};

inline json text_object(const std::string& name, bool active = true) {
    return {{"name", name}, {"active", active}, {"components", json::array({{{"$type", "Text"}}})}};
}

// The target may name a component after a colon, as in "/Manager:GameManager", and op is the
// registered name of the method to call.
inline json button(const std::string& name, const std::string& target, const std::string& op) {
    return {{"name", name},
            {"components", json::array({{{"$type", "Button"},
                                         {"on_click", json::array({{{"target", target}, {"op", op}}})}}})}};
}

/// Writes the build list (the shipped scene names, the menus empty) and the level scene.
inline void write_level(const rw::test::ContentDir& content, const LevelOptions& options = {}) {
    // The scenes written next are empty but must exist, since the menu buttons and restarts load
    // scenes by name. Free drive tests overwrite FreeModeScene afterwards.
    content.build({"Startup", "MainMenu", "MainMenu_PL", "GamePlay", "FreeModeScene"});
    for (const char* empty : {"Startup", "MainMenu", "MainMenu_PL", "FreeModeScene"})
        content.write(std::string("scenes/") + empty + ".json", R"({"kind":"scene","objects":[]})");
    for (const char* car : {"Car0", "Car1"}) {
        // The "Player" tag is how tests find the spawned car. The shield child starts inactive, as
        // it would on a car without the power-up running.
        json root = {
            {"name", car},
            {"tag", "Player"},
            {"components", json::array({{{"$type", "DoublePowerHit"}}})},
            {"children", json::array({{{"name", "Body"}}, {{"name", "Shield"}, {"active", false}}})}};
        content.write(std::string("templates/") + car + ".json",
                      json{{"kind", "template"}, {"root", root}}.dump());
    }
    content.write("templates/Enemy.json",
                  R"({"kind":"template","root":{"name":"Enemy","tag":"EnemyCollider"}})");

    json spawns = {{"name", "Spawns"}, {"children", json::array()}};
    json player_spawn = json::array(), enemy_spawn = json::array(), enemies = json::array();
    for (int i = 0; i < 10; ++i) {
        // Point i sits at x = 10 * i, players at z = 0 and enemies at z = 50. enemy_slots() turns
        // x back into the slot number, so the spacing must stay the same in both places.
        spawns["children"].push_back({{"name", "P" + std::to_string(i)}, {"position", {10 * i, 0, 0}}});
        spawns["children"].push_back({{"name", "E" + std::to_string(i)}, {"position", {10 * i, 0, 50}}});
        player_spawn.push_back("/Spawns/P" + std::to_string(i));
        enemy_spawn.push_back("/Spawns/E" + std::to_string(i));
        enemies.push_back("asset:templates/Enemy.json");
    }

    json tutorial = {{"name", "Tutorial"}, {"children", json::array({text_object("Label")})}};
    // Added to the label that already has its Text, so both components sit on one object.
    tutorial["children"][0]["components"].push_back({{"$type", "Typing"}});
    // TimeUp is inactive inside a panel that is inactive too, so its text appears only once both
    // have been switched on.
    json fail_panel = {
        {"name", "FailPanel"},
        {"active", false},
        {"children",
         json::array(
             {{{"name", "TimeUp"}, {"active", false}, {"children", json::array({text_object("Text")})}}})}};
    json hud = {
        {"name", "HUD"},
        {"components", json::array({{{"$type", "ImageHandler"},
                                     {"powerBar", "/HUD/PowerBar"},
                                     {"power", "/HUD/PowerBar/Fill"},
                                     {"shield", "/HUD/ShieldBar"},
                                     {"shieldBar", "/HUD/ShieldBar/Fill"}}})},
        {"children",
         json::array({
             text_object("Enemies"),
             text_object("Currency"),
             text_object("Timer"),
             {{"name", "MiniMap"}, {"active", false}},
             {{"name", "Controls"}},
             {{"name", "PowerBar"},
              {"active", false},
              {"children",
               json::array({{{"name", "Fill"}, {"components", json::array({{{"$type", "Image"}}})}}})}},
             {{"name", "ShieldBar"},
              {"active", false},
              {"children",
               json::array({{{"name", "Fill"}, {"components", json::array({{{"$type", "Image"}}})}}})}},
             tutorial,
             {{"name", "PausePanel"}, {"active", false}},
             {{"name", "CompletePanel"}, {"active", false}},
             fail_panel,
         })}};

    // The spawn and enemy lists have ten entries each, but there are only two cars, so a stored
    // car index above 1 has no entry. Without the typewriter Tutorial_Text is written as null.
    json manager = {{"$type", "GameManager"},
                    {"Enemy_Spawn", enemy_spawn},
                    {"Player_Spawn", player_spawn},
                    {"Player_Vehicles", {"asset:templates/Car0.json", "asset:templates/Car1.json"}},
                    {"Enemy_Vehicles", enemies},
                    {"PausePannel", "/HUD/PausePanel"},
                    {"CompletePannel", "/HUD/CompletePanel"},
                    {"FailPannel", "/HUD/FailPanel"},
                    {"Currency_Text", "/HUD/Currency"},
                    {"Total_Enemy", options.totals},
                    {"Total_Enemies_Text", "/HUD/Enemies"},
                    {"Mini_Map", "/HUD/MiniMap"},
                    {"Boat_controls", "/HUD/Controls"},
                    {"Messages", options.messages},
                    {"Tutorial_Text", options.typewriter ? json("/HUD/Tutorial/Label") : json(nullptr)}};
    json objects = json::array({spawns, hud, {{"name", "Manager"}, {"components", json::array({manager})}}});
    if (options.countdown)
        objects.push_back({{"name", "Countdown"},
                           {"components", json::array({{{"$type", "TimeController"},
                                                        {"timecounterText", "/HUD/Timer"},
                                                        {"TimeUptext", "/HUD/FailPanel/TimeUp/Text"},
                                                        {"timeToCompleteLevels", options.limits}}})}});
    // Extra objects become roots after the level's own, so they are found by paths such as
    // "/Weapons" and may refer to anything above.
    for (const json& extra : options.extra_objects) objects.push_back(extra);
    content.write("scenes/GamePlay.json", json{{"kind", "scene"}, {"objects", objects}}.dump());
}

/// A world on test content with every game class registered.
class PlayTest : public rw::test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Must happen before a scene is loaded, because the components in the JSON are created
        // from their type names.
        rw::app::register_all_types();
    }

    /// Starts a world on `content` and loads "GamePlay" with whatever the store holds.
    GameManager& play_level() {
        // Replaces any earlier world but keeps the store, so calling this again continues from
        // saved progress. References into the previous level are no longer valid.
        start(content.root());
        // Uses EXPECT because the fatal ASSERT macros work only in functions that return void.
        EXPECT_TRUE(world->load_scene_now("GamePlay")) << capture->last();
        EXPECT_TRUE(GameManager::instance);
        return *GameManager::instance;
    }

    rw::SceneObject& object(std::string_view path) const {
        rw::SceneObject* found = world->find_path(path);
        // Throwing makes a mistyped path fail the test with that path in the message, instead of
        // following a null pointer.
        if (found == nullptr) throw std::runtime_error("no object " + std::string(path));
        return *found;
    }
    // Looks at the object's own switch only. A child of a hidden panel can still count as shown.
    bool shown(std::string_view path) const { return object(path).active_self(); }
    std::string label(std::string_view path) const { return object(path).get_component<rw::Text>()->text; }
    // The default of -999 is a value no test expects, so a missing key cannot pass for a stored 0
    // or -1.
    std::int32_t stored(std::string_view key) const { return store.get_int(key, -999); }
    /// How many times an analytics event was sent.
    long sent(const std::string& event) const {
        const auto& events = world->analytics_events();
        // Counts exact matches in the current world, so the tally starts again with each
        // play_level().
        return std::count(events.begin(), events.end(), event);
    }
    /// The spawned enemies' slots (their spawn points sit 10 units apart along x).
    std::vector<int> enemy_slots() const {
        std::vector<int> slots;
        // Rounds to the nearest slot, so x = 30 gives 3. The order is that of the tag search and
        // is not sorted, which matters to tests comparing the whole list.
        for (rw::SceneObject* enemy : rw::find_all_with_tag("EnemyCollider"))
            slots.push_back(static_cast<int>(std::lround(enemy->transform().position().x / 10.0f)));
        return slots;
    }

    rw::test::ContentDir content;
};

}  // namespace play::test
