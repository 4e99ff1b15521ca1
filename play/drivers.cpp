#include "play/drivers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/input.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "platform/vehicle.h"
#include "play/car_recovery.h"

void PlayerDriver::on_update() {
    auto* car = get_component<rw::VehicleController>();
    if (car == nullptr) return;
    using rw::Key;
    using rw::input::key_held;
    const float forward = (key_held(Key::W) || key_held(Key::Up)) ? 1.0f : 0.0f;
    const float backward = (key_held(Key::S) || key_held(Key::Down)) ? 1.0f : 0.0f;
    const float right = (key_held(Key::D) || key_held(Key::Right)) ? 1.0f : 0.0f;
    const float left = (key_held(Key::A) || key_held(Key::Left)) ? 1.0f : 0.0f;
    car->set_input(forward - backward, right - left, key_held(Key::Space) ? 1.0f : 0.0f);
    // R asks for the car back on its wheels, once per press.
    const bool unflip = key_held(Key::R);
    if (unflip && !m_unflip_held)
        if (auto* recovery = get_component<CarRecovery>()) recovery->request_unflip();
    m_unflip_held = unflip;
}

void PlayerDriver::reflect(rw::Reflect<PlayerDriver>&) {}

namespace {

/// Whether a solid collider lies under the point, less than 2 units above it to `depth` below it.
bool ground_under(rw::Vec3 point, float depth) {
    return rw::physics::raycast(point + rw::Vec3{0.0f, 2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, depth + 2.0f)
        .has_value();
}

/// The part of the hold (0 to 15/16) that a car's first look ahead covers, from the bits of where it
/// stands: cars that start together look in different frames from then on.
double look_phase(rw::Vec3 here) {
    const std::uint32_t bits =
        (std::bit_cast<std::uint32_t>(here.x) * 2654435761u) ^ std::bit_cast<std::uint32_t>(here.z);
    return static_cast<double>(bits >> 28u) / 16.0;
}

}  // namespace

bool EnemyDriver::keep_off_water(rw::VehicleController& car, float target_distance) {
    const double now = rw::time::time();
    if (now < m_ground_until) return false;
    rw::Vec3 heading = transform().forward();
    heading.y = 0.0f;
    if (glm::length(heading) < 0.1f) return false;
    heading = glm::normalize(heading);
    // Far enough to cover the way to the next look too. Not past the player: one standing near the edge
    // can still be rammed.
    const float hold = std::max(edge_look_hold, 0.0f);
    const float reach =
        std::min(edge_look_ahead + std::max(car.forward_speed(), 0.0f) * (edge_look_time + hold),
                 target_distance + edge_look_ahead);
    const rw::Vec3 here = transform().position();
    if (ground_under(here + heading * reach, edge_depth)) {
        m_ground_until = now + hold * (m_ground_until < 0.0 ? look_phase(here) : 1.0);
        return false;
    }
    // The edge is ahead: turn to the side that has ground, slowing down to make the turn.
    const rw::Vec3 right = glm::normalize(glm::cross(rw::Vec3{0.0f, 1.0f, 0.0f}, heading));
    const float side_reach = reach * 0.7f;
    const bool right_clear = ground_under(here + (heading + right) * side_reach, edge_depth);
    const bool left_clear = ground_under(here + (heading - right) * side_reach, edge_depth);
    const float brake = car.forward_speed() > turn_speed ? 1.0f : 0.0f;
    if (right_clear || left_clear)
        car.set_input(brake > 0.0f ? 0.0f : 0.5f, right_clear ? 1.0f : -1.0f, brake);
    else
        car.set_input(car.forward_speed() > 1.0f ? 0.0f : -1.0f, 0.0f,
                      car.forward_speed() > 1.0f ? 1.0f : 0.0f);
    return true;
}

void EnemyDriver::on_update() {
    auto* car = get_component<rw::VehicleController>();
    if (car == nullptr) return;
    if (!m_target || !m_target->active_in_hierarchy()) m_target = rw::find_with_tag("Player");
    rw::SceneObject* target = m_target.get();
    if (target == nullptr) {
        car->set_input(0.0f, 0.0f, 1.0f);
        return;
    }
    // In the car's own axes, without its scale.
    const rw::Vec3 local =
        glm::inverse(transform().rotation()) * (target->transform().position() - transform().position());
    const float distance = std::hypot(local.x, local.z);
    const float angle = glm::degrees(std::atan2(local.x, local.z));  // 0 ahead, positive to the right
    if (keep_off_water(*car, distance)) return;
    const float steer =
        car->max_steer_angle > 0.0f ? std::clamp(angle / car->max_steer_angle, -1.0f, 1.0f) : 0.0f;
    const bool braking =
        distance < brake_distance || (std::abs(angle) > turn_angle && car->forward_speed() > turn_speed);
    if (braking)
        car->set_input(0.0f, steer, 1.0f);
    else
        car->set_input(1.0f, steer, 0.0f);
}

void EnemyDriver::reflect(rw::Reflect<EnemyDriver>& r) {
    r.field("brake_distance", &EnemyDriver::brake_distance).field("turn_angle", &EnemyDriver::turn_angle);
    r.field("turn_speed", &EnemyDriver::turn_speed);
    r.field("edge_look_ahead", &EnemyDriver::edge_look_ahead)
        .field("edge_look_time", &EnemyDriver::edge_look_time);
    r.field("edge_depth", &EnemyDriver::edge_depth);
    r.field("edge_look_hold", &EnemyDriver::edge_look_hold).min(0.0);
}
