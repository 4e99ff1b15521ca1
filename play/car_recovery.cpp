#include "play/car_recovery.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ocean/ocean.h"
#include "ocean/vector_helpers.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/system.h"
#include "platform/time.h"
#include "platform/vehicle.h"

namespace {

/// A height no wave of `waves` reaches: each wave adds its scale times a power (exponent 0 or more) of a
/// value in [0, 1], so at most its scale, and the sums round no higher than the sum of those. Infinite
/// where that does not hold (a negative or undefined exponent, an undefined scale).
float crest_bound(const Tidewright::WaveSet& waves) {
    rw::Vec4 crests{0.0f};
    for (int i = 0; i < 4; ++i) {
        if (!(waves.exponents[i] >= 0.0f) || std::isnan(waves.scales[i]))
            return std::numeric_limits<float>::infinity();
        crests[i] = std::max(waves.scales[i], 0.0f);
    }
    return Tidewright::VectorHelpers::Sum(crests) + waves.position;
}

}  // namespace

bool CarRecovery::out_of_arena() const {
    const rw::Vec3 p = transform().position();
    if (p.y < floor_y) return true;
    const Tidewright::Ocean* water = m_water.get();
    if (water == nullptr || !water->is_active_and_enabled()) return false;
    // Above every crest the car is out of the water whatever the waves' phase: no height to work out.
    if (p.y >= crest_bound(water->Waves())) return false;
    return p.y < water->GetHeightAt(p);
}

float CarRecovery::distance_from_start() const {
    return glm::distance(transform().position(), m_start_position);
}

float CarRecovery::height() const {
    return transform().position().y;
}

bool CarRecovery::turned_over() const {
    return transform().up().y < std::cos(glm::radians(tilt_angle));
}

bool CarRecovery::another_car_near(rw::Vec3 point) const {
    for (rw::Collider* c : rw::physics::overlap_sphere(point, touch_radius)) {
        if (c->is_trigger) continue;
        rw::SceneObject& other = c->reported_object();
        if (&other != &object() && other.get_component<rw::VehicleController>() != nullptr) return true;
    }
    return false;
}

void CarRecovery::put_back(rw::Vec3 position, rw::Quat rotation) {
    transform().set_position_and_rotation(position, rotation);
    if (auto* body = get_component<rw::RigidBody>()) {
        body->set_velocity(rw::Vec3{0.0f});
        body->set_angular_velocity(rw::Vec3{0.0f});
    }
    m_out_for = 0.0f;
    m_over_for = 0.0f;
}

void CarRecovery::on_enable() {
    // Enabled for the first time where it was spawned, before it has moved: that is its start point.
    if (m_start_known) return;
    m_start_known = true;
    m_start_position = transform().position();
    m_start_rotation = transform().rotation();
}

void CarRecovery::on_fixed_update() {
    if (!m_water_looked_up) {
        m_water_looked_up = true;
        if (auto* water = rw::find_first<Tidewright::Ocean>()) m_water = *water;
    }
    const float dt = rw::time::fixed_delta();
    const bool requested = m_unflip_requested;
    m_unflip_requested = false;

    if (out_of_arena()) {
        m_over_for = 0.0f;
        m_out_for += dt;
        // Put back onto a car standing there, both would be thrown apart.
        if (m_out_for >= respawn_delay && !another_car_near(m_start_position)) {
            rw::log({"Car ", object().name(), " back at its start point"});
            put_back(m_start_position, m_start_rotation);
        }
        return;
    }
    m_out_for = 0.0f;

    if (!turned_over()) {
        m_over_for = 0.0f;
        return;
    }
    m_over_for += dt;
    if ((requested || m_over_for >= unflip_delay) && !another_car_near(transform().position())) {
        // Upright, facing where the car's nose (or, standing on it, its roof) pointed.
        rw::Vec3 heading = transform().forward();
        heading.y = 0.0f;
        if (glm::length(heading) < 0.1f) heading = -transform().up() * rw::Vec3{1.0f, 0.0f, 1.0f};
        if (glm::length(heading) < 0.1f) heading = rw::Vec3{0.0f, 0.0f, 1.0f};
        rw::log({"Car ", object().name(), " back on its wheels"});
        put_back(transform().position() + rw::Vec3{0.0f, unflip_lift, 0.0f},
                 rw::math::look_rotation(glm::normalize(heading)));
    }
}

void CarRecovery::reflect(rw::Reflect<CarRecovery>& r) {
    r.field("respawn_delay", &CarRecovery::respawn_delay).field("floor_y", &CarRecovery::floor_y);
    r.field("unflip_delay", &CarRecovery::unflip_delay).field("tilt_angle", &CarRecovery::tilt_angle);
    r.field("touch_radius", &CarRecovery::touch_radius).field("unflip_lift", &CarRecovery::unflip_lift);
    r.property("out_of_arena", &CarRecovery::out_of_arena).property("turned_over", &CarRecovery::turned_over);
    r.property("height", &CarRecovery::height)
        .property("distance_from_start", &CarRecovery::distance_from_start);
    r.op("request_unflip", &CarRecovery::request_unflip);
}
