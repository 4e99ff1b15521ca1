#pragma once
// A crowd on a sprite sheet of 2 columns by 4 rows: every `TimeDiff` seconds of game time the renderer's
// own copy of its first material shows the next cell (left then right cell of each row, rows from the
// bottom up). A random start delay keeps neighbouring crowds out of step.

#include <cstdint>

#include "platform/engine.h"
#include "platform/render.h"

class Animate_Crowd : public rw::Component {
public:
    /// The own mesh renderer, found at start.
    rw::Ref<rw::MeshRenderer> Rend;
    /// Game seconds between cells.
    float TimeDiff = 0.1f;
    /// Game seconds before the first cell; drawn from 0.1 to 0.75 at start.
    float StartDelay = 0.1f;
    /// The next cell, 0 to 7.
    std::int32_t step = 0;

    void on_start() override;
    /// Shows cell `step` and moves on to the next.
    void Anim();

    static void reflect(rw::Reflect<Animate_Crowd>& r) {
        r.field("Rend", &Animate_Crowd::Rend).field("TimeDiff", &Animate_Crowd::TimeDiff);
        r.field("StartDelay", &Animate_Crowd::StartDelay).field("step", &Animate_Crowd::step);
        r.op("Anim", &Animate_Crowd::Anim);
    }
};
