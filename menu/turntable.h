#pragma once
// The garage's turntable: turns its object about the world's up axis at a steady speed, so that a
// car on show is seen from every side.

#include "platform/engine.h"

namespace menu {

class Turntable final : public rw::Component {
public:
    /// Degrees per second of real time (the garage's turn does not stop with the game's clock).
    float speed = 20.0f;

    void on_update() override;

    static void reflect(rw::Reflect<Turntable>& r);
};

}  // namespace menu
