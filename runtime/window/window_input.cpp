/*
 * Turns a physical key position into the engine's key by offset for letters and 1 to 9, and by a
 * switch for the rest; the window's controls index their held-key array with the result.
 */
#include "runtime/window/window_input.h"

#include <SDL.h>

namespace rw::window {

std::optional<Key> key_of_scancode(int scancode) {
    const auto code = static_cast<SDL_Scancode>(scancode);
    // The offset needs Key::A to Key::Z consecutive and in alphabetical order, as SDL's letters
    // are: SDL_SCANCODE_C is A + 2, giving Key::A + 2.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Digit1) + (code - SDL_SCANCODE_1));
    switch (code) {
        // SDL places 0 after 9, outside the range above.
        case SDL_SCANCODE_0:
            return Key::Digit0;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
        // Both Enter keys share one held state.
        case SDL_SCANCODE_KP_ENTER:
            return Key::Enter;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightControl;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        default:
            // Controls::key ignores such keys.
            return std::nullopt;
    }
}

}  // namespace rw::window
