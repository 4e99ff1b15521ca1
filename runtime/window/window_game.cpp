#include "runtime/window/window_game.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/window/dev_overlay.h"
#include "runtime/window/frame_pacer.h"
#include "runtime/window/quality_probe.h"
#include "runtime/window/window_input.h"

namespace rw::window {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Whether the display refreshes at the target rate, so a vsync'd swap paces frames by itself.
bool display_matches(SDL_Window* window, int rate) {
    // An unknown display or rate counts as no match, so pacing does not lean on the swap. SDL
    // gives whole hertz, hence the tolerance of one: a display reported as 59 matches a target of
    // 60, one at 75 does not.
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return false;
    return std::abs(mode.refresh_rate - rate) <= 1;
}

/// The keyboard and game controllers as the game sees them: keys held (a key is held while the keyboard
/// or a controller holds it), the menus' focus while a menu is open, and the scene's own pause and fire
/// buttons.
class Controls {
public:
    // Keeps references only: the world and the UI must outlive this object.
    Controls(runtime::World& world, UiPainter& ui) : m_world(world), m_ui(ui) {}
    ~Controls() {
        for (SDL_GameController* pad : m_pads) SDL_GameControllerClose(pad);
    }
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    // Handles one key event. Pause and fire act on the first press alone, as the system repeats a
    // held key, while menu navigation accepts repeats, so holding Down keeps moving the focus.
    void key(const SDL_KeyboardEvent& e) {
        const bool down = e.type == SDL_KEYDOWN;
        const auto key = key_of_scancode(e.keysym.scancode);
        if (!key) return;
        if (down && e.repeat == 0) {
            if (*key == Key::Escape) press_pause();
            if (*key == Key::F && !m_ui.menu_open()) press("Fire1");
        }
        // While a menu is open the arrows, Tab, Enter and Space work it instead of the car.
        if (m_ui.menu_open() && navigates(*key)) {
            if (down) navigate(*key, (SDL_GetModState() & KMOD_SHIFT) != 0);
            return;
        }
        // Only noted here; the world learns of it at the next apply().
        m_keyboard[static_cast<std::size_t>(*key)] = down;
    }

    // Takes a device index, which is good only for opening the pad. Joysticks SDL has no
    // controller mapping for are ignored.
    void pad_added(int device) {
        if (SDL_IsGameController(device) == SDL_FALSE) return;
        if (SDL_GameController* pad = SDL_GameControllerOpen(device)) m_pads.push_back(pad);
    }
    // Takes an instance id, not the index pad_added() gets, so the open pads are searched for the
    // one that carries it.
    void pad_removed(SDL_JoystickID id) {
        for (auto it = m_pads.begin(); it != m_pads.end(); ++it)
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
                SDL_GameControllerClose(*it);
                // The erase invalidates the iterator, so the loop must end here.
                m_pads.erase(it);
                return;
            }
    }
    // Start pauses with or without a menu. A presses the focused control in a menu and fires
    // outside one.
    void pad_button(const SDL_ControllerButtonEvent& e) {
        if (e.type != SDL_CONTROLLERBUTTONDOWN) return;
        const auto button = static_cast<SDL_GameControllerButton>(e.button);
        if (button == SDL_CONTROLLER_BUTTON_START) {
            press_pause();
        } else if (m_ui.menu_open()) {
            if (button == SDL_CONTROLLER_BUTTON_A) m_ui.activate_focus();
            if (button == SDL_CONTROLLER_BUTTON_DPAD_UP) m_ui.move_focus(-1);
            if (button == SDL_CONTROLLER_BUTTON_DPAD_DOWN) m_ui.move_focus(1);
            if (button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) m_ui.adjust_focus(-1);
            if (button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) m_ui.adjust_focus(1);
        } else if (button == SDL_CONTROLLER_BUTTON_A) {
            press("Fire1");
        }
    }

    void focus_lost() {
        // Key events are dropped while the window is unfocused, so the release of a key held now
        // would not arrive; without this it would still count as held on return.
        m_keyboard.fill(false);
        press_pause();
        apply();
    }

