#pragma once
// A small menu world for the garage, settings, sound and analytics tests: a three-car catalog (free,
// 100, 250), the main-menu controller with bare panels (panel 4 holds the settings panel), a sound
// manager resource, and empty "GamePlay" and "FreeModeScene" scenes to hand over to.

#include <string>
#include <vector>

#include "app/register_all_types.h"
#include "menu/pl_main_menu_handler.h"
#include "menu/sounds_manager.h"
#include "runtime/core/fixture.h"
#include "runtime/core/world.h"

namespace menu::test {

/// Records what the sources ask the audio device to do.
class RecordingAudio final : public rw::runtime::AudioDevice {
public:
    struct Call {
        std::string what;  // "play" or "stop"
        std::string clip;  // clip name for "play"
        float volume = 0.0f;
    };
    std::vector<Call> calls;

    void play(const rw::Component&, const rw::Asset& clip, float volume, bool) override {
        calls.push_back({"play", clip.name(), volume});
    }
    void stop(const rw::Component&) override { calls.push_back({"stop", {}, 0.0f}); }
};

class MenuTest : public rw::test::WorldTest {
protected:
    void SetUp() override { rw::app::register_all_types(); }

    /// Writes the small menu content.
    void write_content() {
        content.build({"Menu", "GamePlay", "FreeModeScene"});
        content.write("scenes/GamePlay.json", R"({"kind": "scene", "objects": []})");
        content.write("scenes/FreeModeScene.json", R"({"kind": "scene", "objects": []})");
        content.write("audio/click.json", R"({"kind": "audio_clip", "length": 0.5, "waveform": "tone"})");
        content.write("audio/nitro.json", R"({"kind": "audio_clip", "length": 2.0, "waveform": "noise"})");
        content.write("audio/menu.json", R"({"kind": "audio_clip", "length": 30.0, "waveform": "chord"})");
        content.write("audio/race.json", R"({"kind": "audio_clip", "length": 30.0, "waveform": "chord"})");
        content.write("resources/SoundsManager.json",
                      R"({"kind": "template", "root": {"name": "SoundsManager", "components": [
            {"$type": "AudioSource"}, {"$type": "AudioSource", "loop": true},
            {"$type": "SoundsManager", "SourceAudio_sounds": "/SoundsManager:AudioSource",
             "SourceAudio_music": "/SoundsManager:AudioSource#1", "ButtonClip": "asset:audio/click.json",
             "NITRO": "asset:audio/nitro.json", "InGameBGs": ["asset:audio/race.json"],
             "MainMenuBGs": ["asset:audio/menu.json"]}]}})");
        for (const char* car : {"Free", "Cheap", "Dear"})
            content.write(std::string("templates/") + car + ".json",
                          std::string(R"({"kind": "template", "root": {"name": ")") + car + R"(Showcase"}})");
        content.write("resources/PlayerCars.json", R"({"kind": "data", "$type": "PlayerCars", "cars": [
            {"playerCarShowcase": "asset:templates/Free.json", "price": 0},
            {"playerCarShowcase": "asset:templates/Cheap.json", "price": 100},
            {"playerCarShowcase": "asset:templates/Dear.json", "price": 250}]})");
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
    /// Enters the menu scene again in the running world.
    PL_MainMenuHandler& reenter() {
        EXPECT_TRUE(world->load_scene_now("Menu"));
        return rw::deref(PL_MainMenuHandler::Instance());
    }

    rw::SceneObject& object(std::string_view path) const { return rw::deref(world->find_path(path)); }
    bool active(std::string_view path) const { return object(path).active_self(); }
    /// The names of the display copies that are active.
    std::vector<std::string> shown_cars(const PL_MainMenuHandler& menu) const {
        std::vector<std::string> names;
        for (const auto& car : menu.createdCars)
            if (car && car->active_self()) names.push_back(car->name());
        return names;
    }
    std::string buy_label() const {
        return object("/Garage/Buy/Frame/Label").get_component<rw::Text>()->text;
    }

    rw::test::ContentDir content;
    RecordingAudio audio;
};

}  // namespace menu::test
