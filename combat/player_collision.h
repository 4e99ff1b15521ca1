#pragma once
// On every enemy car: ramming the player's car costs it health by the contact speed, unless the shield is
// up; a player brought to zero is destroyed and the level fails 2 s of game time later.

#include "platform/engine.h"
#include "platform/physics.h"

class PlayerCollision : public rw::Component {
public:
    /// Seconds of game time between the player's destruction and its report to the level.
    static constexpr float k_report_delay = 2.0f;

    void on_contact_begin(const rw::Contact& contact) override;
    /// Reports the player's destruction to the level now.
    void Ondestroy();

    static void reflect(rw::Reflect<PlayerCollision>& r);
};
