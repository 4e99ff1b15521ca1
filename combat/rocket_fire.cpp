/*
 * Launches a rocket and, when the aim rests on a target, changes the time scale for a moment.
 * FireButton() calls onfirerocket() for the launch and then consults the aiming ray in cast;
 * TineOn() brings normal speed back. onfirerocket() can also run alone, with no effect on time.
 */
#include "combat/rocket_fire.h"

#include "combat/ra_cast_in.h"
#include "combat/recoil_kick.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/system.h"

void RocketFire::onfirerocket() {
    if (!bullet || !muzzlePoint) return;
    const rw::Transform& muzzle = *muzzlePoint;
    rw::SceneObject& rocket = rw::spawn(*bullet, muzzle.position(), muzzle.rotation());
    rw::audio::play_sound("rocket_launch", muzzle.position());
    // The velocity comes from the muzzle's direction and speed alone; the car's own motion is not
    // added.
    if (auto* body = rocket.get_component<rw::RigidBody>()) body->set_velocity(muzzle.forward() * speed);
    if (auto* recoil = get_component<RecoilKick>()) recoil->kick();
}

void RocketFire::FireButton() {
    rw::log("Timer.instance.Shoots");
    onfirerocket();
    rw::log("fire");
    if (cast && cast->ForTrigger) {
        // Stays set until a RaCastIn whose btnfire is this launcher next updates on a target and
        // clears it.
        fire = true;
        rw::time::set_scale(k_on_target_scale);
        // The 0.08 s run in game time, so the scale just set also decides how long they last in
        // real time.
        invoke(&RocketFire::TineOn, 0.08f);
    }
}

void RocketFire::TineOn() {
    // A rocket hit (0.007), a pause (0) or an end state may have set the scale meanwhile; theirs wins.
    if (rw::time::scale() == k_on_target_scale) rw::time::set_scale(1.0f);
}

void RocketFire::reflect(rw::Reflect<RocketFire>& r) {
    r.field("bullet", &RocketFire::bullet).field("muzzlePoint", &RocketFire::muzzlePoint);
    r.field("speed", &RocketFire::speed).field("cast", &RocketFire::cast).field("fire", &RocketFire::fire);
    r.op("onfirerocket", &RocketFire::onfirerocket).op("FireButton", &RocketFire::FireButton);
    r.op("TineOn", &RocketFire::TineOn);
    r.static_field("instance", &RocketFire::instance);
}
