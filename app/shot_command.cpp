#include "app/shot_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "app/content_folder.h"
#include "app/register_all_types.h"
#include "game/options.h"
#include "platform/render.h"
#include "runtime/content/content.h"
#include "runtime/content/text_file.h"
#include "runtime/core/frame_driver.h"
#include "runtime/core/world.h"
#include "runtime/render/render_system.h"
#include "runtime/script/ast.h"
#include "runtime/script/runner.h"
#include "runtime/script/session.h"
#include "runtime/store/memory_store.h"
#include "runtime/window/gl_context.h"
#include "runtime/window/gl_renderer.h"
#include "runtime/window/ui_painter.h"

namespace rw::app {

bool parse_size(const std::string& text, int& width, int& height) {
    // Digits, 'x', digits: no signs, spaces or other separators.
    auto number = [](std::string_view digits, int& value) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return !digits.empty() && digits.front() != '+' && digits.front() != '-' && ec == std::errc() &&
               end == digits.data() + digits.size();
    };
    const std::string_view t(text);
    const auto x = t.find('x');
    int w = 0;
    int h = 0;
    if (x == std::string_view::npos || !number(t.substr(0, x), w) || !number(t.substr(x + 1), h))
        return false;
    if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
    width = w;
    height = h;
    return true;
}

namespace {

double median_ms(std::vector<double> seconds) {
    if (seconds.empty()) return 0.0;
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2] * 1000.0;
}

/// Times frames as drawn (submitted, then finished by the GL), then the same frames without drawing.
void bench(runtime::World& world, runtime::HeadlessDriver& driver, window::GlRenderer& renderer,
           window::UiPainter& ui, const ShotOptions& options, std::ostream& out) {
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    std::vector<double> submitted;
    std::vector<double> total;
    for (int i = 0; i < options.bench; ++i) {
        const auto start = Clock::now();
        driver.step();
        ui.paint(world);
        submitted.push_back(since(start));
        renderer.finish();
        total.push_back(since(start));
    }
    const window::GlRenderer::Stats stats = renderer.stats();
    runtime::RenderSystem::of(world).set_backend(nullptr);
    std::vector<double> logic;
    for (int i = 0; i < options.bench; ++i) {
        const auto start = Clock::now();
        driver.step();
        logic.push_back(since(start));
    }
    runtime::RenderSystem::of(world).set_backend(&renderer);
    char line[256];
    std::snprintf(
        line, sizeof line,
        "bench: %d frames at %dx%d, quality %d: median %.2f ms a frame (%.2f ms to submit, the rest "
        "waiting for the GL); logic and physics alone %.2f ms; %d draws, %lld triangles\n",
        options.bench, options.width, options.height, quality::level(), median_ms(total),
        median_ms(submitted), median_ms(logic), stats.draws, static_cast<long long>(stats.triangles));
    out << line;
}

}  // namespace

