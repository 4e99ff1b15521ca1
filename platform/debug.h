#pragma once
// Editor-only debug drawing: designer aids. Nothing here affects the game.

#include "platform/types.h"

namespace rw::debug {

void draw_line(Vec3 from, Vec3 to, Color color);
void draw_ray(Vec3 from, Vec3 direction, Color color);
void draw_box(Vec3 center, Vec3 size, Color color, bool wire = true);
void draw_sphere(Vec3 center, float radius, Color color, bool wire = true);

}  // namespace rw::debug
