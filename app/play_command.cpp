/*
 * Adds the `autoplay` command and carries out its run: parsing leaves a closure in `runner`, and
 * run_play then builds a world, lets a bot play it and turns the outcome into an exit code.
 * Callbacks set on the world print events as they come and gather the scenes and errors for the
 * closing summary. Between frames, `tick` passes the bot to the driver registered under the active
 * scene's name and decides whether to go on.
 */
#include "app/play_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

#include "app/autoplay.h"
#include "app/register_all_types.h"
#include "app/save_command.h"
#include "runtime/content/content.h"
#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/services/event_log.h"
#include "runtime/store/open_save.h"

#ifndef RAMWAVE_CONTENT_DIR
// A relative path, so this fallback is looked up from the working directory.
#define RAMWAVE_CONTENT_DIR "content"
#endif

namespace rw::app {

namespace {

// 12.5 becomes "[   12.50] "; the fixed width keeps lines aligned up to 99999.99 seconds.
std::string stamp(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "[%8.2f] ", seconds);
    return buffer;
}

// Six significant digits without trailing zeros: 0.5 prints as "0.5" and 600 as "600".
std::string number(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

}  // namespace

int run_play(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    register_all_types();
    register_scene_drivers();

    // The world gets only a raw pointer to this store. Declared before the world, the store is
    // destroyed after it; the event log below follows the same order.
    auto store = runtime::open_save(options.save,
                                    [&](const std::string& line) { err << "ramwave: " << line << "\n"; });
    runtime::WorldOptions world_options;
    world_options.content_root = options.content.empty() ? std::string(RAMWAVE_CONTENT_DIR) : options.content;
    world_options.store = store.get();
    world_options.seed = options.seed;
    // Analytics events go to an event log beside the save: the data directory unless --save says otherwise.
    std::unique_ptr<runtime::EventLog> event_log;
    // With `--save run/a.db` the log goes into run/. When no default save path exists either,
    // there is no log and the world keeps its own analytics backend.
    if (const auto save =
            options.save.empty() ? runtime::default_save_path() : std::filesystem::path(options.save))
        event_log = std::make_unique<runtime::EventLog>(save->parent_path() / runtime::EventLog::k_file_name);
    std::unique_ptr<runtime::World> world;
    // Unusable content is bad input, hence exit code 2; other exceptions leave run_play.
    try {
        world = std::make_unique<runtime::World>(std::move(world_options));
    } catch (const runtime::ContentError& error) {
        err << "ramwave: " << error.what() << "\n";
        return 2;
    }

    if (event_log) world->set_analytics_backend(event_log.get());

    auto say = [&](const std::string& line) { out << stamp(world->real_time()) << line << "\n"; };
    AutoplayContext bot(*world, say);
    std::vector<std::string> scenes_seen;  // in the order first visited
    int errors = 0;
    float last_scale = 1.0f;
    world->on_scene_loaded = [&](const std::string& name) {
        // A scene visited again is announced again but listed once in the summary.
        if (std::find(scenes_seen.begin(), scenes_seen.end(), name) == scenes_seen.end())
            scenes_seen.push_back(name);
        say("scene \"" + name + "\" (build index " + std::to_string(world->active_build_index()) + ")");
        bot.scene_changed();
    };
    world->on_time_scale_changed = [&](float scale) {
        // Starting from 1, this prints changes only: 1, 0, 0, 1 gives two lines, for the first 0
        // and the last 1.
        if (scale == last_scale) return;
        last_scale = scale;
        say("time scale " + number(scale));
    };
    world->on_analytics_event = [&](const std::string& event) { say("analytics event " + event); };
    world->log().attach([&](const runtime::LogLine& line) {
        if (line.level == runtime::LogLevel::Error) {
            ++errors;
            say("error: " + line.text);
        } else if (options.verbose) {
            say("log: " + line.text);
        }
    });

    // The first entry of the build list is the start-up scene. The callbacks are already in place,
    // so what they report during this load is not lost.
    const auto& build = world->content().build_list();
    if (build.empty() || !world->load_scene_now(build.front().name)) {
        err << "ramwave: the start-up scene could not be loaded\n";
        return 1;
    }

    // The bot looks at the game after every frame and presses what a player would press.
    auto tick = [&]() -> bool {
        auto& drivers = scene_drivers();
        auto it = drivers.find(world->active_scene_name());
        if (it != drivers.end()) {
            // A scene without a driver gets 5 seconds before the bot ends the run.
            it->second(bot);
        } else if (bot.scene_time() >= 5.0) {
            bot.finish("stayed 5 s in scene \"" + world->active_scene_name() +
                       "\", which the bot cannot play yet");
        }
        // The limit is tested after a frame, so a run can pass it by part of a frame.
        return !bot.finished() && world->real_time() < options.max_seconds;
    };
    if (options.realtime) {
        runtime::run_realtime(*world, tick);
    } else {
        runtime::HeadlessDriver driver(*world);
        // A frame is stepped before the bot first looks, and after a quit request the bot is not
        // called again.
        do driver.step();
        while (!world->quit_requested() && tick());
    }

    const bool timed_out = !bot.finished() && !world->quit_requested();
    out << "\nsummary\n";
    out << "  outcome:     "
        << (bot.finished() ? bot.outcome()
            : world->quit_requested()
                ? std::string("the game quit")
                : "no outcome within " + number(static_cast<float>(options.max_seconds)) + " s")
        << "\n";
    out << "  frames:      " << world->frame_count() << "\n";
    out << "  time:        " << number(static_cast<float>(world->real_time())) << " s real, "
        << number(static_cast<float>(world->game_time())) << " s game\n";
    std::string scene_list;
    for (const auto& s : scenes_seen) scene_list += (scene_list.empty() ? "" : ", ") + s;
    out << "  scenes:      " << scene_list << "\n";
    out << "  analytics:   " << world->analytics_events().size() << " events\n";
    out << "  errors:      " << errors << "\n";
    // A quit by the game counts as success unless the bot had finished without succeeding. Logged
    // errors are counted but do not change the code.
    if (timed_out || (bot.finished() && !bot.succeeded())) return 1;
    return 0;
}

void add_play_command(CLI::App& root, CommandRunner& runner) {
    // Shared, because the parser fills the fields after this function has returned and the closure
    // in `runner` reads them later still.
    auto options = std::make_shared<PlayOptions>();
    CLI::App* play = root.add_subcommand(
        "autoplay", "Play the game headless, driven by the autoplay bot, with a play-by-play");
    add_save_option(*play, options->save);
    play->add_option("--content", options->content, "Content folder (default: the shipped content)");
    play->add_option("--seed", options->seed, "Random seed (the same seed replays the same game)");
    play->add_option("--max-seconds", options->max_seconds, "Stop after this many seconds of play")
        ->check(CLI::PositiveNumber);
    play->add_flag("--realtime", options->realtime,
                   "Pace frames on the real clock instead of simulating time");
    play->add_flag("-v,--verbose", options->verbose, "Also print every engine log line");
    play->callback(
        [&runner, options] { runner = [options] { return run_play(*options, std::cout, std::cerr); }; });
}

}  // namespace rw::app
