#pragma once
// What a car shows of its damage and its end: light smoke below half health, dark smoke below a
// quarter, flames below a tenth, panels darkening as health falls; and a burnt, smoking wreck left in
// its place when it is destroyed. All of it is looks: nothing here touches the physics or the fight.

#include <cstdint>

#include "platform/engine.h"
#include "platform/health_bar.h"
#include "platform/particles.h"
#include "platform/render.h"

/// On a car beside its HealthBar.
class DamageEffects : public rw::Component {
public:
    rw::Ref<rw::ParticleEmitter> smoke;
    rw::Ref<rw::ParticleEmitter> dark_smoke;
    rw::Ref<rw::ParticleEmitter> flames;
    /// The body whose first material darkens as health falls.
    rw::Ref<rw::MeshRenderer> panels;
    /// Spawned in the car's place when it is destroyed (a template with a Wreck).
    rw::Ref<rw::Template> wreck;

    void on_start() override;
    void on_update() override;

    static void reflect(rw::Reflect<DamageEffects>& r);

private:
    rw::Ref<rw::HealthBar> m_health;
    std::int32_t m_shown = -1;  // the health last shown
    rw::Color m_paint{};
};

/// A wreck: stays `stay` seconds of game time smoking, then sinks `sink_depth` units over
/// `sink_seconds` and is gone. It carries no body, collider or fight tag, so nothing in the fight sees
/// it.
class Wreck : public rw::Component {
public:
    float stay = 8.0f;
    float sink_seconds = 3.0f;
    float sink_depth = 1.6f;
    /// The charred look given to every copied part.
    rw::Ref<rw::Material> burnt;

    void on_update() override;

    static void reflect(rw::Reflect<Wreck>& r);

private:
    float m_age = 0.0f;
};

namespace combat {

/// Leaves the wreck of `car` (the object a fight path destroys or switches off, or any object inside
/// the car) where it stands: the car's DamageEffects wreck template, holding copies of the car's visible
/// meshes in their places. Nothing when the car has no DamageEffects with a wreck.
void leave_wreck(const rw::SceneObject& car);

}  // namespace combat
