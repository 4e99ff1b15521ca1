#pragma once
// The keys SDL reports, as the engine's keys.

#include <optional>

#include "platform/input.h"

namespace rw::window {

/// The engine key of an SDL scancode (layout-independent: W/A/S/D sit where they sit), if it has one.
std::optional<Key> key_of_scancode(int scancode);

}  // namespace rw::window
