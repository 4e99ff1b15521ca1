/*
 * Plays the game with the bot from start to finish and turns the result into a summary and an exit
 * code. run_autoplay opens the content, the store and the world, hooks callbacks into the world,
 * loads the first scene of the build list and hands over to play_run, which alternates frames with
 * calls to the active scene's driver. The callbacks print the play-by-play as things happen and
 * gather scenes, errors and load failures in a RunWatch; the drivers fill the bot's RunRecord.
 * Both feed the summary, and the exit code rests on the watch and the bot's outcome.
 * add_autoplay_command only binds the options and stores a runner, so nothing is played while the
 * command line is parsed.
 */
#include "app/autoplay_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <vector>

#include "app/autoplay.h"
#include "app/content_folder.h"
#include "app/register_all_types.h"
#include "app/save_command.h"
#include "game/keys.h"
#include "runtime/content/content.h"
#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/services/event_log.h"
#include "runtime/store/memory_store.h"
#include "runtime/store/open_save.h"
#include "runtime/store/save_file_error.h"
#include "runtime/store/sqlite_store.h"

namespace rw::app {

namespace {

// Pads to eight characters so that the lines stay in column: 12.5 gives "[   12.50] ", and the
// longest run allowed, 86400.00, just fills the width.
std::string stamp(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "[%8.2f] ", seconds);
    return buffer;
}

// Drops trailing zeros, so a limit of 3600.0 reads "3600" and a time scale of 0.5 reads "0.5".
std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

using Say = std::function<void(const std::string&)>;

std::string fixed(double v, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

/// The music the game starts (a looping clip), said in the play-by-play: the game's random draw a user
/// hears.
class MusicReporter final : public runtime::AudioDevice {
public:
    explicit MusicReporter(std::function<void(const std::string&)> say) : m_say(std::move(say)) {}
    void play(const Component&, const Asset& clip, float, bool loop) override {
        // Sounds played once are passed over, or they would drown the play-by-play.
        if (loop) m_say("music \"" + clip.name() + "\"");
    }
    void stop(const Component&) override {}

private:
    std::function<void(const std::string&)> m_say;
};

// CLI11 takes an empty string as accepted and any other as the error message. Parsing must use up
// the whole text: "12x" stops at the x and is refused, as are "-1", an empty text and 4294967296,
// which overflows 32 bits.
const CLI::Validator k_seed_check(
    [](std::string& text) {
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc{} && end == text.data() + text.size()
                   ? std::string{}
                   : "must be a whole number from 0 to 4294967295, got '" + text + "'";
    },
    "");

/// The handicapped bot's reaction time, in seconds.
constexpr double k_handicap_reaction = 0.25;

// Works as k_seed_check does, with a range on top. "nan" and "inf" do parse as doubles, but NaN
// fails both comparisons and infinity the upper one, so neither gets through as a limit.
const CLI::Validator k_seconds_check(
    [](std::string& text) {
        double value = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        const bool ok = error == std::errc{} && end == text.data() + text.size() && value >= 1.0 &&
                        value <= k_max_seconds_limit;
        // The cast to int makes the message say 86400 and not 86400.000000.
        return ok ? std::string{}
                  : "must be a number of seconds from 1 to " +
                        std::to_string(static_cast<int>(k_max_seconds_limit)) + ", got '" + text + "'";
    },
    "");

/// The save the run plays on. Without --save it is a throwaway one: the player's own save and event log
/// stay untouched. With it, the save and the event log beside it. Throws runtime::SaveFileError when the
/// save must not be played on (it cannot be read, or another game has it open).
std::unique_ptr<Store> open_run_store(const AutoplayOptions& options, std::ostream& err,
                                      std::unique_ptr<runtime::EventLog>& event_log) {
    // event_log stays null on this path; the summary and run_autoplay both test for that.
    if (options.save.empty()) return std::make_unique<runtime::MemoryStore>();
    std::unique_ptr<Store> store = runtime::open_save(
        options.save, [&err](const std::string& line) { err << "ramwave: " << line << "\n"; });
    // A save that could not be opened (the store fell back to memory) gets no event log either.
    event_log = runtime::EventLog::for_save(*store);
    // A lost analytics event is no failure of the run: told once, counted in the summary.
    if (event_log) {
        // The callback keeps a reference to err, so the stream has to live as long as the event
        // log.
        event_log->report_losses_to([&err](const std::string& reason) {
            err << "ramwave: warning: " << reason << "; analytics events from now on are not kept\n";
        });
    }
    return store;
}

/// What the run keeps of the world's reports.
struct RunWatch {
    std::vector<std::string> scenes_seen;  // in the order first visited
    // Counts error lines of the log; a single one is enough to make the exit code non-zero.
    int errors = 0;
    std::string last_error;
    std::string load_failure;  // a scene that could not be loaded ends the run
    // Starts at normal speed, so a first report of scale 1 is not told as a change.
    float last_scale = 1.0f;
};

/// Tells the world's scene loads, time-scale changes, analytics events and errors (every log line when
/// verbose) in the play-by-play, and keeps them in `watch`.
void watch_world(runtime::World& world, AutoplayContext& bot, const Say& say, bool verbose, RunWatch& watch) {
    world.on_scene_loaded = [&world, &bot, &watch, say](const std::string& name) {
        // A level tried again loads its scene again; the search keeps such a scene from being
        // listed twice.
        if (std::find(watch.scenes_seen.begin(), watch.scenes_seen.end(), name) == watch.scenes_seen.end())
            watch.scenes_seen.push_back(name);
        say("scene \"" + name + "\" (build index " + std::to_string(world.active_build_index()) + ")");
        // Resets the driver's step to 0, restarts the scene clock and forgets found objects.
        // Without it a restarted level would go on with the step and the scene time of the lost
        // try.
        bot.scene_changed();
    };
    world.on_scene_load_failed = [&watch](const std::string& name) {
        // The first failure is kept, later ones are ignored. The reason quoted is the latest error
        // line logged so far, and is blank if there was none.
        if (watch.load_failure.empty())
            watch.load_failure = "scene \"" + name + "\" could not be loaded: " + watch.last_error;
    };
    world.on_time_scale_changed = [&watch, say](float scale) {
        // Reports that repeat the current scale are dropped: 1, 0.5, 0.5, 1 gives two lines, one
        // for 0.5 and one for the return to 1.
        if (scale == watch.last_scale) return;
        watch.last_scale = scale;
        say("time scale " + number(scale));
    };
    world.on_analytics_event = [say](const std::string& event) { say("analytics event " + event); };
    world.log().attach([&watch, say, verbose](const runtime::LogLine& line) {
        // Errors are counted and told whether or not the run is verbose; the flag only adds the
        // other levels.
        if (line.level == runtime::LogLevel::Error) {
            ++watch.errors;
            watch.last_error = line.text;
            say("error: " + line.text);
        } else if (verbose) {
            say("log: " + line.text);
        }
    });
}

/// Runs frames until the bot has an outcome, the time limit passes, the game quits or a scene fails to
/// load. The bot looks at the game after every frame and presses what a player would press.
void play_run(runtime::World& world, AutoplayContext& bot, const AutoplayOptions& options,
              const RunWatch& watch) {
    // Called after a frame; returns whether to run another. A load failure is tested first, so no
    // driver is called once a scene has failed to load.
    auto tick = [&]() -> bool {
        if (!watch.load_failure.empty()) return false;
        auto& drivers = scene_drivers();
        // Looked up afresh each time, because a button pressed in one call can bring another scene
        // before the next.
        auto it = drivers.find(world.active_scene_name());
        if (it != drivers.end()) {
            // The driver may call finish(), which the return below sees at once, so no further
            // frame is run.
            it->second(bot);
        } else if (bot.scene_time() >= 5.0) {
            bot.finish(
                "stayed 5 s in scene \"" + world.active_scene_name() + "\", which the bot cannot play yet",
                false);
        }
        // The limit is tested after the frame: with 60 s, the first frame that brings the clock to
        // 60 or beyond is the last.
        return !bot.finished() && world.real_time() < options.max_seconds;
    };
    // The first scene is loaded before this function is called; if that failed, not even one frame
    // is run.
    if (!watch.load_failure.empty()) return;
    if (options.realtime) {
        runtime::run_realtime(world, tick);
    } else {
        runtime::HeadlessDriver driver(world);
        // At least one frame runs. The quit request is tested before tick(), so the bot is not
        // asked to play a game that has already quit.
        do driver.step();
        while (!world.quit_requested() && tick());
    }
}

// The order of the tests decides which ending is told when several apply: a failed load goes
// before the bot's own outcome, and that before a quit. The time limit is what remains, for
// example "no outcome within 600 s (stuck)".
std::string outcome_of(const runtime::World& world, const AutoplayContext& bot,
                       const AutoplayOptions& options, const RunWatch& watch) {
    if (!watch.load_failure.empty()) return watch.load_failure;
    if (bot.finished()) return bot.outcome() + (bot.succeeded() ? "" : " (stuck)");
    if (world.quit_requested()) return "the game quit before an outcome";
    return "no outcome within " + number(options.max_seconds) + " s (stuck)";
}

/// The summary's lines on the run itself: outcome, seed, frames, time, scenes, analytics.
void print_run_summary(std::ostream& out, const runtime::World& world, const AutoplayContext& bot,
                       const AutoplayOptions& options, const RunWatch& watch,
                       const runtime::EventLog* event_log, double wall) {
    const double simulated = world.real_time();
    out << "\nsummary\n";
    out << "  outcome:     " << outcome_of(world, bot, options, watch) << "\n";
    out << "  seed:        " << options.seed << "\n";
    out << "  difficulty:  " << game::difficulty_name(options.difficulty)
        << (options.handicapped ? ", handicapped bot" : "") << "\n";
    out << "  frames:      " << world.frame_count() << "\n";
    out << "  time:        " << fixed(simulated, 2) << " s simulated (" << fixed(world.game_time(), 2)
        << " s game) in " << fixed(wall, 3) << " s wall";
    // Guards the division against a zero wall time. Ratios below 10 get one decimal: 100 s played
    // in 50 s reads "2.0x", 3600 s in 12 s reads "300x".
    if (wall > 0.0) out << ", " << fixed(simulated / wall, simulated / wall < 10.0 ? 1 : 0) << "x real time";
    out << "\n";
    std::string scene_list;
    for (const auto& s : watch.scenes_seen) scene_list += (scene_list.empty() ? "" : ", ") + s;
    out << "  scenes:      " << scene_list << "\n";
    // Without an event log the text tells the two causes apart by whether --save was given. With
    // one, the written and lost counts appear only if something was lost.
    out << "  analytics:   " << world.analytics_events().size() << " events, "
        << (!event_log ? options.save.empty()
                             ? std::string("written nowhere (no --save: the run's save was in memory)")
                             : std::string("written nowhere (the save could not be used)")
            : event_log->lost() == 0
                ? "appended to " + event_log->file().string()
                : std::to_string(event_log->written()) + " appended to " + event_log->file().string() + ", " +
                      std::to_string(event_log->lost()) + " lost")
        << "\n";
}

/// The summary's lines on the play: levels, kills, ramp, balance, errors.
void print_play_summary(std::ostream& out, const RunRecord& record, const Store& store, int errors) {
    // Lists level indexes, which start at 0: winning the first three levels gives "0 1 2".
    std::string won;
    for (int i = 0; i < RunRecord::k_levels; ++i)
        if (record.won[static_cast<std::size_t>(i)]) won += (won.empty() ? "" : " ") + std::to_string(i);
    // Retries count as well: level 0 won at once and level 1 at the third try make 4 tries.
    int tries = 0;
    for (int t : record.tries) tries += t;
    out << "  levels won:  " << record.levels_won() << " of " << RunRecord::k_levels
        << (won.empty() ? "" : " (" + won + ")") << " in " << tries << " tries\n";
    // These figures need not add up against each other. The level drivers count rockets fired in
    // free drive too but not the kills made there, and pads lit include reloading pads that an
    // enemy set off.
    out << "  kills:       " << record.kills() << ": " << record.ram_kills << " by ramming, "
        << record.rocket_kills << " by rocket, " << record.bomb_kills << " by bomb (" << record.rockets_fired
        << " rockets fired, " << record.fuses_lit << " pads lit, " << record.pickups << " pick-ups)\n";
    out << "  ramp:        " << (record.ramp_built ? "built" : "not built")
        << (record.ramp_driven ? ", driven in free drive" : "") << "\n";
    // Read from the store after the run, so on a player's save it includes what was there before.
    out << "  balance:     " << store.get_int(game::keys::Currency, 0) << "\n";
    out << "  errors:      " << errors << "\n";
}

}  // namespace

int run_autoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err) {
    register_all_types();
    // Fills the map play_run looks scenes up in; with it empty, the bot would give up on any scene
    // after 5 s.
    register_scene_drivers();

    std::string problem;
    const auto content = content_folder(options.content, problem);
    if (!content) {
        err << "ramwave autoplay: " << problem << "\n";
        return 2;
    }
    // The world gets raw pointers to the store and the event log. Both are declared before it so
    // that they are destroyed after it.
    std::unique_ptr<Store> store;
    std::unique_ptr<runtime::EventLog> event_log;
    try {
        store = open_run_store(options, err, event_log);
    } catch (const runtime::SaveFileError& refused) {
        err << "ramwave: " << refused.what() << "\n";
        return 1;
    }
    // The play-by-play: each line stamped with the (simulated) real time. The music reporter outlives the
    // world, whose end stops its audio sources.
    const runtime::World* live = nullptr;
    // Reads the clock through live at the moment of each call. live is null until the world is
    // open, so nothing may speak before it is set.
    const Say say = [&](const std::string& line) { out << stamp(live->real_time()) << line << "\n"; };
    MusicReporter music(say);
    runtime::WorldOptions world_options;
    world_options.content_root = *content;
    world_options.store = store.get();
    world_options.seed = options.seed;
    const std::unique_ptr<runtime::World> world = open_world(std::move(world_options), problem);
    if (!world) {
        err << "ramwave autoplay: " << problem << "\n";
        return 2;
    }

    live = world.get();
    if (event_log) world->set_analytics_backend(event_log.get());

    // The enemies read the difficulty when they start; the process's options are put back afterwards.
    struct KeptOptions {
        // Copied when kept is constructed and written back by its destructor, so the options
        // return on every way out of the function, exceptions included. Copying is deleted so that
        // the restoring happens once.
        game::Options before = game::options();
        KeptOptions(const KeptOptions&) = delete;
        KeptOptions& operator=(const KeptOptions&) = delete;
        KeptOptions() = default;
        ~KeptOptions() { game::options() = before; }
    } kept;
    game::options().difficulty = options.difficulty;
    // Takes the same seed as the world but draws from its own generator, so the bot's think times
    // do not shift the game's draws. The constructor also reads the unlocked levels from the
    // store: with 3 there, first_level is 3.
    AutoplayContext bot(*world, say, options.seed);
    // end_level stops the run at this number only when it is below ten; at ten, play goes on to
    // the ramp editor and free drive.
    bot.record().level_limit = options.levels;
    if (options.handicapped) {
        // fight() then picks a new goal only every 0.25 s of game time and holds fire until the
        // crosshair has been red that long: red from 12.00, it can fire from 12.25.
        bot.tune().fight.reaction = k_handicap_reaction;
        bot.tune().fight.predicts = false;
    }
    world->set_audio_device(&music);
    RunWatch watch;
    // Attached before the first load, or that scene would be absent from the list and its failure
    // to load would not reach play_run.
    watch_world(*world, bot, say, options.verbose, watch);

    // A steady clock, so a change of the system time during the run cannot distort the speed
    // figure. The first scene's load is included, opening the world is not.
    const auto started = std::chrono::steady_clock::now();
    const auto& build = world->content().build_list();
    if (!build.empty()) world->load_scene_now(build.front().name);
    play_run(*world, bot, options, watch);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    print_run_summary(out, *world, bot, options, watch, event_log.get(), wall);
    // Progress that could not be written is lost: the run failed, whatever the bot achieved.
    int errors = watch.errors;
    // The cast gives null for the in-memory store, so a throwaway run skips this check. A save
    // that stopped persisting adds one error, which alone turns the exit code to 1 even after a
    // successful run.
    if (const auto* file = dynamic_cast<const runtime::SqliteStore*>(store.get());
        file && !file->persisting()) {
        ++errors;
        out << "  save:        writes to " << file->path().string() << " failed; progress was not kept\n";
    }
    print_play_summary(out, bot.record(), *store, errors);
    // Tested after both summaries are printed, so a run cut short by a scene still reports what it
    // did.
    if (!watch.load_failure.empty()) return 2;
    // succeeded() starts out true, so finished() has to be tested too: a run ended by the time
    // limit or by the game quitting has no outcome and returns 1.
    return bot.finished() && bot.succeeded() && errors == 0 ? 0 : 1;
}

