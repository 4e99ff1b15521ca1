#pragma once
// The one look of every screen: the type scale, the colours, and the generated images of panels and
// buttons (rounded corners, a soft edge, a bevel) in each state. The UI painter draws with nothing else;
// the HUD takes its sizes and colours from here too.

#include <cstdint>
#include <span>

#include "platform/types.h"

namespace rw::window::theme {

/// The type scale, in reference pixels of a 1280 x 720 screen.
enum class Type : std::uint8_t { Title, Heading, Body, Small };
inline constexpr float k_title = 50.0f;
inline constexpr float k_heading = 30.0f;
inline constexpr float k_body = 22.0f;
inline constexpr float k_small = 15.0f;

constexpr float size_of(Type type) {
    switch (type) {
        case Type::Title:
            return k_title;
        case Type::Heading:
            return k_heading;
        case Type::Body:
            return k_body;
        case Type::Small:
            return k_small;
    }
    return k_body;
}

/// The step of the scale a label's authored size belongs to (content sizes snap to the scale).
constexpr Type type_of(int font_size) {
    return font_size >= 40   ? Type::Title
           : font_size >= 26 ? Type::Heading
           : font_size >= 18 ? Type::Body
                             : Type::Small;
}

// Colours: calm, dark panels; one saturated accent (the buttons' blue), gold for money and focus.
inline constexpr Color k_panel{0.06f, 0.09f, 0.15f, 0.86f};
inline constexpr Color k_button{0.17f, 0.43f, 0.72f, 1.0f};
inline constexpr Color k_button_hover{0.27f, 0.56f, 0.88f, 1.0f};
inline constexpr Color k_button_pressed{0.12f, 0.31f, 0.55f, 1.0f};
inline constexpr Color k_button_disabled{0.33f, 0.35f, 0.40f, 0.80f};
inline constexpr Color k_focus{1.0f, 0.80f, 0.26f, 1.0f};
inline constexpr Color k_track{0.09f, 0.12f, 0.18f, 0.92f};
inline constexpr Color k_fill{0.45f, 0.74f, 1.0f, 1.0f};
inline constexpr Color k_text{0.97f, 0.97f, 0.98f, 1.0f};
inline constexpr Color k_text_dim{0.70f, 0.74f, 0.80f, 1.0f};
inline constexpr Color k_notice{0.10f, 0.13f, 0.20f, 0.94f};
/// A disabled control's text keeps this share of its alpha.
inline constexpr float k_disabled_alpha = 0.5f;

/// The generated images. Each is a square of `k_look_size` pixels drawn nine-sliced: its corners
/// (`k_look_corner` pixels) keep their size, the edges and middle stretch. Grey, tinted by the colours above.
enum class Look : std::uint8_t {
    Panel,          ///< a soft-edged rounded panel with a faint rim
    Button,         ///< a raised button: lit from above, a bevel along the top
    ButtonPressed,  ///< the same pushed in: dark at the top, no bevel
    Ring,           ///< the focus ring: an outline only
};
inline constexpr int k_look_count = 4;
inline constexpr int k_look_size = 64;
inline constexpr int k_look_corner = 24;

/// The images' greys are stored divided by this gain (so that a bevel can be brighter than the tint):
/// a tint drawn with a look is multiplied by it.
inline constexpr float k_look_gain = 1.5f;

/// Draws a look into a k_look_size square RGBA image (straight alpha); `rgba` holds size * size * 4 bytes.
void rasterize_look(Look look, std::span<std::uint8_t> rgba);

}  // namespace rw::window::theme
