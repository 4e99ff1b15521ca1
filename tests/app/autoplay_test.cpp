// `ramwave autoplay` on the shipped game: the bot reaches the level scene and plays it to its end (level 0
// falls to its first rocket), and the free-drive driver drives among the enemies the store asks for; the
// exit code says whether the run reached an outcome; the seed changes what a user sees; a run touches no
// save it was not given.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/autoplay.h"
#include "app/autoplay_command.h"
#include "game/options.h"
#include "tests/play/level_fixture.h"
#include "tests/support/temp_dir.h"

namespace play::test {
namespace {

namespace fs = std::filesystem;

struct Played {
    int code;
    std::string out;
    std::string err;
};

Played autoplay(rw::app::AutoplayOptions options) {
    if (options.content.empty()) options.content = RAMWAVE_CONTENT_DIR;
    std::ostringstream out, err;
    const int code = rw::app::run_autoplay(options, out, err);
    return {code, out.str(), err.str()};
}

class Autoplay : public PlayTest {};

TEST_F(Autoplay, PlayReachesTheLevelSceneAndReportsItsHudEventsAndEnd) {
    rw::app::AutoplayOptions options;
    options.save = (content.root() / "save.db").string();
    options.max_seconds = 60.0;
    const Played r = autoplay(options);
    // The run goes on past level 0: within a minute it has no outcome yet.
    EXPECT_EQ(r.code, 1) << r.err;
    for (const std::string& line : std::vector<std::string>{
             "scene \"GamePlay\" (build index 3)", "level 0: enemies 1, coins 0, time 01:30",
             "press /Canvas/HUD/Fire", "time scale 0.007", "kill: Rattler hit by a rocket",
             "analytics event level_completed_Success_0", "level 0 won (try 1); HUD: enemies 1",
             "balance 300, unlocked levels 1", "press /Canvas/CompletePanel/Next", "level 1: enemies 2",
             "outcome:     no outcome within 60 s (stuck)", "seed:        1", " s wall, ", "x real time",
             "levels won:  ", "kills:       ", " by rocket, ",
             "events, appended to " + (content.root() / "save.analytics.jsonl").string()})
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "\n" << r.out;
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

// The whole run from a fresh save in memory, through the game's keys and buttons only: every level won
// in order, enemies destroyed by ramming, rockets and bombs, a ramp built in the editor and driven in free
// drive, and nothing left in a stuck state.
TEST(AutoplayRun, FromAFreshSaveTheBotWinsAllTenLevelsThenBuildsAndDrivesARamp) {
    const Played r = autoplay({});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    for (const std::string& line : std::vector<std::string>{
             "levels won:  10 of 10 (0 1 2 3 4 5 6 7 8 9)", "ramp:        built, driven in free drive",
             "outcome:     free drive: drove 30 s", "errors:      0", ": buying it"})
        EXPECT_NE(r.out.find(line), std::string::npos) << "missing: " << line << "\n" << r.out;
    for (int level = 0; level < 10; ++level)
        EXPECT_NE(r.out.find("level " + std::to_string(level) + " won"), std::string::npos) << level;
    // At least one kill of each kind: "kills:       N: R by ramming, K by rocket, B by bomb".
    const auto at = r.out.find("kills:       ");
    ASSERT_NE(at, std::string::npos) << r.out;
    int total = 0, ram = 0, rocket = 0, bomb = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "kills: %d: %d by ramming, %d by rocket, %d by bomb", &total,
                          &ram, &rocket, &bomb),
              4)
        << r.out.substr(at, 100);
    EXPECT_GE(ram, 1);
    EXPECT_GE(rocket, 1);
    EXPECT_GE(bomb, 1);
}

// Every level winnable: on Hard with the bot's own driving, and on Normal by a slower bot (250 ms late,
// ramming at where an enemy is, not where it will be). The summary names the difficulty played.
TEST(AutoplayRun, TheBotWinsAllTenLevelsOnHardAndHandicappedOnNormal) {
    struct Case {
        game::Difficulty difficulty;
        bool handicapped;
        const char* summary;
    };
    for (const Case& c : {Case{game::Difficulty::Hard, false, "difficulty:  hard\n"},
                          Case{game::Difficulty::Normal, true, "difficulty:  normal, handicapped bot\n"}}) {
        SCOPED_TRACE(c.summary);
        rw::app::AutoplayOptions options;
        options.difficulty = c.difficulty;
        options.handicapped = c.handicapped;
        const Played r = autoplay(options);
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("levels won:  10 of 10"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
    }
    EXPECT_EQ(game::options().difficulty, game::Difficulty::Normal)
        << "a run leaves the options as it found them";
}

// Seeds that once got the bot stuck on level 6 (6, 7, 11) and two that got it stuck on level 7 while its
// blast handling was wrong: each wins all ten levels on Normal. One process, one seed after another: the
// game's class-wide instances keep two worlds from running side by side.
TEST(AutoplaySeeds, TheBotWinsAllTenLevelsOnSeedsThatOnceGotItStuck) {
    for (const std::uint32_t seed : {6u, 7u, 11u, 14u, 29u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        rw::app::AutoplayOptions options;
        options.seed = seed;
        options.levels = 10;
        const Played r = autoplay(options);
        EXPECT_NE(r.out.find("levels won:  10 of 10"), std::string::npos)
            << r.out.substr(r.out.find("summary"));
    }
}

// The levels are not too soft: a player who only dismisses the hints and never touches the keys loses
// every level from the second on (destroyed, or out of time).
TEST_F(Autoplay, AnIdlePlayerLosesEveryLevelFromTheSecondOn) {
    start(RAMWAVE_CONTENT_DIR);
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        store.set_int(keys::SelectedLevelIndex, level);
        world->set_time_scale(1.0f);  // as the fail panel's restart does
        ASSERT_TRUE(world->load_scene_now("GamePlay"));
        const double give_up = world->real_time() + 400.0;
        auto shown = [&](const char* path) {
            const rw::SceneObject* object = world->find_path(path);
            return object != nullptr && object->active_in_hierarchy();
        };
        while (!shown("/Canvas/CompletePanel") && !shown("/Canvas/FailPanel") &&
               world->real_time() < give_up) {
            if (shown("/Canvas/HintPanel"))
                world->find_path("/Canvas/HintPanel/Ok")->get_component<rw::Button>()->click();
            frames(30);
        }
        EXPECT_TRUE(shown("/Canvas/FailPanel"));
        EXPECT_FALSE(shown("/Canvas/CompletePanel"));
    }
}

// Exit codes: 0 an outcome, 1 stuck or errors logged, 2 content that cannot be used, which a broken
// scene ends at once instead of waiting out --max-seconds.
struct ExitCase {
    const char* what;
    const char* file;  // a shipped file replaced in a copy of the content; none: the shipped content
    const char* text;  // its new text; null removes it
    double max_seconds;
    int code;
    std::string outcome;  // "outcome:" line, with "<root>/" for the copy's folder
    double at_most;       // simulated seconds the run may take
};

TEST(AutoplayExit, SaysWhetherTheRunReachedAnOutcome) {
    const char* broken =
        R"({"kind": "scene", "objects": [{"name": "X", "components": [{"$type": "Nope"}]}]})";
    const ExitCase cases[] = {
        {"no outcome in time", nullptr, nullptr, 5.0, 1, "no outcome within 5 s (stuck)", 6.0},
        {"errors logged on the way", "resources/SoundsManager.json", nullptr, 30.0, 1,
         "no outcome within 30 s (stuck)", 31.0},
        {"a level that cannot be loaded", "scenes/GamePlay.json", broken, 1200.0, 2,
         "scene \"GamePlay\" could not be loaded: <root>/scenes/GamePlay.json: "
         "/objects/0/components/0/$type: "
         "unknown component type \"Nope\"",
         20.0},
        {"a start-up scene that cannot be loaded", "scenes/Startup.json", broken, 1200.0, 2,
         "scene \"Startup\" could not be loaded: <root>/scenes/Startup.json: /objects/0/components/0/$type: "
         "unknown component type \"Nope\"",
         0.0},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const rw::test::TempDir dir;
        rw::app::AutoplayOptions options;
        options.max_seconds = c.max_seconds;
        std::string outcome = c.outcome;
        if (c.file != nullptr) {
            const fs::path root = dir / "content";
            fs::copy(RAMWAVE_CONTENT_DIR, root, fs::copy_options::recursive);
            if (c.text != nullptr)
                std::ofstream(root / c.file) << c.text;
            else
                fs::remove(root / c.file);
            options.content = root.string();
            if (const auto at = outcome.find("<root>"); at != std::string::npos)
                outcome.replace(at, 6, root.string());
        }
        const Played r = autoplay(options);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_NE(r.out.find("outcome:     " + outcome + "\n"), std::string::npos) << r.out;
        const auto time = r.out.find("  time:        ");
        ASSERT_NE(time, std::string::npos);
        EXPECT_LE(std::stod(r.out.substr(time + 15)), c.at_most) << r.out;
    }
    rw::app::AutoplayOptions options;
    options.content = "/nonexistent/ramwave";
    const Played r = autoplay(options);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "ramwave autoplay: the content folder /nonexistent/ramwave (--content) is not a folder\n");
}

/// The play-by-play and summary without the wall-clock line, which differs from run to run.
std::string replayable(const std::string& out) {
    std::string kept;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("  time:")) kept += line + "\n";
    return kept;
}

