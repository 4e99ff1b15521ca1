// `ramwave autoplay` on the shipped game: the bot reaches the level scene and plays it to its end, and the
// free-drive driver drives among the enemies the store asks for.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/autoplay.h"
#include "app/autoplay_command.h"
#include "tests/play/level_fixture.h"

namespace play::test {
namespace {

class Autoplay : public PlayTest {};

TEST_F(Autoplay, PlayReachesTheLevelSceneAndReportsItsHudEventsAndEnd) {
    rw::app::AutoplayOptions options;
    options.save = (content.root() / "save.db").string();
    options.max_seconds = 300.0;
    std::ostringstream out, err;
    EXPECT_EQ(rw::app::run_autoplay(options, out, err), 0) << err.str();
    const std::string log = out.str();
    for (const char* line :
         {"scene \"GamePlay\" (build index 3)", "level 0: enemies 1, coins 0, time 01:30", "message: \"",
          "analytics event level_started_PauseGame_0", "analytics event level_failed_Fail_0",
          "level 0 timed out; HUD: enemies 1, coins 0, time 00:00", "outcome:     level 0 timed out"})
        EXPECT_NE(log.find(line), std::string::npos) << "missing: " << line << "\n" << log;
}

TEST_F(Autoplay, FreeDriveDriverDrivesAmongTheStoredNumberOfEnemies) {
    rw::app::register_scene_drivers();
    store.set_int(keys::Seleced_Vehicle_cars, 2);
    start(RAMWAVE_CONTENT_DIR);
    ASSERT_TRUE(world->load_scene_now("FreeModeScene"));
    std::vector<std::string> said;
    rw::app::AutoplayContext bot(*world, [&](const std::string& line) { said.push_back(line); });
    bot.scene_changed();
    const auto& drive = rw::app::scene_drivers().at("FreeModeScene");
    while (!bot.finished() && world->real_time() < 60.0) {
        frames(1);
        drive(bot);
    }
    EXPECT_EQ(bot.outcome(), "free drive: drove 30 s among 3 enemies");
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "free drive: Rustbucket(Clone) among 3 enemies");
    EXPECT_NE(std::find(said.begin(), said.end(), "press /Canvas/PausePanel/Resume"), said.end());
}

}  // namespace
}  // namespace play::test
