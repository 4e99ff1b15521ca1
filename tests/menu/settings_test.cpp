// The settings panel: stored and applied volumes, the recommended toggle, the quality buttons.

#include <gtest/gtest.h>

#include "menu/settings.h"
#include "menu_fixture.h"
#include "platform/render.h"
#include "platform/store.h"
#include "tests/support/group_recording_store.h"

namespace menu::test {
namespace {

// Drives the settings panel through its sliders, toggle and quality operations, and compares what
// ends up in the store, in the widgets and on the two SoundsManager audio sources. The panel has
// to be opened before a widget is looked up, because the lookups go through objects under "/P4".
// Persistence is tested by changing a value, entering the menu again and reading the widgets of
// the reopened panel. Quality changes are followed over time as well, since the loading panel
// covers the settings for a while before they return.
class SettingsTest : public MenuTest {
protected:
    /// Enters the menu (or enters it again) and opens the settings panel, which creates it.
    Settings& open_settings(bool first_entry = true) {
        // Entering again does not clear the store, so a second opening shows what the first one
        // saved.
        PL_MainMenuHandler& menu = first_entry ? enter_menu() : reenter();
        menu.EnableMenu(&object("/P4"));
        return rw::deref(object("/P4").get_component<Settings>());
    }
    rw::Slider& slider(std::string_view name) const {
        return rw::deref(object(std::string("/P4/") + std::string(name)).get_component<rw::Slider>());
    }
    rw::Toggle& toggle() const { return rw::deref(object("/P4/Recommended").get_component<rw::Toggle>()); }
    SoundsManager& sounds() const { return rw::deref(SoundsManager::Instance()); }
};

TEST_F(SettingsTest, AFreshPanelOpensOnTheRecommendedSettings) {
    open_settings();
    EXPECT_EQ(slider("Sounds").value(), 1.0f);
    EXPECT_EQ(slider("Music").value(), 1.0f);
    EXPECT_TRUE(toggle().is_on());
    // The fallback 0 differs from the expected 1, so a key that opening the panel never wrote
    // would fail here.
    for (const char* key : {"SoundsVolume", "MusicVolume", "SteerSenstivity"})
        EXPECT_EQ(store.get_float(key, 0.0f), 1.0f) << key;
    EXPECT_EQ(store.get_int("RecomendedTiltSenstivity", -1), 1);
}

TEST_F(SettingsTest, MovingASliderLeavesTheRecommendedSettingsAndTheNextEntryKeepsTheVolumes) {
    struct Case {
        const char* slider;
        const char* key;  // null: the value is not stored
    };
    for (const Case& c :
         {Case{"Sounds", "SoundsVolume"}, Case{"Music", "MusicVolume"}, Case{"Steering", nullptr}}) {
        SCOPED_TRACE(c.slider);
        // Without this, the 0.3 saved for "Sounds" would still be there in the "Music" case, which
        // expects full sound volume.
        store.erase_all();
        open_settings();
        slider(c.slider).slide(0.3f);
        EXPECT_FALSE(toggle().is_on());
        EXPECT_EQ(store.get_int("RecomendedTiltSenstivity", -1), 0);
        // Just the moved slider's volume drops to 0.3. For "Steering" both volumes stay at 1,
        // although the recommended toggle still goes off.
        const float sounds_volume = std::string(c.slider) == "Sounds" ? 0.3f : 1.0f;
        const float music_volume = std::string(c.slider) == "Music" ? 0.3f : 1.0f;
        EXPECT_EQ(store.get_float("SoundsVolume", -1.0f), sounds_volume);
        EXPECT_EQ(store.get_float("MusicVolume", -1.0f), music_volume);
        EXPECT_EQ(sounds().SourceAudio_sounds->volume, sounds_volume);
        EXPECT_EQ(sounds().SourceAudio_music->volume, music_volume);

        // Enters again without erasing, so the toggle and volumes must be rebuilt from the stored
        // 0 and 0.3.
        open_settings(false);
        EXPECT_FALSE(toggle().is_on());
        EXPECT_EQ(slider("Sounds").value(), sounds_volume);
        EXPECT_EQ(slider("Music").value(), music_volume);
        EXPECT_EQ(sounds().SourceAudio_sounds->volume, sounds_volume);
    }
}

TEST_F(SettingsTest, SwitchingTheRecommendedSettingsBackOnRestoresFullVolumeEverywhere) {
    open_settings();
    slider("Music").slide(0.2f);
    // Moving the slider has already switched the toggle off, so this press switches it on.
    toggle().press();
    EXPECT_TRUE(toggle().is_on());
    EXPECT_EQ(store.get_int("RecomendedTiltSenstivity", -1), 1);
    EXPECT_EQ(store.get_float("MusicVolume", -1.0f), 1.0f);
    EXPECT_EQ(slider("Music").value(), 1.0f);
    EXPECT_EQ(sounds().SourceAudio_music->volume, 1.0f) << "what is heard follows the slider";
    toggle().press();
    EXPECT_FALSE(toggle().is_on());
    EXPECT_EQ(store.get_int("RecomendedTiltSenstivity", -1), 0);
}

TEST_F(SettingsTest, SwitchingTheRecommendedSettingsOnReachesTheSaveAsOneGroup) {
    rw::test::GroupRecordingStore saved(store);
    enter_menu(saved).EnableMenu(&object("/P4"));
    toggle().press();  // off
    // Forgets the writes made by entering the menu and by the first press, leaving the second
    // press alone in the record.
    saved.units.clear();
    toggle().press();
    // One inner list means one group. Splitting the four keys over two groups, or writing them in
    // another order, fails the comparison.
    EXPECT_EQ(saved.units,
              (std::vector<std::vector<std::string>>{
                  {"RecomendedTiltSenstivity", "SteerSenstivity", "MusicVolume", "SoundsVolume"}}));
}

TEST_F(SettingsTest, AQualityButtonSwitchesLevelBehindTheLoadingPanelForOneSecond) {
    struct Case {
        const char* operation;
        const char* mark;
        int level;
        std::vector<std::string> lines;
    };
    // Starting from level 3, the low and medium cases log 3, the level before the switch, while
    // the high case logs the new level 5.
    const std::vector<Case> cases = {
        {"GraphicsLow", "/P4/Low", 0, {"low", "current settings: 3"}},
        {"GraphicsMedium", "/P4/Medium", 2, {"Medium", "current settings: 3"}},
        {"GraphicsHigh", "/P4/High", 5, {"High", "current settings: 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        Settings& settings = open_settings();
        // No case ends on level 3, so a button that did nothing would be caught.
        rw::quality::set_level(3);
        capture->clear();
        // Calls the operation by its registered name instead of the C++ method, so the lookup is
        // exercised too.
        settings.class_info().find_operation(c.operation, 0)->call(&settings, {});
        EXPECT_EQ(rw::quality::level(), c.level);
        std::vector<std::string> lines;
        for (const auto& line : capture->lines()) lines.push_back(line.text);
        EXPECT_EQ(lines, c.lines);
        // Exactly one of the three marks may be enabled, so the marks of the other two levels must
        // be off.
        for (const char* mark : {"/P4/Low", "/P4/Medium", "/P4/High"})
            EXPECT_EQ(object(mark).get_component<rw::Image>()->enabled(), std::string(mark) == c.mark)
                << mark;
        EXPECT_TRUE(active("/P5"));
        EXPECT_FALSE(active("/P4"));
        // 0.9 s and then 0.2 s more put the checks on either side of the one-second mark, at about
        // 0.9 s and 1.1 s.
        seconds(0.9);
        EXPECT_TRUE(active("/P5"));
        seconds(0.2);
        EXPECT_FALSE(active("/P5"));
        EXPECT_TRUE(active("/P4"));
    }
}

TEST_F(SettingsTest, OutsideTheMainMenuAQualityButtonLeavesThePanelsAlone) {
    Settings& settings = open_settings();
    settings.IsMainMenu = false;
    settings.GraphicsLow();
    EXPECT_EQ(rw::quality::level(), 0);
    // Waits past the one second after which the panels would swap back, so a delayed change would
    // show as well.
    seconds(1.5);
    EXPECT_TRUE(active("/P4"));
    EXPECT_FALSE(active("/P5"));
}

}  // namespace
}  // namespace menu::test
