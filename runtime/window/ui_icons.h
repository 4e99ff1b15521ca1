#pragma once
// The interface's icons (coins, health, rocket, bomb, shield, lock), drawn from vector shapes: each icon
// is a stack of filled shapes given by their signed distance, rasterised with a one-pixel soft edge into
// an RGBA image. The UI painter keeps them in one atlas and draws them by name.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/ui.h"

namespace rw::window {

enum class Icon : std::uint8_t { Coin, Health, Rocket, Bomb, Shield, Lock };
inline constexpr int k_icon_count = 6;

/// The icon of that name ("coin", "health", "rocket", "bomb", "shield", "lock"); none for other names.
std::optional<Icon> icon_named(std::string_view name);
std::string_view icon_name(Icon icon);
/// The icon an image names (none for UiIcon::None).
std::optional<Icon> icon_of(UiIcon icon);

/// Draws the icon into a square RGBA image of `size` x `size` pixels (rows from the top, straight alpha;
/// fully transparent pixels keep the colour of the nearest shape so that filtering leaves no dark fringe).
/// `rgba` holds at least size * size * 4 bytes.
void rasterize_icon(Icon icon, int size, std::span<std::uint8_t> rgba);

}  // namespace rw::window