TEST(AutoplaySeed, TheSameSeedReplaysTheRunAndAnotherChangesIt) {
    rw::app::AutoplayOptions options;
    options.max_seconds = 12.0;
    const std::string first = replayable(autoplay(options).out);
    EXPECT_EQ(replayable(autoplay(options).out), first);
    options.seed = 2;
    const std::string second = replayable(autoplay(options).out);
    EXPECT_NE(second, first);
    EXPECT_NE(second.find("seed:        2"), std::string::npos);
}

/// Sets an environment variable while it lives.
class Env {
public:
    Env(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~Env() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(AutoplaySave, WithoutSaveNothingIsWrittenAndEachSaveKeepsItsOwnEventLog) {
    const rw::test::TempDir home;
    const Env data("XDG_DATA_HOME", (home / "data").string()), user("HOME", home.path().string());
    rw::app::AutoplayOptions options;
    options.max_seconds = 20.0;  // past the menu's first analytics events
    const Played memory = autoplay(options);
    EXPECT_NE(memory.out.find("events, written nowhere (no --save: the run's save was in memory)"),
              std::string::npos)
        << memory.out;
    EXPECT_TRUE(fs::is_empty(home.path())) << "a run without --save wrote into the player's data folder";

    const rw::test::TempDir saves;
    for (const char* name : {"a", "b"}) {
        options.save = (saves / (std::string(name) + ".db")).string();
        autoplay(options);
        std::ifstream log(saves / (std::string(name) + ".analytics.jsonl"));
        std::string first;
        EXPECT_TRUE(std::getline(log, first)) << name << ": no events in its own log";
    }
    EXPECT_FALSE(fs::exists(saves / "analytics.jsonl"));

    fs::create_directory(saves / "folder");
    options.save = (saves / "folder").string();
    const Played refused = autoplay(options);
    EXPECT_NE(refused.out.find("events, written nowhere (the save could not be used)"), std::string::npos);
    EXPECT_FALSE(fs::exists(saves / "folder.analytics.jsonl"));
    EXPECT_TRUE(fs::is_empty(home.path()));
}

// Failures reported the right way round: progress that could not be written fails the run, while an
// event log that cannot be written only costs its events (one warning, counted in the summary).
TEST(AutoplaySave, ALostSaveWriteFailsTheRunAndALostEventOnlyWarns) {
    const rw::test::TempDir saves;
    rw::app::AutoplayOptions options;
    options.max_seconds = 20.0;  // past the menu's first analytics events and save writes

    fs::create_directory(saves / "log.analytics.jsonl");
    options.save = (saves / "log.db").string();
    const Played log = autoplay(options);
    EXPECT_NE(log.out.find("events, 0 appended to " + (saves / "log.analytics.jsonl").string() + ", "),
              std::string::npos)
        << log.out;
    EXPECT_NE(log.out.find("  errors:      0\n"), std::string::npos) << log.out;
    const auto warning = log.err.find("ramwave: warning: cannot write the event log");
    EXPECT_NE(warning, std::string::npos) << log.err;
    EXPECT_EQ(log.err.find("cannot write the event log", warning + 20), std::string::npos)
        << "told more than once:\n"
        << log.err;

    // A file size limit stands in for a full disk: the save's journal soon cannot grow.
    options.save = (saves / "full.db").string();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 48 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const Played full = autoplay(options);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find("progress from now on will not be kept"), std::string::npos) << full.err;
    EXPECT_NE(full.out.find("  save:        writes to " + options.save + " failed"), std::string::npos)
        << full.out;
    EXPECT_EQ(full.out.find("  errors:      0\n"), std::string::npos) << full.out;
}

}  // namespace
}  // namespace play::test
