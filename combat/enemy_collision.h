#pragma once
// On the player's car: ramming an enemy's collision object costs the enemy health by the contact speed
// (doubled while the power boost runs); an enemy brought to zero is destroyed and reported as a kill 3 s
// of game time later.

#include "platform/engine.h"
#include "platform/physics.h"

class EnemyCollision : public rw::Component {
public:
    /// Seconds of game time between a ramming kill and its report to the level.
    static constexpr float k_report_delay = 3.0f;

    void on_contact_begin(const rw::Contact& contact) override;
    /// Reports one destroyed enemy to the level now.
    void Ondestroy();

    static void reflect(rw::Reflect<EnemyCollision>& r);
};
