/*
 * Sets up and runs the windowed game, and registers the command line that starts it. Parsing only
 * fills a shared options object and stores a closure in the runner; the game starts when that
 * closure is called. The run then builds its parts in dependency order: save store, world, GL
 * context, renderer, audio, first scene, game loop. The world is handed raw pointers to the store,
 * event log and audio device, which stay owned by locals of the run.
 */
#include "app/window_play_command.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <memory>

#include "app/content_folder.h"
#include "app/register_all_types.h"
#include "app/save_command.h"
#include "app/shot_command.h"
#include "game/options.h"
#include "menu/menu_notice.h"
#include "runtime/audio/mixer_audio.h"
#include "runtime/content/content.h"
#include "runtime/core/world.h"
#include "runtime/services/event_log.h"
#include "runtime/store/open_save.h"
#include "runtime/store/save_file_error.h"
#include "runtime/window/gl_context.h"
#include "runtime/window/gl_renderer.h"
#include "runtime/window/ui_painter.h"
#include "runtime/window/window_game.h"

namespace rw::app {

int run_window_play(const WindowPlayOptions& options, std::ostream& out, std::ostream& err) {
    std::string reason;
    // Checked before anything else, so a machine without a display fails before the content is
    // looked up or the save is opened.
    if (!window::display_available(reason)) {
        err << "ramwave: cannot open a window: " << reason << "\n";
        return 1;
    }
    std::string problem;
    const auto content = content_folder(options.content, problem);
    if (!content) {
        err << "ramwave play: " << problem << "\n";
        return 2;
    }
    register_all_types();
    // What the save says of itself (moved aside, played read-only, a write that failed) goes to stderr and
    // onto the screen: the menu's notice shows it whenever a scene with one loads, and at once when a
    // write fails during play.
    std::string save_notice;
    // While this is false, a line from the save is only printed and remembered. It turns true once
    // the world is open, and from then on each new line is also posted at once.
    bool posting = false;
    std::unique_ptr<Store> store;
    try {
        // The callback holds references to `save_notice` and `posting`, which are declared before
        // `store` and so outlive it. Each line replaces the last, so a later scene load shows the
        // newest one.
        store = runtime::open_save(options.save, [&](const std::string& line) {
            err << "ramwave: " << line << "\n";
            save_notice = line;
            if (posting) MenuNotice::post(save_notice);
        });
    } catch (const runtime::SaveFileError& refused) {
        err << "ramwave: " << refused.what() << "\n";
        return 1;
    }
    runtime::WorldOptions world_options;
    world_options.content_root = *content;
    world_options.store = store.get();
    // A given seed such as 42 is used unchanged, which makes a run's draws repeatable; 0 takes the
    // steady clock's tick count instead.
    world_options.seed =
        options.seed != 0
            ? options.seed
            : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Analytics events go to the log named after the save; a save that fell back to memory keeps none.
    std::unique_ptr<runtime::EventLog> event_log = runtime::EventLog::for_save(*store);
    // Declared after `store` and `event_log`, so it is destroyed before both of the objects it
    // points to.
    const std::unique_ptr<runtime::World> world = open_world(std::move(world_options), problem);
    if (!world) {
        err << "ramwave: " << problem << "\n";
        return 2;
    }
    if (event_log) world->set_analytics_backend(event_log.get());
    posting = true;
    // Must be set before the start-up scene loads below, or a notice from opening the save would
    // miss that scene.
    world->on_scene_loaded = [&save_notice](const std::string& /*name*/) {
        if (!save_notice.empty()) MenuNotice::post(save_notice);
    };
    world->log().attach([&](const runtime::LogLine& line) {
        if (line.level != runtime::LogLevel::Info) err << "ramwave: " << line.text << "\n";
    });

    window::ContextOptions context_options;
    context_options.width = options.width;
    context_options.height = options.height;
    std::string error;
    // Opened before the renderer, which needs a GL context to work in, and destroyed after it
    // because locals go in reverse order.
    auto context = window::GlContext::open(context_options, error);
    if (!context) {
        err << "ramwave: " << error << "\n";
        return 1;
    }
    auto renderer = window::GlRenderer::create(*world, error);
    if (!renderer) {
        err << "ramwave: " << error << "\n";
        return 1;
    }
    // No sound output is not an error: the device says so in one line and stays silent.
    const auto audio = runtime::open_mixer_audio(world->log());
    world->set_audio_device(audio.get());

    const auto& build = world->content().build_list();
    // The empty check comes first because `front()` on an empty list is undefined.
    if (build.empty() || !world->load_scene_now(build.front().name)) {
        err << "ramwave: the start-up scene could not be loaded\n";
        return 2;
    }
    out << "ramwave: playing in a window (" << context->description() << ")\n";
    window::UiPainter ui(*renderer);
    ui.set_hud_scale(game::options().hud_scale);
    window::WindowGameOptions game;
    game.fullscreen = options.fullscreen;
    window::run_window_game(*world, *context, *renderer, ui, game);
    // `audio` is declared after `world` and is destroyed first, so the pointer is cleared before
    // the world is torn down.
    world->set_audio_device(nullptr);
    return 0;
}

void add_play_command(CLI::App& root, CommandRunner& runner) {
    // Shared because the parser writes into these objects after this function has returned; the
    // callbacks' copies keep them alive.
    auto options = std::make_shared<WindowPlayOptions>();
    auto size = std::make_shared<std::string>("1280x720");
    CLI::App* play = root.add_subcommand(
        "play",
        "Play the game in a window: mouse on the menus, W/A/S/D or the arrows to drive, Space to brake, "
        "F11 full screen");
    add_save_option(*play, options->save);
    add_content_option(*play, options->content);
    play->add_option(
            "--seed", options->seed,
            "Starts the game's random draws: 0 to 4294967295; 0 (the default) picks one from the clock")
        ->type_name("N")
        ->check(CLI::Range(std::uint64_t{0}, std::uint64_t{4294967295}));
    play->add_option("--size", *size, "Window size in pixels (default 1280x720)")->type_name("WxH");
    play->add_flag("--fullscreen", options->fullscreen, "Start in full screen (F11 switches)");
    play->callback([&runner, options, size] {
        // The default text goes through here too. "800x600" sets 800 and 600, while "8x600" is
        // refused because 8 is below 16.
        if (!parse_size(*size, options->width, options->height))
            throw CLI::ValidationError("--size", "expected WxH with each from 16 to 8192, got " + *size);
        runner = [options] { return run_window_play(*options, std::cout, std::cerr); };
    });
}

}  // namespace rw::app
