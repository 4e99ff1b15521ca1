#include "combat/ra_cast_in.h"

#include "combat/rocket_fire.h"
#include "combat/target_locator.h"
#include "platform/debug.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/system.h"

namespace {

constexpr rw::Color k_on_target{1.0f, 0.0f, 0.0f, 1.0f};
constexpr rw::Color k_clear{1.0f, 1.0f, 1.0f, 1.0f};
constexpr rw::Color k_ray_hit{1.0f, 0.92f, 0.016f, 1.0f};
constexpr float k_drawn_ray_length = 1000.0f;

void tint(const rw::Ref<rw::SceneObject>& sprite, rw::Color color) {
    if (!sprite) return;
    if (auto* renderer = sprite->get_component<rw::SpriteRenderer>()) renderer->color = color;
}

}  // namespace

void RaCastIn::on_update() {
    const rw::Transform& aim = transform();
    const std::optional<rw::RaycastHit> hit = rw::physics::raycast(aim.position(), aim.forward());
    // The lock-on overlay's crosshair shows where a rocket will go: what the launcher's muzzle points at
    // (rockets fly straight from it), or without a launcher what this ray rests on.
    if (TargetLocator::instance) {
        const rw::Transform* muzzle = btnfire ? btnfire->muzzlePoint.get() : nullptr;
        const rw::Transform& from = muzzle != nullptr ? *muzzle : aim;
        const std::optional<rw::RaycastHit> path =
            muzzle != nullptr ? rw::physics::raycast(from.position(), from.forward()) : hit;
        TargetLocator::instance->AimPoint =
            path ? path->point : from.position() + from.forward() * k_drawn_ray_length;
    }
    if (!hit) {
        // Empty space clears the crosshair but leaves the on-target flag as it was.
        tint(Aim, k_clear);
        tint(Aim1, k_clear);
        return;
    }
    if (!rw::deref(hit->body_object).compare_tag("tank")) {
        // Other scenery: no longer on target, though the crosshair keeps its colour.
        ForTrigger = false;
        return;
    }
    tint(Aim, k_on_target);
    tint(Aim1, k_on_target);
    ForTrigger = true;
    if (btnfire && btnfire->fire) {
        btnfire->fire = false;
        rw::log("Blast");
    }
}

void RaCastIn::on_debug_draw() {
    const rw::Transform& aim = transform();
    if (const std::optional<rw::RaycastHit> hit = rw::physics::raycast(aim.position(), aim.forward()))
        rw::debug::draw_line(aim.position(), hit->point, k_ray_hit);
    else
        rw::debug::draw_ray(aim.position(), aim.forward() * k_drawn_ray_length, k_clear);
}

void RaCastIn::reflect(rw::Reflect<RaCastIn>& r) {
    r.field("Aim", &RaCastIn::Aim).field("Aim1", &RaCastIn::Aim1).field("btnfire", &RaCastIn::btnfire);
    r.field("ForTrigger", &RaCastIn::ForTrigger);
    r.op("RocketAllThingsOpen", &RaCastIn::RocketAllThingsOpen);
}