void add_autoplay_command(CLI::App& root, CommandRunner& runner) {
    // Shared because the parser writes into these fields after this function has returned; the
    // callback below holds a copy of the pointer and hands one to the runner.
    auto options = std::make_shared<AutoplayOptions>();
    CLI::App* command = root.add_subcommand(
        "autoplay", "Play the game headless with the autoplay bot: a play-by-play and a summary");
    command->footer(
        "Exit codes: 0 the run reached its end (free drive driven after the levels), 1 stuck (a level "
        "lost four times running, no outcome within --max-seconds) or the game logged an error, 2 bad "
        "usage, or content or a scene that cannot be loaded.");
    add_save_option(*command, options->save);
    // The option must already exist here: get_option throws for an unknown name.
    command->get_option("--save")->description(
        "Save file to play on, with its event log beside it (NAME.analytics.jsonl); default: a "
        "throwaway save in memory");
    add_content_option(*command, options->content);
    // default_str only sets the text shown in the help. The value used when the option is absent
    // comes from AutoplayOptions, so the two have to be changed together, here and in the options
    // below.
    command
        ->add_option("--seed", options->seed, "Starts the game's and the bot's random draws: 0 to 4294967295")
        ->type_name("N")
        ->default_str("1")
        ->check(k_seed_check);
    command
        ->add_option("--max-seconds", options->max_seconds,
                     "Give up after this many seconds of play without an outcome: 1 to 86400")
        ->type_name("S")
        ->default_str("3600")
        ->check(k_seconds_check);
    command
        ->add_option("--levels", options->levels,
                     "End the run after this many levels won, 1 to 10; with 10 the bot goes on to the ramp "
                     "editor and free drive")
        ->type_name("N")
        ->default_str("10")
        ->check(CLI::Range(1, 10));
    // The member check runs before the function, so parse_difficulty sees only these three words;
    // the match is case-sensitive and "Hard" is refused. When the option is absent the function is
    // not called and the field keeps its default.
    command
        ->add_option_function<std::string>(
            "--difficulty",
            [options](const std::string& text) { game::parse_difficulty(text, options->difficulty); },
            "How hard the enemies fight: easy, normal or hard")
        ->type_name("D")
        ->default_str("normal")
        ->check(CLI::IsMember({"easy", "normal", "hard"}));
    command->add_flag("--handicapped", options->handicapped,
                      "A slower bot: it reacts 250 ms late and rams at where an enemy is, not where it will "
                      "be");
    command->add_flag("--realtime", options->realtime,
                      "Pace frames on the real clock instead of simulating time");
    command->add_flag("-v,--verbose", options->verbose, "Also print every engine log line");
    // Runs once parsing has succeeded and only stores the call. runner is held by reference, so it
    // must still exist when the command line is parsed.
    command->callback(
        [&runner, options] { runner = [options] { return run_autoplay(*options, std::cout, std::cerr); }; });
}

}  // namespace rw::app
