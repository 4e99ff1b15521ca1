#include "runtime/window/ui_theme.h"

#include <algorithm>
#include <cmath>

namespace rw::window::theme {

namespace {

/// The signed distance to a rounded square inset by `inset` pixels from the image's edge.
float rounded(float x, float y, float inset, float radius) {
    const float half = static_cast<float>(k_look_size) * 0.5f - inset;
    const float qx = std::abs(x - static_cast<float>(k_look_size) * 0.5f) - half + radius;
    const float qy = std::abs(y - static_cast<float>(k_look_size) * 0.5f) - half + radius;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float cover(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

}  // namespace

void rasterize_look(Look look, std::span<std::uint8_t> rgba) {
    const float n = static_cast<float>(k_look_size);
    for (int py = 0; py < k_look_size; ++py)
        for (int px = 0; px < k_look_size; ++px) {
            const float x = static_cast<float>(px) + 0.5f;
            const float y = static_cast<float>(py) + 0.5f;
            const float t = y / n;  // 0 at the top, 1 at the bottom
            float grey = 1.0f;
            float alpha = 0.0f;
            switch (look) {
                case Look::Panel: {
                    // A soft edge: the body's alpha falls off over its outer four pixels; a lighter rim
                    // inside.
                    const float d = rounded(x, y, 2.0f, 18.0f);
                    alpha = std::clamp(0.5f - d / 4.0f, 0.0f, 1.0f);
                    const float rim = cover(std::abs(d + 2.5f) - 0.75f);
                    grey = 1.0f + 0.9f * rim - 0.12f * t;
                    break;
                }
                case Look::Button:
                case Look::ButtonPressed: {
                    const bool pressed = look == Look::ButtonPressed;
                    const float d = rounded(x, y, 2.0f, 12.0f);
                    alpha = cover(d);
                    // Lit from above (a raised face) or from below (pushed in), a bevel along the lit edge,
                    // and a dark outline.
                    grey = pressed ? 0.78f + 0.22f * t : 1.12f - 0.30f * t;
                    const float bevel = cover(std::abs(d + 2.0f) - 1.0f) *
                                        (pressed ? 0.0f : std::clamp(1.0f - t * 2.5f, 0.0f, 1.0f));
                    grey += 0.45f * bevel;
                    const float outline = cover(d + 1.5f);
                    grey *= 0.55f + 0.45f * outline;
                    break;
                }
                case Look::Ring: {
                    const float d = rounded(x, y, 1.0f, 14.0f);
                    alpha = cover(std::abs(d + 2.0f) - 2.0f);
                    break;
                }
            }
            // Grey above 1 brightens the tint a little (the shader multiplies, so it is capped at white).
            const std::size_t at =
                (static_cast<std::size_t>(py) * k_look_size + static_cast<std::size_t>(px)) * 4;
            const auto g =
                static_cast<std::uint8_t>(std::lround(std::clamp(grey / k_look_gain, 0.0f, 1.0f) * 255.0f));
            rgba[at] = g;
            rgba[at + 1] = g;
            rgba[at + 2] = g;
            rgba[at + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
        }
}

}  // namespace rw::window::theme
