#pragma once
// Binds scene operations to a hit: when a contact begins with an object carrying one of `tags` at a
// relative speed of at least `minimum_speed`, the listeners run, once. The shipped shatterables bind
// `ExplodeMesh.DivideMesh` to a ram by the player's car or a rocket's hit this way, and the explosive
// props switch on their blast.

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

class ContactEvent : public rw::Component {
public:
    /// Tags of the objects whose contact counts (the object carrying the other party's body).
    std::vector<std::string> tags{"Player"};
    /// Relative speed in units per second a contact needs.
    float minimum_speed = 0.0f;
    std::vector<rw::Listener> on_contact;
    /// Set once the listeners have run.
    bool fired = false;

    void on_contact_begin(const rw::Contact& contact) override;

    static void reflect(rw::Reflect<ContactEvent>& r) {
        r.field("tags", &ContactEvent::tags).field("minimum_speed", &ContactEvent::minimum_speed);
        r.min(0.0);
        r.field("on_contact", &ContactEvent::on_contact).field("fired", &ContactEvent::fired);
    }
};
