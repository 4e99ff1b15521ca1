#include "combat/physical_explosion.h"

#include <algorithm>

#include "platform/audio.h"
#include "platform/debug.h"
#include "platform/physics.h"

void PhysicalExplosion::on_update() {
    const rw::Vec3 centre = transform().position();
    for (rw::Collider* collider : rw::physics::overlap_sphere(centre, Radius)) {
        rw::SceneObject& prop = collider->object();
        if (!prop.compare_tag("CanDestroy")) continue;
        auto* body = prop.get_component<rw::RigidBody>();
        if (body == nullptr) body = &prop.add_component<rw::RigidBody>();
        body->add_explosion_force(Force, centre, Radius, 0.0f, rw::ForceMode::Force);
    }
    // Asked again every frame; the first request is the one that counts.
    rw::destroy(object(), k_life);
}

void PhysicalExplosion::on_enable() {
    // A bigger blast sounds bigger: a barrel's (radius 10) is smaller than a bomb's.
    rw::audio::play_sound("explosion", transform().position(), std::clamp(Radius / 16.0f, 0.2f, 1.0f));
}

void PhysicalExplosion::on_debug_draw() {
    rw::debug::draw_sphere(transform().position(), Radius, rw::Color{1.0f, 0.0f, 0.0f, 1.0f}, true);
}
