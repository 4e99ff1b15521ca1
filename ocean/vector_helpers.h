#pragma once
// Component-wise vector operations used for the ocean's four-wave arithmetic and texture offsets.

#include "platform/types.h"

namespace Tidewright {

/// Stateless, single-precision helpers; every operation works component by component.
class VectorHelpers {
public:
    VectorHelpers() = delete;

    static rw::Vec2 GetXY(rw::Vec4 v) { return {v.x, v.y}; }
    static rw::Vec2 GetZW(rw::Vec4 v) { return {v.z, v.w}; }
    static rw::Vec2 GetXZ(rw::Vec3 v) { return {v.x, v.z}; }
    static rw::Vec2 Mul(rw::Vec2 a, rw::Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    static rw::Vec4 Mul(rw::Vec4 a, rw::Vec4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
    static rw::Vec4 Div(rw::Vec4 a, rw::Vec4 b) { return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w}; }
    /// The sine of each component, in radians.
    static rw::Vec4 Sin(rw::Vec4 v);
    /// Each component of `v` raised to the matching component of `e`.
    static rw::Vec4 Pow(rw::Vec4 v, rw::Vec4 e);
    /// ((x + y) + z) + w.
    static float Sum(rw::Vec4 v) { return ((v.x + v.y) + v.z) + v.w; }
};

}  // namespace Tidewright
