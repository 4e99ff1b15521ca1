// docs/content.md's walk-through, done on a copy of the shipped content as a designer would: a new enemy
// in slot 3, level 4 with a new total, message and time limit, and a sixth car. The copy passes `ramwave
// check` and plays as the walk-through says.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/check_command.h"
#include "menu/player_cars.h"
#include "tests/play/level_fixture.h"

namespace play::test {
namespace {

namespace fs = std::filesystem;

// Copies the shipped content into a temporary folder, edits the JSON there as a designer would,
// and then uses that one folder for both the content check and a running game. The helpers each
// read a file, change it and write it back at once, so edits to the same file build on each other
// only when made one after another. The test adds the enemy, the level and the car first, because
// the check and the game have to see the finished content. The store then selects the new level
// and car before the scene loads.
class WalkThrough : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        fs::copy(RAMWAVE_CONTENT_DIR, root, fs::copy_options::recursive);
    }
    json read(const std::string& file) const { return json::parse(std::ifstream(root / file)); }
    // The stream is a temporary, closed at the end of the statement, so a `read` that follows
    // finds the complete file.
    void write(const std::string& file, const json& value) const {
        std::ofstream(root / file) << value.dump(2);
    }
    /// A copy of template `from` as `to`, its root renamed from `old_name` to `new_name`, paths included.
    void copy_template(const std::string& from, const std::string& to, const std::string& old_name,
                       const std::string& new_name) const {
        // Replaces in the serialised text, which reaches names and paths at any depth. The three
        // patterns match the name only as a whole string or a whole path step, so renaming
        // "Rustbucket" leaves "RustbucketShowcase" alone.
        std::string text = read(from).dump();
        for (const std::string& pattern :
             {"\"" + old_name + "\"", "/" + old_name + "/", "/" + old_name + ":"}) {
            std::string replacement = pattern;
            replacement.replace(replacement.find(old_name), old_name.size(), new_name);
            // Resumes one character on, not behind the replacement, because neighbours can share a
            // slash: in "/A/A/" the second match starts at the slash that ends the first.
            for (auto at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1))
                text.replace(at, pattern.size(), replacement);
        }
        write(to, json::parse(text));
    }
    /// Runs `edit` on the first component of class `type` in the scene file.
    template <class Edit>
    void edit_component(const std::string& file, const std::string& type, Edit edit) const {
        json scene = read(file);
        // Walks depth first and stops at the first match: the comma expression runs `edit`, then
        // returns true through every level. It is a `std::function` so that the lambda can call
        // itself by name.
        std::function<bool(json&)> visit = [&](json& object) {
            if (object.contains("components"))
                for (json& component : object["components"])
                    if (component.value("$type", "") == type) return edit(component), true;
            if (object.contains("children"))
                for (json& child : object["children"])
                    if (visit(child)) return true;
            return false;
        };
        bool found = false;
        for (json& object : scene["objects"])
            if (!found) found = visit(object);
        // On failure this leaves only the helper, before `write`, so the file stays as it was and
        // the test goes on.
        ASSERT_TRUE(found) << type << " in " << file;
        write(file, scene);
    }

    rw::test::TempDir dir;
    fs::path root = dir / "content";
};

