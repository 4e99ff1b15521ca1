#include "play/drivers.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/vehicle.h"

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
}

void PlayerDriver::reflect(rw::Reflect<PlayerDriver>&) {}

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
}
