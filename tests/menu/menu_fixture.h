/*
 * Writes a complete small game into a content folder, starts a world on it, loads the menu scene
 * and hands back its controller. The order is fixed: content first, then the world, then the audio
 * device, then the scene load, and reenter repeats only the last step. The tests act on the
 * returned controller and read the outcome through scene paths, the store and the recorded audio.
 * The paths in the JSON, in the helpers and in the tests have to agree, since objects are found by
 * those strings.
 */
#pragma once
// A small menu world for the garage, settings and menu-button tests: a three-car catalog (free, 100,
// 250), the main-menu controller with bare panels (panel 4 holds the settings panel), the sound
// manager resource, and empty "GamePlay" and "FreeModeScene" scenes to hand over to.

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/sounds_manager.h"
#include "menu/pl_main_menu_handler.h"

namespace menu::test {

// Its write_content hides the one in GameTest, which is not virtual, so the calls made here write
// the menu content.
class MenuTest : public game::test::GameTest {
protected:
    /// Writes the small menu content.
    void write_content() {
        content.build({"Menu", "GamePlay", "FreeModeScene"});
        content.write("scenes/GamePlay.json", R"({"kind": "scene", "objects": []})");
        content.write("scenes/FreeModeScene.json", R"({"kind": "scene", "objects": []})");
        game::test::write_sounds(content);
        // Free becomes a template whose root is named "FreeShowcase"; its copies are called
        // "FreeShowcase(Clone)", the name the ownership keys are built from.
        for (const char* car : {"Free", "Cheap", "Dear"})
            content.write(std::string("templates/") + car + ".json",
                          std::string(R"({"kind": "template", "root": {"name": ")") + car + R"(Showcase"}})");
        // The order of this list gives the car indices 0, 1 and 2, which the garage tests rely on
        // for wrapping and prices.
        content.write("resources/PlayerCars.json", R"({"kind": "data", "$type": "PlayerCars", "cars": [
            {"playerCarShowcase": "asset:templates/Free.json", "price": 0},
            {"playerCarShowcase": "asset:templates/Cheap.json", "price": 100},
            {"playerCarShowcase": "asset:templates/Dear.json", "price": 250}]})");
        // P0 is the only panel active at load, and "Menus" lists the panels by index. The sliders
        // and the toggle in P4 reach Settings through their bindings, so a change of value runs
        // the same operation as in play.
        content.write("scenes/Menu.json", R"({"kind": "scene", "objects": [
            {"name": "Menu", "components": [{"$type": "PL_MainMenuHandler",
              "WheelButton": "/Garage/Wheel", "steeringButton": "/Garage/Steering", "ColorButton": "/Garage/Color",
              "ConfigrationButton": "/Garage/Configuration", "CustomizeButton": "/Garage/Customize",
              "Count_Text": "/Count", "carSpawnLocation": "/Spot",
              "Menus": ["/P0", "/P1", "/P2", "/P3", "/P4", "/P5"],
              "loadingScreen": "/Loading", "currency": "/Currency",
              "buyCarButton": "/Garage/Buy", "selectCarButton": "/Garage/Select",
              "unlockCarsBtn": "/UnlockCars", "unlockLevelsBtn": "/UnlockLevels"}]},
            {"name": "Spot", "position": [4, 0, 2], "rotation": [0, 90, 0]},
            {"name": "P0"}, {"name": "P1", "active": false}, {"name": "P2", "active": false},
            {"name": "P3", "active": false}, {"name": "P5", "active": false},
            {"name": "P4", "active": false, "components": [{"$type": "Settings", "IsMainMenu": true,
              "SoundsSlider": "/P4/Sounds", "MusicSlider": "/P4/Music", "SteerSenstivityToggle": "/P4/Recommended",
              "low": "/P4/Low", "medium": "/P4/Medium", "high": "/P4/High"}], "children": [
              {"name": "Sounds", "components": [{"$type": "Slider", "on_value_changed": [
                {"target": "/P4:Settings", "op": "OnSoundValueChange", "arg": "/P4/Sounds"}]}]},
              {"name": "Music", "components": [{"$type": "Slider", "on_value_changed": [
                {"target": "/P4:Settings", "op": "OnMusicValueChange", "arg": "/P4/Music"}]}]},
              {"name": "Steering", "components": [{"$type": "Slider", "on_value_changed": [
                {"target": "/P4:Settings", "op": "OnSteerSenstivtyValueChange", "arg": "/P4/Steering"}]}]},
              {"name": "Recommended", "components": [{"$type": "Toggle", "on_value_changed": [
                {"target": "/P4:Settings", "op": "RecomendedSenstivty", "arg": "/P4/Recommended"}]}]},
              {"name": "Low", "components": [{"$type": "Image"}]},
              {"name": "Medium", "components": [{"$type": "Image"}]},
              {"name": "High", "components": [{"$type": "Image"}]}]},
            {"name": "Loading", "active": false},
            {"name": "Count", "components": [{"$type": "Text"}]},
            {"name": "Currency", "components": [{"$type": "Text"}]},
            {"name": "UnlockCars"}, {"name": "UnlockLevels"},
            {"name": "Garage", "children": [
              {"name": "Buy", "children": [{"name": "Frame", "children": [{"name": "Label", "components": [{"$type": "Text"}]}]}]},
              {"name": "Select"},
              {"name": "Wheel"}, {"name": "Steering"}, {"name": "Color"}, {"name": "Configuration"},
              {"name": "Customize", "active": false}]}]})");
    }

    /// Starts a world on the small content and enters the menu.
    PL_MainMenuHandler& enter_menu() {
        write_content();
        start(content.root());
        world->set_audio_device(&audio);
        return reenter();
    }
    /// As enter_menu, with the world's save reached through `save` (a store recording what reaches `store`).
    PL_MainMenuHandler& enter_menu(rw::Store& save) {
        // Same order as in the other overload, but the store goes in through the options. The
        // world receives only a pointer, so `save` has to stay alive while the world uses it.
        write_content();
        rw::runtime::WorldOptions options;
        options.content_root = content.root();
        options.store = &save;
        start(std::move(options));
        world->set_audio_device(&audio);
        return reenter();
    }
    /// Enters the menu scene again in the running world.
    PL_MainMenuHandler& reenter() {
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns a reference. If the load fails, the failure is recorded and execution goes on to
        // deref.
        EXPECT_TRUE(world->load_scene_now("Menu"));
        return rw::deref(PL_MainMenuHandler::Instance());
    }

    // Finds inactive objects as well, which is how tests reach panels that start closed.
    rw::SceneObject& object(std::string_view path) const { return rw::deref(world->find_path(path)); }
    // Reads the object's own flag, so an inactive parent makes no difference to the answer.
    bool active(std::string_view path) const { return object(path).active_self(); }
    /// The names of the display copies that are active.
    std::vector<std::string> shown_cars(const PL_MainMenuHandler& menu) const {
        std::vector<std::string> names;
        // An entry may be null, and a copy that exists may be hidden; both are left out. The names
        // come in the order of createdCars, so two visible copies would show up as two entries.
        for (const auto& car : menu.createdCars)
            if (car && car->active_self()) names.push_back(car->name());
        return names;
    }
    std::string buy_label() const {
        // The text sits two levels below the button. It is empty when the displayed car is owned,
        // or before a car is shown.
        return object("/Garage/Buy/Frame/Label").get_component<rw::Text>()->text;
    }
};

}  // namespace menu::test
