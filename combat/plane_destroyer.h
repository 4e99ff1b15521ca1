#pragma once
// Removes its object 5 s of game time after it starts.

#include "platform/engine.h"

class PlaneDestroyer : public rw::Component {
public:
    static constexpr float k_life = 5.0f;

    void on_start() override { invoke(&PlaneDestroyer::Destr, k_life); }
    /// Destroys the object.
    void Destr() { rw::destroy(object()); }

    static void reflect(rw::Reflect<PlaneDestroyer>& r) { r.op("Destr", &PlaneDestroyer::Destr); }
};
