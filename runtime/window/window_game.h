#pragma once
// The game in a window: SDL events into the engine (keys held, the mouse on the UI, focus, F11), one
// world frame per frame paced to the engine's target frame rate, the picture presented.

#include <functional>

#include "runtime/core/world.h"
#include "runtime/window/gl_context.h"
#include "runtime/window/gl_renderer.h"
#include "runtime/window/ui_painter.h"

namespace rw::window {

struct WindowGameOptions {
    bool fullscreen = false;
    /// Seconds of real time fed to each frame instead of the clock's, with no pacing (tests); 0: the clock.
    float fixed_frame_time = 0.0f;
    /// Called after every presented frame (a smoke test looks and pushes events here); false ends the run.
    std::function<bool()> after_frame;
};

/// Runs until the window is closed or the game quits. While the window has no input focus the game
/// stands still (no frames run, nothing moves) and the last picture stays up.
void run_window_game(runtime::World& world, GlContext& context, GlRenderer& renderer, UiPainter& ui,
                     const WindowGameOptions& options);

}  // namespace rw::window
