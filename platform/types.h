#pragma once
// Small value types shared by every platform header.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rw {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// A colour with red, green, blue and alpha in 0..1.
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    friend bool operator==(const Color&, const Color&) = default;
};

/// A screen rectangle in pixels: left, top, width, height, origin at the top-left.
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace rw
