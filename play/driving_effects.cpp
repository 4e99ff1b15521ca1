#include "play/driving_effects.h"

#include <algorithm>
#include <cmath>

#include "combat/double_power_hit.h"
#include "ocean/ocean.h"
#include "ocean/wave_heights.h"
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

void DrivingEffects::on_start() {
    if (auto* body = get_component<rw::RigidBody>()) m_body = *body;
    if (auto* car = get_component<rw::VehicleController>()) m_car = *car;
    if (auto* powers = get_component<DoublePowerHit>()) m_powers = *powers;
}

void DrivingEffects::on_update() {
    // Looks only, so a few times a second is enough: every third frame, which keeps the cost of the
    // many cars of a headless run (where nothing is drawn) small.
    if (++m_frame % 3 != 0) return;
    const rw::RigidBody* body = m_body.get();
    const rw::VehicleController* car = m_car.get();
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
    set_emitting(boost, m_powers && m_powers->powerBoost);

    if (!m_water_looked_up) {
        m_water_looked_up = true;
        if (auto* water = rw::find_first<Tidewright::Ocean>()) m_water = *water;
    }
    const Tidewright::Ocean* water = m_water.get();
    bool in_water = false;
    if (water != nullptr && water->is_active_and_enabled()) {
        const rw::Vec3 p = t.position();
        // Above every crest (each wave adds at most its scale) the car is dry whatever the waves do: on
        // the island that is every frame, and no height needs working out.
        const Tidewright::WaveSet waves = water->Waves();
        const float crests = std::max(waves.scales.x, 0.0f) + std::max(waves.scales.y, 0.0f) +
                             std::max(waves.scales.z, 0.0f) + std::max(waves.scales.w, 0.0f) + waves.position;
        in_water = p.y < crests && p.y < water->GetHeightAt(p);  // as the car's recovery counts it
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
