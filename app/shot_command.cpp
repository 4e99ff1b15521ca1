/*
 * Renders frames of a scene offscreen and writes the last one as a PNG, with optional timing. The
 * parsed options go to run_shot, or to run_sheet, which calls run_shot once per built-in picture;
 * run_shot gets its pixels from render_shot and saves them. render_shot builds a world, brings it
 * to the wanted state by loading a scene or playing a script, and only then creates the renderer
 * and draws. Its order matters: the GL context comes before the renderer, and the pixels are read
 * before bench moves the world on. Exit codes are 0 for done, 1 for a failure of GL or of writing,
 * and 2 for unusable input.
 */
#include "app/shot_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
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

// Sets `width` and `height` only when the whole text is good, so a refused size leaves them as
// they were. `1280x720` gives 1280 and 720; `800x600x2` fails because the part after the first `x`
// is not all digits.
bool parse_size(const std::string& text, int& width, int& height) {
    // Digits, 'x', digits: no signs, spaces or other separators.
    auto number = [](std::string_view digits, int& value) {
        // from_chars takes a leading minus for an int and stops quietly at the first non-digit,
        // hence the sign test and the comparison of `end`. A number too large for an int comes
        // back as an error in `ec`.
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

// Takes seconds and returns milliseconds, sorting its own copy so the caller's samples keep their
// order. An even count gives the upper of the two middle values: 1, 2, 3 and 4 ms give 3.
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
        // Both times run from the same start, so `total` includes `submitted`, and `submitted`
        // includes the frame's logic and physics as well as its draw calls.
        driver.step();
        ui.paint(world);
        submitted.push_back(since(start));
        renderer.finish();
        total.push_back(since(start));
    }
    // Read before the loops below, so the counts come from the plain timed frames.
    const window::GlRenderer::Stats stats = renderer.stats();
    // With no backend the same step runs without drawing, which leaves the logic and physics to be
    // timed alone. The renderer must be put back afterwards, or the pass timing below would have
    // nothing to measure.
    runtime::RenderSystem::of(world).set_backend(nullptr);
    std::vector<double> logic;
    for (int i = 0; i < options.bench; ++i) {
        const auto start = Clock::now();
        driver.step();
        logic.push_back(since(start));
    }
    runtime::RenderSystem::of(world).set_backend(&renderer);
    char line[512];
    std::snprintf(
        line, sizeof line,
        "bench: %d frames at %dx%d, quality %d: median %.2f ms a frame (%.2f ms to submit, the rest "
        "waiting for the GL); logic and physics alone %.2f ms; %d draws, %lld triangles\n",
        options.bench, options.width, options.height, quality::level(), median_ms(total),
        median_ms(submitted), median_ms(logic), stats.draws, static_cast<long long>(stats.triangles));
    out << line;
    if (!options.passes) return;

    // Each pass finished by the GL and timed on its own, then a bare full-screen pass on the same
    // renderer: the frame's cost in units of it.
    std::array<std::vector<double>, window::k_pass_count> passes;
    renderer.set_pass_timing(true);
    for (int i = 0; i < options.bench; ++i) {
        driver.step();
        // The UI is painted here and not by the driver's step, so its pass has to be marked here
        // too.
        renderer.begin_pass(window::Pass::Ui);
        ui.paint(world);
        renderer.end_pass(window::Pass::Ui);
        // The pass times are in milliseconds while median_ms expects seconds, so they are divided
        // first: 2.5 is stored as 0.0025 and printed as 2.50.
        for (std::size_t p = 0; p < passes.size(); ++p)
            passes[p].push_back(renderer.pass_times().ms[p] / 1000.0);
    }
    renderer.set_pass_timing(false);
    std::vector<double> bare;
    for (int i = 0; i < options.bench; ++i) {
        // Work still queued in the GL is finished before the clock starts; otherwise its cost
        // would be charged to the bare pass.
        renderer.finish();
        const auto start = Clock::now();
        renderer.draw_bare_pass();
        bare.push_back(since(start));
    }
    std::string text = "passes (each finished on its own, medians):";
    for (std::size_t p = 0; p < passes.size(); ++p) {
        std::snprintf(line, sizeof line, " %s %.2f ms%s", window::k_pass_names[p].data(),
                      median_ms(passes[p]), p + 1 < passes.size() ? "," : "");
        text += line;
    }
    // The ratio uses the frame total of the first loop, not the sum of the passes, since finishing
    // each pass on its own changes the cost. A 12 ms frame and a 0.5 ms bare pass give 24.0; a
    // unit of zero prints 0.0 instead of dividing by it.
    const double unit = median_ms(bare);
    std::snprintf(line, sizeof line,
                  "\nbare full-screen pass at %dx%d: %.2f ms; the frame costs %.1f of them (internal "
                  "resolution %dx%d)\n",
                  options.width, options.height, unit, unit > 0.0 ? median_ms(total) / unit : 0.0,
                  renderer.internal_width(), renderer.internal_height());
    out << text << line;
}

}  // namespace

