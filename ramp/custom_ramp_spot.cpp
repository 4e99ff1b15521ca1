#include "ramp/custom_ramp_spot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/physics.h"
#include "platform/vehicle.h"
#include "play/check_point.h"
#include "ramp/customized_ramp_holder.h"
#include "ramp/track_socket_holder.h"

void CustomRampSpot::on_create() {
    if (!CustomizedRampHolder::instance && HolderPrefab) rw::spawn(*HolderPrefab);
}

void CustomRampSpot::on_update() {
    // The holder's ramp may arrive later than this scene: a spawned holder builds it at its start.
    if (!m_watchdog && !place_ramp()) return;
    FirstTrack& watchdog = *m_watchdog;
    if (!watchdog.car) {
        if (rw::SceneObject* player = rw::find_with_tag("Player"))
            watchdog.car = player->get_component_in_parent<rw::VehicleController>();
    }
    bool near = !watchdog.IsOut();
    if (m_counting_down && !watchdog.InGamePlay && !near) {
        // The watchdog gave up while its countdown showed. Back at the start the car counts as having
        // arrived already, so the watchdog stays off until the car leaves and comes back.
        put_car_back(watchdog);
        near = true;
    } else if (near && !m_car_near) {
        watchdog.InGamePlay = true;
    }
    m_car_near = near;
    m_counting_down = watchdog.InGamePlay && watchdog.CountDownObj;
}

void CustomRampSpot::on_disable() {
    FirstTrack* watchdog = m_watchdog.get();
    if (watchdog == nullptr) return;
    // The ramp lives on with the holder: away from this scene it must neither show nor watch.
    watchdog->InGamePlay = false;
    watchdog->car.reset();
    watchdog->Reset();
    watchdog->object().set_active(false);
    m_watchdog.reset();
}

bool CustomRampSpot::place_ramp() {
    const CustomizedRampHolder* holder = CustomizedRampHolder::instance.get();
    rw::SceneObject* ramp = holder != nullptr ? holder->GetLastRamp() : nullptr;
    auto* watchdog = ramp != nullptr ? ramp->get_component<FirstTrack>() : nullptr;
    if (watchdog == nullptr) return false;
    ramp->transform().set_position_and_rotation(transform().position(), transform().rotation());
    ramp->set_active(true);
    m_watchdog = watchdog;
    m_car_near = false;
    m_counting_down = false;
    return true;
}

void CustomRampSpot::put_car_back(FirstTrack& watchdog) const {
    rw::VehicleController* car = watchdog.car.get();
    if (car == nullptr) return;
    const rw::Transform& base = watchdog.transform();
    const auto* sockets = watchdog.get_component<TrackSocketHolder>();
    const rw::Vec3 start = sockets != nullptr ? sockets->GetPrevPosition() : base.position();
    car->transform().set_position_and_rotation(start + base.up() * start_height, base.rotation());
    if (auto* body = car->get_component<rw::RigidBody>()) {
        body->set_velocity(rw::Vec3{0.0f});
        body->set_angular_velocity(rw::Vec3{0.0f});
    }
}

void FinishLine::on_trigger_enter(rw::Collider& other) {
    const auto* point = get_component<CheckPoint>();
    if (!other.compare_tag("Player") || point == nullptr || point->type != CheckPointType::LastPoint) return;
    if (auto* watchdog = object().get_component_in_parent<FirstTrack>()) {
        watchdog->InGamePlay = false;
        watchdog->Reset();
    }
}

void RampCountDown::on_update() {
    if (!m_watchdog) {
        for (FirstTrack* watchdog : rw::find_all<FirstTrack>())
            if (watchdog->CountDownObj == &object()) m_watchdog = watchdog;
        if (!m_watchdog) return;
    }
    const float left = FirstTrack::k_countdown_seconds - m_watchdog->CountDownTime;
    if (SecondsText) SecondsText->text = std::to_string(static_cast<int>(std::ceil(std::max(left, 0.0f))));
}
