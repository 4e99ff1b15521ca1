#pragma once
// A bomb's blast: a trigger volume that destroys every player's or enemy's car whose collider enters it,
// whatever its health, and reports each 3 s of game time later. It stays live for 5 s of game time from
// its first run, then switches its object off.

#include "platform/engine.h"
#include "platform/physics.h"

class BombBlast : public rw::Component {
public:
    /// Game seconds the blast stays live, and from a car's destruction to its report.
    static constexpr float k_live = 5.0f;
    static constexpr float k_report_delay = 3.0f;

    void on_start() override { invoke(&BombBlast::DisableObject, k_live); }
    void on_trigger_enter(rw::Collider& other) override;

    /// Switches the blast's object off.
    void DisableObject() { object().set_active(false); }
    /// Report the player's destruction, and an enemy's, to the level.
    void OnPlayerDestroy();
    void OnEnemyDestroy();

    static void reflect(rw::Reflect<BombBlast>& r) {
        r.op("DisableObject", &BombBlast::DisableObject);
        r.op("OnPlayerDestroy", &BombBlast::OnPlayerDestroy).op("OnEnemyDestroy", &BombBlast::OnEnemyDestroy);
    }
};