    /// Reads the controllers and sets the keys held: the left stick steers (A, D), the right trigger
    /// drives (W), the left trigger brakes (Space), Y turns the car back onto its wheels (R), X looks back
    /// (C), the d-pad is the arrows. In a menu they only navigate.
    void apply() {
        m_pad.fill(false);
        if (!m_ui.menu_open())
            for (SDL_GameController* pad : m_pads) {
                constexpr Sint16 k_dead = 12000;
                const Sint16 x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
                hold_if(Key::A, x < -k_dead);
                hold_if(Key::D, x > k_dead);
                hold_if(Key::W, SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > k_dead);
                hold_if(Key::Space, SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > k_dead);
                hold_if(Key::R, SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_Y) != 0);
                hold_if(Key::C, SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_X) != 0);
                hold_if(Key::Up, SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP) != 0);
                hold_if(Key::Down, SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN) != 0);
                hold_if(Key::Left, SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0);
                hold_if(Key::Right, SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0);
            }
        for (std::size_t k = 0; k < m_keyboard.size(); ++k)
            m_world.set_key(static_cast<Key>(k), m_keyboard[k] || m_pad[k]);
    }

    // The world outlives these controls, so it must not be left with keys down that nobody would
    // release.
    void release() {
        m_keyboard.fill(false);
        m_pad.fill(false);
        for (std::size_t k = 0; k < m_keyboard.size(); ++k) m_world.set_key(static_cast<Key>(k), false);
    }

private:
    static bool navigates(Key key) {
        return key == Key::Up || key == Key::Down || key == Key::Left || key == Key::Right ||
               key == Key::Tab || key == Key::Enter || key == Key::Space;
    }
    void navigate(Key key, bool shift) {
        if (key == Key::Up || (key == Key::Tab && shift)) m_ui.move_focus(-1);
        if (key == Key::Down || (key == Key::Tab && !shift)) m_ui.move_focus(1);
        if (key == Key::Left) m_ui.adjust_focus(-1);
        if (key == Key::Right) m_ui.adjust_focus(1);
        if (key == Key::Enter || key == Key::Space) m_ui.activate_focus();
    }
    /// The scene's own pause button: the level's (PauseGame) or free drive's (PauseButton).
    void press_pause() {
        // The second name is tried only when no active button calls the first, so one press never
        // clicks both.
        if (!press("PauseGame")) press("PauseButton");
    }
    /// Presses the scene's active button that calls this operation, if it has one.
    bool press(const char* operation) {
        // Looked up afresh for each press, so no button pointer is kept across a scene change.
        Button* button = UiPainter::button_calling(operation);
        if (button == nullptr) return false;
        m_world.guarded(button, "click", [&] { button->click(); });
        // True means a button was found, whatever its click did; press_pause() relies on that.
        return true;
    }
    // Sets and never clears, so a second idle pad cannot undo what the first one holds.
    void hold_if(Key key, bool held) {
        if (held) m_pad[static_cast<std::size_t>(key)] = true;
    }

    runtime::World& m_world;
    UiPainter& m_ui;
    // Indexed by Key and kept apart from the pads' keys, since the keyboard reports changes while
    // the pads are read anew on each apply().
    std::array<bool, static_cast<std::size_t>(Key::Count)> m_keyboard{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> m_pad{};
    std::vector<SDL_GameController*> m_pads;
};

/// What the loop's steps share: the window, its renderer and UI, the game and its controls, and what the
/// window's events change.
struct WindowLoop {
    runtime::World& world;
    GlContext& context;
    GlRenderer& renderer;
    UiPainter& ui;
    Controls& controls;
    DevOverlay& overlay;
    SDL_Window* window;
    bool focused = true;
    bool open = true;
};

void fit_to_window(GlContext& context, GlRenderer& renderer) {
    int w = 0;
    int h = 0;
    context.drawable_size(w, h);
    renderer.use_offscreen(std::max(w, 1), std::max(h, 1));
}

/// Mouse positions come in window points; the picture is in drawable pixels (more on HiDPI screens).
std::pair<float, float> to_pixels(const WindowLoop& loop, int x, int y) {
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(loop.window, &ww, &wh);
    const float sx = ww > 0 ? static_cast<float>(loop.renderer.width()) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(loop.renderer.height()) / static_cast<float>(wh) : 1.0f;
    return std::pair{static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

/// Focus lost pauses the game (and lets go of every key), focus gained resumes it; a new size refits the
/// picture.
void handle_window_event(WindowLoop& loop, const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        loop.focused = false;
        loop.controls.focus_lost();
        SDL_SetWindowTitle(loop.window, "ramwave (paused)");
    } else if (e.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        loop.focused = true;
        SDL_SetWindowTitle(loop.window, "ramwave");
    } else if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        fit_to_window(loop.context, loop.renderer);
    }
}

