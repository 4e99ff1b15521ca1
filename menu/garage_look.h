#pragma once
// The garage's COLOR and WHEEL choices: each press gives the car on show its next paint or wheels
// (through the car's CarLook, which stores the choice).

#include "platform/engine.h"

namespace menu {

class GarageLook final : public rw::Component {
public:
    /// Next paint / wheels for the car the garage shows; nothing when no car is on show.
    void NextColor();
    void NextWheel();

    static void reflect(rw::Reflect<GarageLook>& r);
};

}  // namespace menu
