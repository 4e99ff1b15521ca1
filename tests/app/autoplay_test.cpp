// `ramwave play` on the shipped game: the bot reaches the level scene and plays it to its end (level 0
// falls to its first rocket), and the free-drive driver drives among the enemies the store asks for.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/autoplay.h"
#include "app/play_command.h"
#include "tests/play/level_fixture.h"

namespace play::test {
namespace {

class Autoplay : public PlayTest {};

TEST_F(Autoplay, PlayReachesTheLevelSceneAndReportsItsHudEventsAndEnd) {
    rw::app::PlayOptions options;
    options.save = (content.root() / "save.db").string();
    options.max_seconds = 300.0;
    std::ostringstream out, err;
    EXPECT_EQ(rw::app::run_play(options, out, err), 0) << err.str();
    const std::string log = out.str();
    for (const char* line :
         {"scene \"GamePlay\" (build index 3)", "level 0: enemies 1, coins 0, time 01:30",
          "press /Canvas/HUD/Fire", "time scale 0.007", "analytics event level_completed_Success_0",
          "level 0 won; HUD: enemies 1", "balance 300, unlocked levels 1", "outcome:     level 0 won"})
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
    // Rammed enemies are destroyed in free drive too: fewer may be left at the end.
    EXPECT_EQ(bot.outcome().rfind("free drive: drove 30 s among ", 0), 0u) << bot.outcome();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "free drive: Rustbucket(Clone) among 3 enemies");
    EXPECT_NE(std::find(said.begin(), said.end(), "press /Canvas/PausePanel/Resume"), said.end());
}

}  // namespace
}  // namespace play::test
