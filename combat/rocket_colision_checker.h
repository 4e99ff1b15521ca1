#pragma once
// On the rocket template: a rocket that touches an enemy's collision object destroys that enemy. Game
// time nearly stops for half a real second, then the explosion appears where the enemy was, the enemy
// goes, normal speed returns, and the kill is reported 2 s of game time later.

#include "platform/engine.h"
#include "platform/physics.h"

class RocketColisionChecker : public rw::Component {
public:
    /// The explosion spawned where a hit enemy stood.
    rw::Ref<rw::Template> BulletRocket;

    static constexpr float k_hit_scale = 0.007f;
    /// Real seconds the game stays at the hit speed; game seconds from then to the kill report.
    static constexpr float k_freeze = 0.5f;
    static constexpr float k_report_delay = 2.0f;
    /// How big the hit sounds (a bomb's is 1).
    static constexpr float k_hit_blast = 0.7f;

    void on_contact_begin(const rw::Contact& contact) override;
    /// The rocket's sound while it flies.
    void on_update() override;
    /// The hit routine for the enemy in `Obj` when it starts.
    rw::Routine HitEnemy();

    static void reflect(rw::Reflect<RocketColisionChecker>& r);

private:
    /// The enemy collision object hit last.
    rw::Ref<rw::SceneObject> Obj;
};