// Fills `pixels` only once everything before the picture has worked. The environment variable has
// to be set before the GL context is opened, and because it is set without overwriting, a value
// already in the environment wins.
int render_shot(const ShotOptions& options, window::Pixels& pixels, std::ostream& out, std::ostream& err) {
    register_all_types();
    // Mesa's software renderer draws the same picture on every machine; a GPU may not.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    runtime::script::Script script;
    if (!options.script.empty()) {
        std::string why;
        // Text given in the options is used in place of the file, and options.script then serves
        // only as the name in messages. run_sheet relies on this for its built-in scripts.
        const std::optional<std::string> source =
            !options.script_text.empty()
                ? std::optional<std::string>(options.script_text)
                : runtime::read_text_file(options.script, runtime::script::k_max_script_bytes, why);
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
    // The options carry only a pointer to the store, which is declared before the world so that it
    // is destroyed after it.
    runtime::WorldOptions world_options;
    world_options.content_root = *content;
    world_options.store = &store;
    // A fixed seed, so that random choices fall the same way on each run and the picture can be
    // repeated.
    world_options.seed = 1;
    const std::unique_ptr<runtime::World> world = open_world(std::move(world_options), problem);
    if (!world) {
        err << "ramwave: " << problem << "\n";
        return 2;
    }
    // Set before a scene is loaded or a script runs, so that whatever reads the screen size there
    // already sees the picture's.
    world->screen_width = options.width;
    world->screen_height = options.height;
    int errors = 0;
    world->log().attach([&](const runtime::LogLine& line) {
        if (line.level == runtime::LogLevel::Error) {
            ++errors;
            err << "ramwave: " << line.text << "\n";
        }
    });

    // The hidden window is there to supply a GL context; the picture itself is drawn to the
    // offscreen target set up below.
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
        // The named scene wins, then the first of the build list. An empty list leaves an empty
        // name, which is reported as a scene that cannot be loaded.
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
    // A negative level means the option was not given. Applied after the script, so that --quality
    // overrides a level set while it played, and before the renderer is created.
    if (options.quality >= 0) quality::set_level(options.quality);

    auto renderer = window::GlRenderer::create(*world, error);
    if (!renderer) {
        err << "ramwave: " << error << "\n";
        return 1;
    }
    renderer->use_offscreen(options.width, options.height);
    renderer->set_resolution_scale(options.resolution_scale);
    window::UiPainter ui(*renderer);
    ui.set_hud_scale(game::options().hud_scale);
    // The same driver goes on from where the scene load or the script left the world, so these
    // frames also advance the game. The UI is painted after each step to lie over the scene.
    for (int i = 0; i < options.frames; ++i) {
        driver.step();
        ui.paint(*world);
    }
    // Read before the benchmark, whose frames move the world on; --bench therefore does not change
    // the picture.
    pixels = renderer->read_screen();
    if (options.bench > 0) bench(*world, driver, *renderer, ui, options, out);
    // The renderer is released while the context and the world it was made on still exist.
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

// Renders the built-in pictures one after another, each in a fresh world through run_shot. The
// first failure ends the run with its code, and pictures already written stay.
int run_sheet(const ShotOptions& options, std::ostream& out, std::ostream& err) {
    struct Picture {
        std::string file;
        std::string script;
        int width;
        int height;
    };
    std::vector<Picture> pictures;
    // The README's: the first level a second in, from the chase camera near its cover.
    pictures.push_back({"ocean-level.png",
                        "save-int SelectedLevelIndex 0\nload GamePlay\nframes 2\nmove tag:Player -78.95 0.6 "
                        "55.24\nturn tag:Player 0 -55 0\nframes 60\n",
                        960, 540});
    // docs/arenas.md's: each arena from above, the chase camera switched off so it stays there.
    const std::string above =
        "\nframes 2\nset /\"Main Camera\":ChaseCamera.enabled false\nmove /\"Main Camera\" 0 ";
    // The camera's height goes between the two strings: `0 ` + `290` + ` 0` puts it at 0 290 0,
    // and the turn by 90 points it straight down.
    const std::string down = " 0\nturn /\"Main Camera\" 90 0 0\nframes 2\n";
    // File names count from 1 and the saved index from 0, so level1.png shows index 0 and
    // level10.png index 9.
    for (int level = 0; level < 10; ++level)
        pictures.push_back({"arenas/level" + std::to_string(level + 1) + ".png",
                            "save-int SelectedLevelIndex " + std::to_string(level) + "\nload GamePlay" +
                                above + "290" + down,
                            320, 320});
    pictures.push_back({"arenas/free-drive.png", "load FreeModeScene" + above + "430" + down, 320, 320});
    const std::filesystem::path folder(options.sheet);
    for (const Picture& p : pictures) {
        // The copy keeps the caller's content folder, quality and timing options; script, size,
        // frame count and output are replaced for each picture.
        ShotOptions one = options;
        // No file is read under this name. It must still not be empty, because render_shot plays a
        // script only when options.script is set.
        one.script = (folder / p.file).replace_extension(".script").string();
        one.script_text = p.script;
        one.width = p.width;
        one.height = p.height;
        one.frames = 2;
        one.out = (folder / p.file).string();
        std::error_code ec;
        // A folder that already exists makes this return false without an error, so `ec` is tested
        // and not the result.
        std::filesystem::create_directories(std::filesystem::path(one.out).parent_path(), ec);
        if (ec) {
            err << "ramwave: cannot make the folder of " << one.out << ": " << ec.message() << "\n";
            return 1;
        }
        if (const int code = run_shot(one, out, err); code != 0) return code;
    }
    return 0;
}

void add_shot_command(CLI::App& root, CommandRunner& runner) {
    auto options = std::make_shared<ShotOptions>();
    // Kept as text until the callback, where parse_size turns it into two numbers; the default
    // takes the same path.
    auto size = std::make_shared<std::string>("1280x720");
    CLI::App* shot = root.add_subcommand(
        "shot", "Render a scene offscreen (Mesa's software renderer, no display needed) and write a PNG");
    auto* scene =
        shot->add_option("--scene", options->scene, "Scene of the build list (default: the start-up scene)")
            ->type_name("NAME");
    auto* script =
        shot->add_option("script", options->script, "A scenario script to play first (docs/scripting.md)");
    script->type_name("SCRIPT")->check(CLI::ExistingFile)->excludes(scene);
    shot->add_option("--frames", options->frames,
                     "Frames to draw before the picture: 1 to 100000 (default 3)")
        ->type_name("N")
        ->check(CLI::Range(1, 100000));
    shot->add_option("--size", *size, "Picture size in pixels (default 1280x720)")->type_name("WxH");
    auto* out = shot->add_option("--out", options->out, "The PNG file to write")->type_name("FILE.png");
    shot->add_option("--sheet", options->sheet,
                     "Instead of --out: write the pictures docs/ and the README use into DIR (docs/images)")
        ->type_name("DIR")
        ->excludes(out)
        ->excludes(scene)
        ->excludes(script);
    add_content_option(*shot, options->content);
    auto* bench =
        shot->add_option(
                "--bench", options->bench,
                "After the picture, time this many more frames (1 to 100000) and print the median frame time")
            ->type_name("N")
            ->check(CLI::Range(1, 100000));
    shot->add_flag("--passes", options->passes,
                   "With --bench: also time each render pass on its own and a bare full-screen pass")
        ->needs(bench);
    shot->add_option("--quality", options->quality,
                     "Quality level to draw at, 0 (lowest) to 5 (default: the game's)")
        ->type_name("N")
        ->check(CLI::Range(0, 5));
    // Runs while the command line is being parsed, so what it throws is reported as a usage error.
    // It only chooses the work; rendering starts when the caller invokes `runner`, and the
    // captured shared pointer keeps the options alive until then.
    shot->callback([&runner, options, size] {
        if (!parse_size(*size, options->width, options->height))
            throw CLI::ValidationError("--size", "expected WxH with each from 16 to 8192, got " + *size);
        // Neither option can be marked required by itself, because either one is enough.
        if (options->out.empty() && options->sheet.empty())
            throw CLI::RequiredError("--out (or --sheet DIR)");
        if (!options->sheet.empty()) {
            runner = [options] { return run_sheet(*options, std::cout, std::cerr); };
            return;
        }
        runner = [options] { return run_shot(*options, std::cout, std::cerr); };
    });
}

}  // namespace rw::app