/// F11 toggles full screen; other keys reach the game while the window has the focus.
void handle_key(WindowLoop& loop, const SDL_KeyboardEvent& e) {
    if (e.type == SDL_KEYDOWN && e.keysym.scancode == SDL_SCANCODE_F11 && e.repeat == 0) {
        const bool full = (SDL_GetWindowFlags(loop.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(loop.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (loop.focused) {
        loop.controls.key(e);
    }
}

/// The left mouse button presses and releases at the pointer; the others do nothing.
void handle_mouse_button(WindowLoop& loop, const SDL_MouseButtonEvent& e) {
    if (e.button != SDL_BUTTON_LEFT) return;
    const auto [x, y] = to_pixels(loop, e.x, e.y);
    if (e.type == SDL_MOUSEBUTTONDOWN)
        loop.ui.pointer_down(x, y);
    else
        loop.ui.pointer_up(x, y);
}

/// One event: F1 and whatever the developer overlay takes are its own; the rest go to the window, the
/// controls and the UI.
void handle_event(WindowLoop& loop, const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F1 && e.key.repeat == 0) {
        loop.overlay.toggle();
        return;
    }
    if (loop.overlay.event(e)) return;
    switch (e.type) {
        case SDL_QUIT:
            loop.open = false;
            break;
        case SDL_WINDOWEVENT:
            handle_window_event(loop, e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handle_key(loop, e.key);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            loop.controls.pad_added(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            loop.controls.pad_removed(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (loop.focused) loop.controls.pad_button(e.cbutton);
            break;
        case SDL_MOUSEMOTION: {
            const auto [x, y] = to_pixels(loop, e.motion.x, e.motion.y);
            loop.ui.pointer_move(x, y);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            handle_mouse_button(loop, e.button);
            break;
        default:
            break;
    }
}

/// One frame of the game: the held keys, the world's frame, the times the overlay shows, then the UI; in
/// the first second, the frame's cost goes to the quality probe. Returns when the frame began, which the
/// next frame's length is measured from.
double game_frame(WindowLoop& loop, const WindowGameOptions& options, Clock::time_point start, double last,
                  FrameTimes& times, QualityProbe& probe) {
    loop.controls.apply();
    loop.renderer.set_pass_timing(loop.overlay.visible());
    const double now = seconds_since(start);
    loop.world.frame(options.fixed_frame_time > 0.0f ? options.fixed_frame_time
                                                     : static_cast<float>(now - last));
    times.frame_ms = (now - last) * 1000.0;
    times.render_ms = loop.renderer.stats().submit_ms;
    times.logic_ms = std::max(0.0, (seconds_since(start) - now) * 1000.0 - times.render_ms);
    loop.renderer.begin_pass(Pass::Ui);
    loop.ui.paint(loop.world);
    loop.renderer.end_pass(Pass::Ui);
    times.passes = loop.renderer.pass_times();
    if (!probe.done() && options.fixed_frame_time <= 0.0f) {
        // What the frame cost without the wait for the display: finished by the GL here.
        loop.renderer.finish();
        const double work_ms = (seconds_since(start) - now) * 1000.0;
        if (auto level = probe.frame(work_ms, loop.world.quality_level)) {
            quality::set_level(*level);
            loop.world.log().write(runtime::LogLevel::Info,
                                   "quality: " + std::string(quality::name(*level)) +
                                       ", chosen from the first second's frame times");
        }
    }
    return now;
}

}  // namespace

void run_window_game(runtime::World& world, GlContext& context, GlRenderer& renderer, UiPainter& ui,
                     const WindowGameOptions& options) {
    SDL_Window* window = context.window();
    if (options.fullscreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fit_to_window(context, renderer);

    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    Controls controls(world, ui);
    DevOverlay overlay(context);
    WindowLoop loop{world, context, renderer, ui, controls, overlay, window};
    FrameTimes times;
    // The first second's frames choose the quality level the run goes on at (not under tests' fixed
    // frame times, whose pictures must not change with the machine).
    QualityProbe probe(world.quality_level);
    int rate = world.target_frame_rate();
    FramePacer pacer(rate, context.vsync() && display_matches(window, rate));
    const Clock::time_point start = Clock::now();
    double last = seconds_since(start);
    while (loop.open && !world.quit_requested()) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) handle_event(loop, e);
        if (!loop.open || world.quit_requested()) break;

        if (loop.focused)
            last = game_frame(loop, options, start, last, times, probe);
        else
            last = seconds_since(start);  // standing still: the time away does not reach the game
        renderer.present_to_window(context);
        overlay.draw(world, times);
        context.swap();
        if (options.after_frame && !options.after_frame()) break;

        if (world.target_frame_rate() != rate) {
            rate = world.target_frame_rate();
            pacer.reset(rate, context.vsync() && display_matches(window, rate));
        }
        if (!loop.focused) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        if (options.fixed_frame_time > 0.0f) continue;
        const double wait = pacer.wait_after(seconds_since(start));
        if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    controls.release();
}

}  // namespace rw::window
