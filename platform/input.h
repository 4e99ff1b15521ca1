#pragma once
// Keyboard keys held. Touch input reaches the logic only through UI buttons.

#include <optional>
#include <string_view>

namespace rw {

enum class Key {
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Space,
    Enter,
    Escape,
    Tab,
    Backspace,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    Up,
    Down,
    Left,
    Right,
    Count
};

namespace input {
/// True while the key is held down.
bool key_held(Key key);
/// The key of a name ("Q", "Space", "Up", "LeftShift", "0"), matched without regard to case.
std::optional<Key> key_from_name(std::string_view name);
std::string_view key_name(Key key);
}  // namespace input

}  // namespace rw
