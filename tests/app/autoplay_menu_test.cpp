// `ramwave autoplay`: the bot walks the start-up scene and the menu into "GamePlay" by pressing buttons,
// and the analytics events land in the event log beside the save, named after it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/autoplay_command.h"
#include "tests/support/temp_dir.h"

namespace menu::test {
namespace {

// Plays from a fresh save for at most 16 seconds and checks the printed play-by-play, then the
// event log. The exit code is not looked at.
TEST(AutoplayMenu, TheBotPressesItsWayFromStartUpIntoGamePlayAndSaysSo) {
    const rw::test::TempDir dir;
    rw::app::AutoplayOptions options;
    options.save = (dir / "save.db").string();
    options.max_seconds = 16.0;
    std::ostringstream out, err;
    rw::app::run_autoplay(options, out, err);
    const std::string play = out.str();

    const std::vector<std::string> expected = {
        "scene \"Startup\"",
        "press /Canvas/ConsentPanel/Accept",
        "scene \"MainMenu_PL\" (build index 2)",
        "press /Canvas/Menus/MainPanel/Play",
        "garage: Rustbucket is owned",
        "garage: Sandviper costs 600, balance 0: not yet",
        "press /Canvas/Menus/Garage/Next",
        "garage: choosing Rustbucket",
        "press /Canvas/Menus/Garage/OwnedCar/Select",
        "level selection: 1 of 10 levels playable; choosing Level1",
        "press /Canvas/Menus/LevelSelection/Level1",
        "scene \"GamePlay\" (build index 3)",
    };
    // Each search starts where the previous line was found, so the order counts while other output
    // may stand in between.
    std::size_t at = 0;
    for (const std::string& line : expected) {
        const std::size_t found = play.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, in order: " << line << "\n" << play;
        at = found;
    }
    // Here `at` is the start of the GamePlay line, so only errors printed before that scene count.
    EXPECT_EQ(play.substr(0, at).find("error:"), std::string::npos) << "the menus ran without errors\n"
                                                                    << play;

    // The log takes the save's name without its extension: save.db gives save.analytics.jsonl.
    std::ifstream log(dir / "save.analytics.jsonl");
    std::vector<std::string> events;
    // A line that is not JSON or has no "event" throws, which fails the test.
    for (std::string line; std::getline(log, line);)
        events.push_back(nlohmann::json::parse(line).at("event"));
    // An assertion, as the two lines below index the list; later events are allowed. The button
    // Level1 is logged as level 0.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "level_started_OnPlay_MainMenu");
    EXPECT_EQ(events[1], "level_started_LevelSelection_0");
}

}  // namespace
}  // namespace menu::test
