/*
 * Keeps each object's pose as a local position, rotation and scale, and works out world values
 * from them on demand. A world read climbs the parent chain recursively, and a world write goes
 * back through the parent's inverse into the local fields, so moving a parent shows in its
 * descendants at their next read. Nothing is cached here, so a call costs more the deeper the
 * object sits. Angles come and go in degrees and turn into quaternions through the math helpers.
 * Links between objects live in the scene objects, so reparenting goes through the World.
 */
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/engine.h"
#include "platform/math.h"
#include "runtime/core/access.h"
#include "runtime/core/world.h"

namespace rw {

namespace math {

// The product applies z first, then x, then y. euler_angles() takes the matrix apart in the same
// order, so the two must change together.
Quat euler(Vec3 degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, k_right);
    const Quat qy = glm::angleAxis(r.y, k_up);
    const Quat qz = glm::angleAxis(r.z, k_forward);
    return qy * qx * qz;
}

Vec3 euler_angles(Quat rotation) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    // R = Ry * Rx * Rz; element (row r, column c) is m[c][r].
    const float r12 = m[2][1];
    // r12 is -sin(x). Rounding can push it just past 1, where asin gives NaN, hence the clamp. x
    // lands between -90 and 90 degrees, so (120, 0, 0) reads back as about (60, 180, 180), the
    // same rotation.
    const float x = std::asin(std::clamp(-r12, -1.0f, 1.0f));
    float y, z;
    if (std::fabs(r12) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Within about 0.8 degrees of straight up or down, y and z turn about nearly the same axis
        // and cannot be told apart. z is fixed at 0 and y takes the whole turn.
        z = 0.0f;
        y = std::atan2(-m[0][2], m[0][0]);
    }
    auto wrap = [](float radians) {
        float d = glm::degrees(radians);
        d = std::fmod(d, 360.0f);
        if (d < 0.0f) d += 360.0f;
        // A tiny negative angle plus 360 can round to exactly 360 in a float; this brings it back
        // to 0.
        if (d >= 360.0f) d -= 360.0f;
        return d;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

// Lengths up to 1e-5 give an exact zero vector, which look_rotation() tests for.
Vec3 normalized(Vec3 v) {
    const float length = glm::length(v);
    return length > 1e-5f ? v / length : Vec3{0.0f};
}

Quat look_rotation(Vec3 forward, Vec3 up) {
    const Vec3 z = normalized(forward);
    if (z == Vec3{0.0f}) return Quat{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 x = normalized(glm::cross(up, z));
    if (x == Vec3{0.0f}) {
        // Forward is parallel to up: turn the forward axis onto it directly.
        return glm::rotation(k_forward, z);
    }
    // Recomputing y makes the axes perpendicular, so `up` is only a hint and need not be at right
    // angles to `forward`.
    const Vec3 y = glm::cross(z, x);
    glm::mat3 m;
    m[0] = x;
    m[1] = y;
    m[2] = z;
    return glm::normalize(glm::quat_cast(m));
}

}  // namespace math

void Transform::set_local_position(Vec3 position) {
    m_local_position = position;
}
void Transform::set_local_rotation(Quat rotation) {
    m_local_rotation = glm::normalize(rotation);
}
void Transform::set_local_scale(Vec3 scale) {
    m_local_scale = scale;
}
Vec3 Transform::local_euler_angles() const {
    return math::euler_angles(m_local_rotation);
}
void Transform::set_local_euler_angles(Vec3 degrees) {
    m_local_rotation = math::euler(degrees);
}

Transform* Transform::parent() const {
    SceneObject* p = m_object->parent();
    return p != nullptr ? &p->transform() : nullptr;
}

Mat4 Transform::local_to_world() const {
    // Translation times rotation times scale, written out: the rotation's columns scaled, the position
    // last (the same values the three matrix products give, without their multiplications by 0 and 1).
    const glm::mat3 r = glm::mat3_cast(m_local_rotation);
    const Mat4 local(Vec4(r[0] * m_local_scale.x, 0.0f), Vec4(r[1] * m_local_scale.y, 0.0f),
                     Vec4(r[2] * m_local_scale.z, 0.0f), Vec4(m_local_position, 1.0f));
    const Transform* p = parent();
    return p != nullptr ? p->local_to_world() * local : local;
}

// Needs a non-zero scale on each axis up the chain, or the matrix has no inverse.
Mat4 Transform::world_to_local() const {
    return glm::inverse(local_to_world());
}

Vec3 Transform::position() const {
    const Transform* p = parent();
    return p != nullptr ? p->transform_point(m_local_position) : m_local_position;
}

// Under an unrotated parent at x = 5 with scale 2, world x = 7 is stored as (7 - 5) / 2 = 1.
void Transform::set_position(Vec3 position) {
    const Transform* p = parent();
    m_local_position = p != nullptr ? p->inverse_transform_point(position) : position;
}

Quat Transform::rotation() const {
    const Transform* p = parent();
    return p != nullptr ? p->rotation() * m_local_rotation : m_local_rotation;
}

void Transform::set_rotation(Quat rotation) {
    const Transform* p = parent();
    m_local_rotation = glm::normalize(p != nullptr ? glm::inverse(p->rotation()) * rotation : rotation);
}

Vec3 Transform::euler_angles() const {
    return math::euler_angles(rotation());
}
void Transform::set_euler_angles(Vec3 degrees) {
    set_rotation(math::euler(degrees));
}

void Transform::set_position_and_rotation(Vec3 position, Quat rotation) {
    set_position(position);
    set_rotation(rotation);
}

Vec3 Transform::lossy_scale() const {
    const Transform* p = parent();
    return p != nullptr ? p->lossy_scale() * m_local_scale : m_local_scale;
}

Vec3 Transform::forward() const {
    return rotation() * math::k_forward;
}
Vec3 Transform::right() const {
    return rotation() * math::k_right;
}
Vec3 Transform::up() const {
    return rotation() * math::k_up;
}

void Transform::look_at(Vec3 target, Vec3 world_up) {
    const Vec3 direction = target - position();
    if (glm::length(direction) < 1e-6f) return;
    set_rotation(math::look_rotation(direction, world_up));
}

// Multiplying on the right turns about the object's own axes and needs no parent; multiplying the
// world rotation on the left turns about the world axes.
void Transform::rotate(Vec3 degrees, bool in_own_axes) {
    const Quat q = math::euler(degrees);
    if (in_own_axes)
        m_local_rotation = glm::normalize(m_local_rotation * q);
    else
        set_rotation(q * rotation());
}

void Transform::set_parent(Transform* new_parent, bool keep_world_pose) {
    // Read before the link changes, since all three are worked out through the current parent.
    const Vec3 world_position = position();
    const Quat world_rotation = rotation();
    const Vec3 world_scale = lossy_scale();
    SceneObject* parent_object = new_parent != nullptr ? &new_parent->object() : nullptr;
    runtime::World::get().set_parent(*m_object, parent_object);
    if (keep_world_pose) {
        set_position(world_position);
        set_rotation(world_rotation);
        const Vec3 parent_scale = new_parent != nullptr ? new_parent->lossy_scale() : Vec3{1.0f};
        // World scale 3 under a parent of scale 2 becomes 1.5. An axis where the parent's scale is
        // 0 keeps the world value instead of dividing by zero.
        m_local_scale = Vec3{parent_scale.x != 0 ? world_scale.x / parent_scale.x : world_scale.x,
                             parent_scale.y != 0 ? world_scale.y / parent_scale.y : world_scale.y,
                             parent_scale.z != 0 ? world_scale.z / parent_scale.z : world_scale.z};
    }
}

std::size_t Transform::child_count() const {
    return m_object->children().size();
}
// There is no range check: `index` must be below child_count().
Transform& Transform::child(std::size_t index) const {
    return m_object->children()[index]->transform();
}

Transform* Transform::find(std::string_view path) const {
    SceneObject* found = m_object->find_child(path);
    return found != nullptr ? &found->transform() : nullptr;
}

Vec3 Transform::transform_point(Vec3 point) const {
    return Vec3(local_to_world() * Vec4(point, 1.0f));
}
// Directions only turn; the position and scale of the chain do not touch them.
Vec3 Transform::transform_direction(Vec3 direction) const {
    return rotation() * direction;
}
Vec3 Transform::inverse_transform_point(Vec3 point) const {
    return Vec3(world_to_local() * Vec4(point, 1.0f));
}
Vec3 Transform::inverse_transform_direction(Vec3 direction) const {
    return glm::inverse(rotation()) * direction;
}

}  // namespace rw
