// The window's frame pacing and input mapping, and `ramwave play` where no window can be opened.

#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "app/window_play_command.h"
#include "runtime/window/frame_pacer.h"
#include "runtime/window/window_input.h"
#include "tests/support/temp_dir.h"

namespace rw::window {
namespace {

/// Presents `frames` frames on a display whose vsync'd swap returns at the next refresh of `display_hz`,
/// sleeping as the pacer says; returns the seconds they took.
double run(int frames, double display_hz, bool vsync_matches) {
    FramePacer pacer(60, vsync_matches);
    const double refresh = 1.0 / display_hz;
    double now = 0.0;
    for (int i = 0; i < frames; ++i) {
        now += 0.002;                                     // the frame's own work
        now = std::ceil(now / refresh - 1e-9) * refresh;  // the swap waits for the next refresh
        now += pacer.wait_after(now);
    }
    return now;
}

TEST(FramePacer, HoldsSixtyFramesASecondWhateverTheDisplay) {
    // A 1250-frame boost lasts its 20.8 s on a 144 Hz screen, not 8.7 s.
    EXPECT_NEAR(run(1250, 144.0, false), 1250.0 / 60.0, 0.05);
    EXPECT_NEAR(run(1250, 60.0, true), 1250.0 / 60.0, 0.05) << "a 60 Hz vsync paces by itself";
    EXPECT_NEAR(run(600, 75.0, false), 10.0, 0.05);
}

TEST(FramePacer, AFrameThatRanLateStartsANewScheduleInsteadOfRushing) {
    FramePacer pacer(60, false);
    EXPECT_NEAR(pacer.wait_after(0.0), 1.0 / 60.0, 1e-9);
    EXPECT_NEAR(pacer.wait_after(1.0), 1.0 / 60.0, 1e-9)
        << "a second-long stall: the next frame waits a period";
    EXPECT_NEAR(pacer.wait_after(1.0 + 1.0 / 60.0 + 0.001), 1.0 / 60.0 - 0.001, 1e-9);
}

TEST(WindowInput, TheDrivingKeysAndTheirNeighboursMapByPosition) {
    struct Case {
        SDL_Scancode code;
        Key key;
    };
    for (const Case& c :
         {Case{SDL_SCANCODE_W, Key::W}, Case{SDL_SCANCODE_A, Key::A}, Case{SDL_SCANCODE_S, Key::S},
          Case{SDL_SCANCODE_D, Key::D}, Case{SDL_SCANCODE_Z, Key::Z}, Case{SDL_SCANCODE_UP, Key::Up},
          Case{SDL_SCANCODE_LEFT, Key::Left}, Case{SDL_SCANCODE_SPACE, Key::Space},
          Case{SDL_SCANCODE_ESCAPE, Key::Escape}, Case{SDL_SCANCODE_1, Key::Digit1},
          Case{SDL_SCANCODE_9, Key::Digit9}, Case{SDL_SCANCODE_0, Key::Digit0},
          Case{SDL_SCANCODE_KP_ENTER, Key::Enter}})
        EXPECT_EQ(key_of_scancode(c.code), c.key) << SDL_GetScancodeName(c.code);
    EXPECT_EQ(key_of_scancode(SDL_SCANCODE_F11), std::nullopt) << "F11 is the window's own";
}

TEST(WindowPlay, WithoutADisplaySaysSoInOneLineAndExitsOne) {
    for (const char* driver : {"offscreen", ""}) {
        if (*driver != '\0')
            setenv("SDL_VIDEODRIVER", driver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        const char* display = std::getenv("DISPLAY");
        const std::string saved = display != nullptr ? display : "";
        unsetenv("DISPLAY");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(app::run_window_play({}, out, err), 1) << driver;
        const std::string said = err.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.rfind("ramwave: cannot open a window: ", 0), 0u) << said;
        if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// SDL falls back to its offscreen driver when DISPLAY names a server that is not there: the game then
// ran unseen until killed. It is an error like having no display at all.
TEST(WindowPlay, AStaleDisplayIsAnErrorNotAGamePlayedUnseen) {
    const test::TempDir dir;
    app::WindowPlayOptions options;
    options.save = (dir / "save.db").string();
    options.content = RAMWAVE_CONTENT_DIR;
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    unsetenv("SDL_VIDEODRIVER");
    setenv("DISPLAY", ":9999", 1);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(app::run_window_play(options, out, err), 1);
    EXPECT_NE(err.str().find("ramwave: cannot open a window: no display could be reached (DISPLAY=:9999"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(out.str().find("playing in a window"), std::string::npos) << out.str();
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

}  // namespace
}  // namespace rw::window
