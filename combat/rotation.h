#pragma once
// A spinner: turns its object 1 degree about its own x axis every frame (per frame, not per second).

#include "platform/engine.h"

class rotation : public rw::Component {
public:
    static constexpr float k_degrees_per_frame = 1.0f;

    void on_update() override { transform().rotate({k_degrees_per_frame, 0.0f, 0.0f}, true); }
};
