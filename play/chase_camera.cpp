#include "play/chase_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/time.h"

namespace {

/// `a` minus `b` as the shorter turn, in (−π, π].
float turn_between(float a, float b) {
    constexpr float pi = std::numbers::pi_v<float>;
    float d = std::fmod(a - b, 2.0f * pi);
    if (d > pi) d -= 2.0f * pi;
    if (d <= -pi) d += 2.0f * pi;
    return d;
}

}  // namespace

float ChaseCamera::clear_length(rw::Vec3 from, rw::Vec3 direction, float length) {
    // The closest hit only is reported: past a moving body, look again from just beyond it.
    constexpr int k_tries = 8;
    constexpr float k_step = 0.01f;
    float travelled = 0.0f;
    for (int i = 0; i < k_tries && travelled < length; ++i) {
        const auto hit = rw::physics::raycast(from + direction * travelled, direction, length - travelled);
        if (!hit) return length;
        if (hit->collider->attached_rigid_body() == nullptr) return travelled + hit->distance;
        travelled += hit->distance + k_step;
    }
    return std::min(travelled, length);
}

void ChaseCamera::on_update() {
    if (!m_target || !m_target->active_in_hierarchy()) {
        m_target = rw::find_with_tag("Player");
        m_placed = false;
    }
    const rw::SceneObject* car = m_target.get();
    if (car == nullptr) return;

    const rw::Vec3 position = car->transform().position();
    const rw::Vec3 forward = car->transform().forward();
    // Eased the same way whatever the frame rate; real time, so pausing stops nothing but the car.
    const float ease = 1.0f - std::exp(-std::max(follow_rate, 0.0f) * rw::time::unscaled_delta());
    // The heading on the ground plane; a car pointing straight up or down keeps the last one.
    const bool has_heading = std::hypot(forward.x, forward.z) > 0.1f;
    const float yaw = has_heading ? std::atan2(forward.x, forward.z) : m_yaw;
    if (!m_placed) {
        m_yaw = yaw;
        m_anchor_y = position.y;
    } else {
        m_yaw += turn_between(yaw, m_yaw) * ease;
        m_anchor_y += (position.y - m_anchor_y) * ease;
    }

    const rw::Vec3 anchor{position.x, m_anchor_y, position.z};
    const rw::Vec3 look = anchor + rw::math::k_up * look_height;
    const rw::Vec3 behind = anchor + rw::math::k_up * height -
                            rw::Vec3(std::sin(m_yaw), 0.0f, std::cos(m_yaw)) * std::max(distance, 0.0f);
    const rw::Vec3 way = behind - look;
    const float length = glm::length(way);
    if (length < 1e-4f) {
        transform().set_position(behind);
        m_placed = true;
        return;
    }
    const rw::Vec3 direction = way / length;
    const float open = clear_length(look, direction, length);
    const float clear = open < length ? std::max(open - std::max(wall_margin, 0.0f), 0.0f) : length;
    m_reach = m_placed ? m_reach + (length - m_reach) * ease : length;
    m_reach = std::min(m_reach, clear);
    m_placed = true;

    transform().set_position(look + direction * m_reach);
    transform().look_at(look);
}

void ChaseCamera::reflect(rw::Reflect<ChaseCamera>& r) {
    r.field("distance", &ChaseCamera::distance).field("height", &ChaseCamera::height);
    r.field("look_height", &ChaseCamera::look_height).field("follow_rate", &ChaseCamera::follow_rate);
    r.field("wall_margin", &ChaseCamera::wall_margin);
}
