#include "runtime/window/window_game.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "runtime/window/frame_pacer.h"
#include "runtime/window/window_input.h"

namespace rw::window {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Whether the display refreshes at the target rate, so a vsync'd swap paces frames by itself.
bool display_matches(SDL_Window* window, int rate) {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return false;
    return std::abs(mode.refresh_rate - rate) <= 1;
}

void release_keys(runtime::World& world) {
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) world.set_key(static_cast<Key>(k), false);
}

}  // namespace

void run_window_game(runtime::World& world, GlContext& context, GlRenderer& renderer, UiPainter& ui,
                     const WindowGameOptions& options) {
    SDL_Window* window = context.window();
    if (options.fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    auto fit_to_window = [&] {
        int w = 0;
        int h = 0;
        context.drawable_size(w, h);
        renderer.use_offscreen(std::max(w, 1), std::max(h, 1));
    };
    fit_to_window();
    // Mouse positions come in window points; the picture is in drawable pixels (more on HiDPI screens).
    auto to_pixels = [&](int x, int y) {
        int ww = 0;
        int wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        const float sx = ww > 0 ? static_cast<float>(renderer.width()) / static_cast<float>(ww) : 1.0f;
        const float sy = wh > 0 ? static_cast<float>(renderer.height()) / static_cast<float>(wh) : 1.0f;
        return std::pair{static_cast<float>(x) * sx, static_cast<float>(y) * sy};
    };

    int rate = world.target_frame_rate();
    FramePacer pacer(rate, context.vsync() && display_matches(window, rate));
    const Clock::time_point start = Clock::now();
    double last = seconds_since(start);
    bool focused = true;
    bool open = true;
    while (open && !world.quit_requested()) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            switch (e.type) {
                case SDL_QUIT:
                    open = false;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        focused = false;
                        release_keys(world);
                        SDL_SetWindowTitle(window, "ramwave (paused)");
                    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                        focused = true;
                        SDL_SetWindowTitle(window, "ramwave");
                    } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        fit_to_window();
                    }
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 &&
                        e.key.repeat == 0) {
                        const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    } else if (const auto key = key_of_scancode(e.key.keysym.scancode)) {
                        world.set_key(*key, e.type == SDL_KEYDOWN);
                    }
                    break;
                case SDL_MOUSEMOTION: {
                    const auto [x, y] = to_pixels(e.motion.x, e.motion.y);
                    ui.pointer_move(x, y);
                    break;
                }
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT) {
                        const auto [x, y] = to_pixels(e.button.x, e.button.y);
                        if (e.type == SDL_MOUSEBUTTONDOWN)
                            ui.pointer_down(x, y);
                        else
                            ui.pointer_up(x, y);
                    }
                    break;
                default:
                    break;
            }
        }
        if (!open || world.quit_requested()) break;

        if (focused) {
            const double now = seconds_since(start);
            world.frame(static_cast<float>(now - last));
            last = now;
            ui.paint(world);
        } else {
            // Standing still: the time away does not reach the game when it comes back.
            last = seconds_since(start);
        }
        renderer.present_to_window(context);
        context.swap();
        if (options.after_frame && !options.after_frame()) break;

        if (world.target_frame_rate() != rate) {
            rate = world.target_frame_rate();
            pacer.reset(rate, context.vsync() && display_matches(window, rate));
        }
        if (!focused) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        const double wait = pacer.wait_after(seconds_since(start));
        if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    release_keys(world);
}

}  // namespace rw::window
