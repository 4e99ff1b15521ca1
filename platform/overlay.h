#pragma once
// The immediate-mode overlay: textures and text labels in screen rectangles, drawn from the overlay
// hook of components (rectangles in pixels, origin top-left).

#include <string_view>

#include "platform/render.h"
#include "platform/types.h"

namespace rw::overlay {

void draw_texture(Rect rect, const Texture& texture);
void label(Rect rect, std::string_view text);
/// The screen size in pixels.
int screen_width();
int screen_height();

}  // namespace rw::overlay
