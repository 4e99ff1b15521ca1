#pragma once
// Rotation helpers in the engine's convention: x right, y up, z forward; Euler angles in degrees,
// applied about z, then x, then y.

#include "platform/types.h"

namespace rw::math {

/// The rotation of Euler angles in degrees (z first, then x, then y).
Quat euler(Vec3 degrees);
inline Quat euler(float x, float y, float z) {
    return euler(Vec3{x, y, z});
}
/// Euler angles in degrees, each in [0, 360), of a rotation.
Vec3 euler_angles(Quat rotation);
/// The rotation whose forward axis points along `forward` and whose up axis lies towards `up`.
/// A zero forward gives the identity.
Quat look_rotation(Vec3 forward, Vec3 up = {0.0f, 1.0f, 0.0f});
/// `v` scaled to length 1, or the zero vector when it is too short to normalise.
Vec3 normalized(Vec3 v);

inline constexpr Vec3 k_right{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 k_up{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 k_forward{0.0f, 0.0f, 1.0f};

}  // namespace rw::math
