#include "play/driving_effects.h"

#include <algorithm>
#include <cmath>

#include "combat/double_power_hit.h"
#include "ocean/ocean.h"
#include "platform/physics.h"
#include "platform/vehicle.h"

namespace {

void set_emitting(const rw::Ref<rw::ParticleEmitter>& emitter, bool on) {
    if (emitter) emitter->emitting = on;
}

/// A burst emitter goes off again: switching it off and on starts a new emission.
void fire(const rw::Ref<rw::ParticleEmitter>& emitter) {
    if (!emitter) return;
    emitter->set_enabled(false);
    emitter->set_enabled(true);
}

}  // namespace

void DrivingEffects::on_update() {
    const auto* body = get_component<rw::RigidBody>();
    const auto* car = get_component<rw::VehicleController>();
    if (body == nullptr) return;
    const rw::Vec3 velocity = body->velocity();
    const rw::Transform& t = transform();
    const float speed = glm::length(velocity);
    const float slip = std::abs(glm::dot(velocity, t.right()));
    const bool grounded = car != nullptr && car->wheels_on_ground() > 0;

    if (dust) {
        const float amount = std::clamp(speed / full_speed + slip / (2.0f * skid_slip), 0.0f, 1.0f);
        dust->emitting = grounded && amount > 0.15f;
        dust->rate = dust_rate * amount;
    }
    set_emitting(skid, grounded && slip > skid_slip);
    const auto* powers = get_component<DoublePowerHit>();
    set_emitting(boost, powers != nullptr && powers->powerBoost);

    if (!m_water_looked_up) {
        m_water_looked_up = true;
        if (auto* water = rw::find_first<Tidewright::Ocean>()) m_water = *water;
    }
    const Tidewright::Ocean* water = m_water.get();
    bool in_water = false;
    if (water != nullptr && water->is_active_and_enabled()) {
        const rw::Vec3 p = t.position();
        in_water = p.y < water->GetHeightAt(p);  // as the car's recovery counts it
    }
    if (in_water && !m_in_water) fire(splash);
    m_in_water = in_water;
    set_emitting(wake, in_water && speed > 1.0f);
}

void DrivingEffects::on_contact_begin(const rw::Contact& contact) {
    const float hit = glm::length(contact.relative_velocity);
    if (!sparks || hit < spark_speed) return;
    if (m_spark_burst < 0) m_spark_burst = sparks->burst;
    // More sparks the harder the hit: a third of the authored burst at the threshold, twice it at six
    // times the threshold.
    const float scale = std::clamp(hit / (3.0f * spark_speed), 1.0f / 3.0f, 2.0f);
    sparks->burst = static_cast<std::int32_t>(static_cast<float>(m_spark_burst) * scale);
    sparks->transform().set_position(contact.point);
    fire(sparks);
}

void DrivingEffects::reflect(rw::Reflect<DrivingEffects>& r) {
    r.field("dust", &DrivingEffects::dust).field("skid", &DrivingEffects::skid);
    r.field("sparks", &DrivingEffects::sparks).field("splash", &DrivingEffects::splash);
    r.field("wake", &DrivingEffects::wake).field("boost", &DrivingEffects::boost);
    r.field("dust_rate", &DrivingEffects::dust_rate).min(0);
    r.field("full_speed", &DrivingEffects::full_speed).min(0.1);
    r.field("skid_slip", &DrivingEffects::skid_slip).min(0.1);
    r.field("spark_speed", &DrivingEffects::spark_speed).min(0);
}