TEST_F(WalkThrough, AnEnemyALevelAndACarAddedAsDocumentedPassTheCheckAndPlay) {
    // An enemy.
    copy_template("templates/enemies/Mauler.json", "templates/enemies/Brute.json", "Mauler", "Brute");
    // Both play scenes hold their own list of enemies, so both need the change. Slot 3 is
    // overwritten, which keeps the other slots at their indices.
    for (const auto& [file, type] : {std::pair{"scenes/GamePlay.json", "GameManager"},
                                     std::pair{"scenes/FreeModeScene.json", "Free_Mode_GameManager"}})
        edit_component(file, type,
                       [](json& c) { c["Enemy_Vehicles"][3] = "asset:templates/enemies/Brute.json"; });
    // A level.
    edit_component("scenes/GamePlay.json", "GameManager", [](json& c) {
        c["Total_Enemy"][4] = 2;
        c["Messages"][4] = "Two to go.";
    });
    edit_component("scenes/GamePlay.json", "TimeController",
                   [](json& c) { c["timeToCompleteLevels"][4] = 45; });
    // A car.
    copy_template("templates/cars/Rustbucket.json", "templates/cars/Razor.json", "Rustbucket", "Razor");
    copy_template("templates/showcase/RustbucketShowcase.json", "templates/showcase/RazorShowcase.json",
                  "RustbucketShowcase", "RazorShowcase");
    json catalog = read("resources/PlayerCars.json");
    catalog["cars"].push_back({{"playerCar", "asset:templates/cars/Razor.json"},
                               {"playerCarShowcase", "asset:templates/showcase/RazorShowcase.json"},
                               {"maxSpeed", 190},
                               {"maxHandling", 4},
                               {"maxBraking", 4},
                               {"unlocked", false},
                               {"price", 2000}});
    write("resources/PlayerCars.json", catalog);
    edit_component("scenes/MainMenu.json", "PlayerCarsSpecUI",
                   [](json& c) { c["List"].push_back("/Canvas/Menus/Garage/SpecPanels/RazorStats"); });
    // Read only now, after `edit_component` has written the same file. With an earlier copy, the
    // write below would undo the new entry in `List`.
    json menu = read("scenes/MainMenu.json");
    const std::function<void(json&)> add_panel = [&](json& object) {
        if (object.value("name", "") == "SpecPanels") {
            // A copy by value, since appending to the array may move its elements. Its new name
            // must match the end of the path added to `List`.
            json panel = object["children"].back();
            panel["name"] = "RazorStats";
            object["children"].push_back(panel);
        }
        if (object.contains("children"))
            for (json& child : object["children"]) add_panel(child);
    };
    for (json& object : menu["objects"]) add_panel(object);
    write("scenes/MainMenu.json", menu);
    // Appended last, as in the catalogue, so the car has index 5 in both; the selection below
    // relies on that.
    for (const auto& [file, type] : {std::pair{"scenes/GamePlay.json", "GameManager"},
                                     std::pair{"scenes/FreeModeScene.json", "Free_Mode_GameManager"}})
        edit_component(file, type,
                       [](json& c) { c["Player_Vehicles"].push_back("asset:templates/cars/Razor.json"); });

    const rw::app::CheckReport report = rw::app::check_content(root);
    EXPECT_EQ(report.errors, std::vector<std::string>{});

    store.set_int(keys::SelectedLevelIndex, 4);
    store.set_int(keys::SelectedPlayerCarIndex, 5);
    start(root);
    ASSERT_TRUE(world->load_scene_now("GamePlay")) << capture->last();
    frames(2);
    // The instance carries the name of the template's root, so this also shows that the copy was
    // renamed inside and not just saved under a new file name.
    EXPECT_NE(rw::find_object("Brute(Clone)"), nullptr) << "level 4 spawns slots 0-4";
    EXPECT_EQ(GameManager::instance->Total, 2);
    // Two frames have taken a little off the 45 seconds, and the label shows whole seconds rounded
    // down.
    EXPECT_EQ(label("/Canvas/HUD/Timer"), "00:44");
    EXPECT_EQ(GameManager::instance->Player_Vehicle->name(), "Razor(Clone)");

    ASSERT_TRUE(world->load_scene_now("MainMenu"));
    frames(2);
    EXPECT_EQ(rw::deref(PlayerCars::Instance()).cars.size(), 6u);
    // Looks through the log of both scenes, as a broken reference in the new content could be
    // logged without upsetting the checks above.
    for (const rw::runtime::LogLine& line : capture->lines())
        EXPECT_NE(line.level, rw::runtime::LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace play::test
