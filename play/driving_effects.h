#pragma once
// What a car throws up as it drives: dust from the wheels on sand by speed and slip, skid marks on a
// hard slide, sparks where it rams or scrapes, a splash and spray when it enters the water and a wake
// while it floats, a glow while its power boost runs. All of it is looks: it reads the car's motion and
// switches emitters, and never touches the physics or the fight.

#include <cstdint>

#include "platform/engine.h"
#include "platform/particles.h"

class DoublePowerHit;
namespace Tidewright {
class Ocean;
}
namespace rw {
class RigidBody;
class VehicleController;
}  // namespace rw

/// On a car's body object, beside its VehicleController.
class DrivingEffects : public rw::Component {
public:
    rw::Ref<rw::ParticleEmitter> dust;
    rw::Ref<rw::ParticleEmitter> skid;
    /// Moved to the contact and switched on again for a burst (its rate 0).
    rw::Ref<rw::ParticleEmitter> sparks;
    /// Switched on again for a burst as the car enters the water.
    rw::Ref<rw::ParticleEmitter> splash;
    rw::Ref<rw::ParticleEmitter> wake;
    rw::Ref<rw::ParticleEmitter> boost;
    /// Dust a second at full speed (units a second, `full_speed`) or full slip.
    float dust_rate = 40.0f;
    float full_speed = 25.0f;
    /// Sideways speed (units a second) from which the tyres leave marks.
    float skid_slip = 5.0f;
    /// Contact speed from which a ram or a scrape throws sparks.
    float spark_speed = 6.0f;

    void on_start() override;
    void on_update() override;
    void on_contact_begin(const rw::Contact& contact) override;

    static void reflect(rw::Reflect<DrivingEffects>& r);

private:
    rw::Ref<rw::RigidBody> m_body;
    rw::Ref<rw::VehicleController> m_car;
    rw::Ref<DoublePowerHit> m_powers;
    std::uint32_t m_frame = 0;
    std::int32_t m_spark_burst = -1;  // the authored burst (negative: not read yet)
    bool m_in_water = false;
    bool m_water_looked_up = false;
    rw::Ref<Tidewright::Ocean> m_water;
};
