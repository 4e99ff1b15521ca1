/*
 * Shows a car's health as smoke, fire and darkened paint, and leaves a wreck behind it.
 * DamageEffects polls the HealthBar beside it and redoes the look when the value changes.
 * Separately, leave_wreck spawns the wreck template at the car root's pose and fills it with mesh
 * copies, and Wreck ages that object until it sinks and is destroyed. Call leave_wreck while the
 * car's parts are still active, since switched-off ones are not copied.
 */
#include "combat/damage_effects.h"

#include <algorithm>

#include "platform/health_bar.h"

namespace {

void set_emitting(const rw::Ref<rw::ParticleEmitter>& emitter, bool on) {
    if (emitter) emitter->emitting = on;
}

/// The car's root: the HealthBar's owner, found from any object of the car.
const rw::SceneObject* car_root(const rw::SceneObject& part) {
    if (const auto* health = part.get_component_in_parent<rw::HealthBar>()) return &health->owner_object();
    return nullptr;
}

/// Copies of every visible mesh under `from` into `to`, in the same places relative to `root`.
void copy_meshes(const rw::SceneObject& from, const rw::Transform& root, rw::SceneObject& to,
                 rw::Material* burnt) {
    // Returning before the recursion drops everything below a switched-off object too, whereas a
    // disabled renderer loses just its own mesh.
    if (!from.active_self()) return;
    const auto* filter = from.get_component<rw::MeshFilter>();
    const auto* renderer = from.get_component<rw::MeshRenderer>();
    if (filter != nullptr && renderer != nullptr && filter->mesh && renderer->enabled()) {
        rw::SceneObject& part = rw::create_object(from.name());
        part.transform().set_parent(&to.transform());
        const rw::Transform& t = from.transform();
        // Copies hang directly from `to`, whatever their depth in the car, so the pose is taken
        // against the root: a root turned 90 degrees and a part at 120 about the same axis give a
        // local 30.
        part.transform().set_local_position(root.inverse_transform_point(t.position()));
        part.transform().set_local_rotation(glm::inverse(root.rotation()) * t.rotation());
        part.transform().set_local_scale(t.local_scale());
        part.add_component<rw::MeshFilter>().mesh = filter->mesh;
        auto& copy = part.add_component<rw::MeshRenderer>();
        copy.materials = renderer->materials;
        if (burnt != nullptr)
            std::fill(copy.materials.begin(), copy.materials.end(), rw::Ref<rw::Material>(*burnt));
    }
    for (const rw::SceneObject* child : from.children()) copy_meshes(*child, root, to, burnt);
}

void stop_emitting(const rw::SceneObject& object) {
    for (const auto& c : object.components())
        if (auto* emitter = dynamic_cast<rw::ParticleEmitter*>(c.get())) emitter->emitting = false;
    for (const rw::SceneObject* child : object.children()) stop_emitting(*child);
}

}  // namespace

void DamageEffects::on_start() {
    if (auto* health = get_component<rw::HealthBar>()) m_health = *health;
    // The car's own copy of its paint is made with the car, not at its first hit in the middle of a
    // fight: a frame of the fight allocates nothing.
    if (panels && panels->shared_material() != nullptr) panels->material();
}

void DamageEffects::on_update() {
    const rw::HealthBar* health = m_health.get();
    // m_shown starts at -1, so a health of zero or more gets its first look even if it never
    // changes.
    if (health == nullptr || health->maximum <= 0 || health->Value() == m_shown) return;
    m_shown = health->Value();
    const float left = static_cast<float>(m_shown) / static_cast<float>(health->maximum);
    // The bounds are strict: of 100 health, 50 gives no smoke, 49 starts the first emitter and 9
    // has all three going. Health regained switches them off again.
    set_emitting(smoke, left < 0.5f);
    set_emitting(dark_smoke, left < 0.25f);
    set_emitting(flames, left < 0.1f);
    if (!panels) return;
    const rw::Material* shared = panels->shared_material();
    if (shared == nullptr) return;
    if (left >= 1.0f && m_paint == rw::Color{}) return;  // unhurt: the paint as authored
    rw::Material* own = panels->material();
    // Read once, before the first tint; reading it again later would darken paint that is already
    // dark. Once it is held, a return to full health no longer leaves early above, and k = 1
    // restores the paint.
    if (m_paint == rw::Color{}) m_paint = own->get_color("_Color");
    // Down to a third of the paint's brightness, sooted towards a warm black.
    const float k = 0.33f + 0.67f * std::clamp(left, 0.0f, 1.0f);
    // At half health k is 0.665, so a red of 1.0 becomes 0.665 + 0.03 * 0.335, about 0.675. Alpha
    // is kept.
    own->set_color("_Color", {m_paint.r * k + 0.03f * (1.0f - k), m_paint.g * k + 0.025f * (1.0f - k),
                              m_paint.b * k + 0.02f * (1.0f - k), m_paint.a});
}

void DamageEffects::reflect(rw::Reflect<DamageEffects>& r) {
    r.field("smoke", &DamageEffects::smoke).field("dark_smoke", &DamageEffects::dark_smoke);
    r.field("flames", &DamageEffects::flames).field("panels", &DamageEffects::panels);
    r.field("wreck", &DamageEffects::wreck);
}

void Wreck::on_update() {
    const float dt = rw::time::delta();
    const float before = m_age;
    m_age += dt;
    if (before < stay && m_age >= stay) stop_emitting(object());
    if (m_age <= stay) return;
    // By default 1.6 / 3, about 0.53 units a second. With sink_seconds at zero the division is
    // avoided and the wreck goes in the first update past `stay`.
    const float rate = sink_seconds > 0.0f ? sink_depth / sink_seconds : sink_depth;
    rw::Transform& t = transform();
    t.set_position(t.position() - rw::Vec3(0.0f, rate * dt, 0.0f));
    if (m_age >= stay + sink_seconds) rw::destroy(object());
}

void Wreck::reflect(rw::Reflect<Wreck>& r) {
    r.field("stay", &Wreck::stay).min(0).field("sink_seconds", &Wreck::sink_seconds).min(0);
    r.field("sink_depth", &Wreck::sink_depth).min(0).field("burnt", &Wreck::burnt);
}

namespace combat {

void leave_wreck(const rw::SceneObject& car) {
    const rw::SceneObject* root = car_root(car);
    if (root == nullptr) root = &car;
    const auto* effects = root->get_component<DamageEffects>();
    if (effects == nullptr || !effects->wreck) return;
    const rw::Transform& pose = root->transform();
    rw::SceneObject& wreck = rw::spawn(*effects->wreck, pose.position(), pose.rotation());
    const auto* look = wreck.get_component<Wreck>();
    rw::Material* burnt = look != nullptr ? look->burnt.get() : nullptr;
    // Starts at the children: a mesh on the root itself is not copied, and the root's own active
    // flag is not asked.
    for (const rw::SceneObject* child : root->children()) copy_meshes(*child, pose, wreck, burnt);
}

}  // namespace combat
