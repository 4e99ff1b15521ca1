// The real window under an X server (ctest runs this under xvfb-run): a player's mouse and keyboard,
// sent as SDL events, take the shipped game from the consent question through buying a car into a
// level, fire and pause; the picture then shows the level, and the audio device (SDL's dummy output) has
// played the buttons' click and the cars' engines. Skipped where there is no X display.

#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "app/register_all_types.h"
#include "platform/render.h"
#include "runtime/audio/mixer_audio.h"
#include "runtime/content/content.h"
#include "runtime/core/world.h"
#include "runtime/store/memory_store.h"
#include "runtime/window/gl_context.h"
#include "runtime/window/gl_renderer.h"
#include "runtime/window/ui_painter.h"
#include "runtime/window/window_game.h"

namespace rw::test {
namespace {

void push_mouse(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<Sint32>(x);
    e.button.y = static_cast<Sint32>(y);
    e.motion.x = static_cast<Sint32>(x);
    e.motion.y = static_cast<Sint32>(y);
    SDL_PushEvent(&e);
}

void push_key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

TEST(XvfbSmoke, APlayerBuysACarStartsALevelFiresAndPauses) {
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (display == nullptr || *display == '\0' || (driver != nullptr && std::string(driver) == "offscreen"))
        GTEST_SKIP() << "needs an X display (ctest runs it as window/xvfb_smoke)";

    app::register_all_types();
    runtime::MemoryStore store;
    store.set_int("Currency", 1000);  // enough for the second car
    runtime::WorldOptions options;
    options.content_root = RAMWAVE_CONTENT_DIR;
    options.store = &store;
    options.seed = 1;
    runtime::World world(std::move(options));
    window::ContextOptions context_options;
    context_options.width = 480;
    context_options.height = 270;
    std::string error;
    auto context = window::GlContext::open(context_options, error);
    ASSERT_TRUE(context) << error;
    ASSERT_EQ(std::string(SDL_GetCurrentVideoDriver()), "x11");
    auto renderer = window::GlRenderer::create(world, error);
    ASSERT_TRUE(renderer) << error;
    window::UiPainter ui(*renderer);
    const auto audio = runtime::open_mixer_audio(world.log());
    ASSERT_TRUE(audio->is_open()) << "SDL_AUDIODRIVER=dummy gives an output";
    world.set_audio_device(audio.get());
    ASSERT_TRUE(world.load_scene_now(world.content().build_list().front().name));

    // The player's steps: each clicks a button once it is drawn, or presses a key in the level.
    struct Step {
        std::string what;
        std::function<bool()> act;  ///< true once done
    };
    auto click = [&](const std::string& path) {
        return [&, path] {
            const SceneObject* o = world.find_path(path);
            const Rect* r = o != nullptr ? ui.rect_of(*o) : nullptr;
            if (r == nullptr) return false;
            const float x = r->x + r->width * 0.5f;
            const float y = r->y + r->height * 0.5f;
            SDL_WarpMouseInWindow(context->window(), static_cast<int>(x), static_cast<int>(y));
            push_mouse(SDL_MOUSEBUTTONDOWN, x, y);
            push_mouse(SDL_MOUSEBUTTONUP, x, y);
            return true;
        };
    };
    std::int64_t level_frame = std::int64_t{1} << 40;
    auto in_level = [&](SDL_Scancode key) {
        return [&, key] {
            if (world.active_scene_name() != "GamePlay" || world.frame_count() < level_frame + 30)
                return false;
            push_key(key, true);
            push_key(key, false);
            return true;
        };
    };
    world.on_scene_loaded = [&](const std::string& name) {
        if (name == "GamePlay") level_frame = world.frame_count();
    };
    const std::string garage = "/Canvas/Menus/Garage";
    std::vector<Step> steps{{"accept the consent question", click("/Canvas/ConsentPanel/Accept")},
                            {"open the garage", click("/Canvas/Menus/MainPanel/Play")},
                            {"browse to the next car", click(garage + "/Next")},
                            {"buy it", click(garage + "/Buy")},
                            {"select it", click(garage + "/OwnedCar/Select")},
                            {"choose the first level", click("/Canvas/Menus/LevelSelection/Level1")},
                            {"fire", in_level(SDL_SCANCODE_F)},
                            {"pause", in_level(SDL_SCANCODE_ESCAPE)}};
    std::size_t next = 0;
    int frames = 0;
    int paused_frames = 0;
    int most_engines = 0;  // engine voices sounding at once in the level
    window::WindowGameOptions game;
    game.fixed_frame_time = 0.1f;  // the menu's 10-second loading panel in 100 frames
    game.after_frame = [&] {
        ++frames;
        if (world.active_scene_name() == "GamePlay")
            most_engines = std::max(most_engines, audio->engine_voices());
        if (next < steps.size() && frames % 3 == 0 && steps[next].act()) ++next;
        if (next == steps.size()) ++paused_frames;
        return frames < 1500 && paused_frames < 5;
    };
    window::run_window_game(world, *context, *renderer, ui, game);
    world.set_audio_device(nullptr);

    ASSERT_EQ(next, steps.size()) << "stuck before: " << (next < steps.size() ? steps[next].what : "");
    EXPECT_EQ(store.get_int("SandviperShowcase(Clone)Owned", 0), 1) << "the second car was bought";
    EXPECT_EQ(world.active_scene_name(), "GamePlay");
    EXPECT_EQ(world.time_scale(), 0.0f) << "paused";
    const SceneObject* pause_panel = world.find_path("/Canvas/PausePanel");
    ASSERT_NE(pause_panel, nullptr);
    EXPECT_TRUE(pause_panel->active_self());
    // The picture shows the level: sky, ground and ocean make many colours, the pause menu is on it.
    const window::Pixels picture = renderer->read_screen();
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        colours.insert(std::uint32_t{picture.rgba[i]} << 16 | std::uint32_t{picture.rgba[i + 1]} << 8 |
                       picture.rgba[i + 2]);
    EXPECT_GT(colours.size(), 200u);
    EXPECT_NE(ui.rect_of(*world.find_path("/Canvas/PausePanel/Resume")), nullptr)
        << "the pause menu is drawn";
    // The sounds, as the device recorded them: every button above played the click; the player's car
    // and the level's enemy had engine voices.
    EXPECT_GE(audio->started("Click"), 6);
    EXPECT_GE(audio->started("Engine"), 2);
    EXPECT_GE(most_engines, 2);
}

}  // namespace
}  // namespace rw::test