int render_shot(const ShotOptions& options, window::Pixels& pixels, std::ostream& out, std::ostream& err) {
    register_all_types();
    // Mesa's software renderer draws the same picture on every machine; a GPU may not.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    runtime::script::Script script;
    if (!options.script.empty()) {
        std::string why;
        const std::optional<std::string> source =
            runtime::read_text_file(options.script, runtime::script::k_max_script_bytes, why);
        if (!source) {
            err << "ramwave shot: " << options.script << " " << why << "\n";
            return 2;
        }
        try {
            script = runtime::script::parse_script(*source);
        } catch (const runtime::script::ScriptError& error) {
            err << "ramwave shot: " << options.script << ":" << error.line() << ": " << error.what() << "\n";
            return 2;
        }
    }
    std::string problem;
    const auto content = content_folder(options.content, problem);
    if (!content) {
        err << "ramwave shot: " << problem << "\n";
        return 2;
    }

    // The picture never touches a save: an empty store in memory.
    runtime::MemoryStore store;
    runtime::WorldOptions world_options;
    world_options.content_root = *content;
    world_options.store = &store;
    world_options.seed = 1;
    const std::unique_ptr<runtime::World> world = open_world(std::move(world_options), problem);
    if (!world) {
        err << "ramwave: " << problem << "\n";
        return 2;
    }
    world->screen_width = options.width;
    world->screen_height = options.height;
    int errors = 0;
    world->log().attach([&](const runtime::LogLine& line) {
        if (line.level == runtime::LogLevel::Error) {
            ++errors;
            err << "ramwave: " << line.text << "\n";
        }
    });

    window::ContextOptions context_options;
    context_options.visible = false;
    context_options.width = options.width;
    context_options.height = options.height;
    std::string error;
    auto context = window::GlContext::open(context_options, error);
    if (!context) {
        err << "ramwave: " << error << "\n";
        return 1;
    }
    runtime::HeadlessDriver driver(*world);
    if (options.script.empty()) {
        const auto& build = world->content().build_list();
        const std::string scene = !options.scene.empty() ? options.scene
                                  : build.empty()        ? ""
                                                         : build.front().name;
        if (scene.empty() || !world->load_scene_now(scene)) {
            err << "ramwave: the scene \"" << scene << "\" cannot be loaded\n";
            return 2;
        }
    } else {
        // The script plays headless; only the frames of the picture are drawn.
        runtime::script::Session session(*world, driver, options.script, out, false);
        try {
            session.run(script);
        } catch (const runtime::script::ScriptError& script_error) {
            err << "ramwave: " << options.script << ":" << script_error.line() << ": " << script_error.what()
                << "\n";
            return 2;
        }
    }
    if (options.quality >= 0) quality::set_level(options.quality);

    auto renderer = window::GlRenderer::create(*world, error);
    if (!renderer) {
        err << "ramwave: " << error << "\n";
        return 1;
    }
    renderer->use_offscreen(options.width, options.height);
    window::UiPainter ui(*renderer);
    ui.set_hud_scale(game::options().hud_scale);
    for (int i = 0; i < options.frames; ++i) {
        driver.step();
        ui.paint(*world);
    }
    pixels = renderer->read_screen();
    if (options.bench > 0) bench(*world, driver, *renderer, ui, options, out);
    renderer.reset();
    return 0;
}

int run_shot(const ShotOptions& options, std::ostream& out, std::ostream& err) {
    window::Pixels pixels;
    if (const int code = render_shot(options, pixels, out, err); code != 0) return code;
    std::string error;
    if (!window::write_png(options.out, pixels, error)) {
        err << "ramwave: " << error << "\n";
        return 1;
    }
    out << "wrote " << options.out << " (" << pixels.width << "x" << pixels.height << ")\n";
    return 0;
}

void add_shot_command(CLI::App& root, CommandRunner& runner) {
    auto options = std::make_shared<ShotOptions>();
    auto size = std::make_shared<std::string>("1280x720");
    CLI::App* shot = root.add_subcommand(
        "shot", "Render a scene offscreen (Mesa's software renderer, no display needed) and write a PNG");
    auto* scene =
        shot->add_option("--scene", options->scene, "Scene of the build list (default: the start-up scene)")
            ->type_name("NAME");
    shot->add_option("script", options->script, "A scenario script to play first (docs/scripting.md)")
        ->type_name("SCRIPT")
        ->check(CLI::ExistingFile)
        ->excludes(scene);
    shot->add_option("--frames", options->frames,
                     "Frames to draw before the picture: 1 to 100000 (default 3)")
        ->type_name("N")
        ->check(CLI::Range(1, 100000));
    shot->add_option("--size", *size, "Picture size in pixels (default 1280x720)")->type_name("WxH");
    shot->add_option("--out", options->out, "The PNG file to write")->type_name("FILE.png")->required();
    add_content_option(*shot, options->content);
    shot->add_option(
            "--bench", options->bench,
            "After the picture, time this many more frames (1 to 100000) and print the median frame time")
        ->type_name("N")
        ->check(CLI::Range(1, 100000));
    shot->add_option("--quality", options->quality,
                     "Quality level to draw at, 0 (lowest) to 5 (default: the game's)")
        ->type_name("N")
        ->check(CLI::Range(0, 5));
    shot->callback([&runner, options, size] {
        if (!parse_size(*size, options->width, options->height))
            throw CLI::ValidationError("--size", "expected WxH with each from 16 to 8192, got " + *size);
        runner = [options] { return run_shot(*options, std::cout, std::cerr); };
    });
}

}  // namespace rw::app
