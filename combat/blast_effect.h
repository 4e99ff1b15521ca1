#pragma once
// The short-lived side of a blast that is not particles: a flash of light that fades within a few
// frames and a push on the player's camera, both sized by the blast's source. A spawned blast (a root
// object) removes itself once its smoke has cleared; one authored inside a prop stays for the prop.

#include "platform/engine.h"

class BlastEffect : public rw::Component {
public:
    /// The camera's push: units off its place, wobble in hertz, fade rate per second.
    float shake_strength = 0.4f;
    float shake_frequency = 18.0f;
    float shake_decay = 4.0f;
    /// Seconds of game time over which the flash (a Light on this object) fades to nothing.
    float flash_seconds = 0.15f;
    /// Seconds of game time a spawned blast stays (its smoke's life); 0 keeps it.
    float lifetime = 6.0f;

    void on_enable() override;
    void on_start() override;
    void on_update() override;

    static void reflect(rw::Reflect<BlastEffect>& r);

private:
    float m_age = 0.0f;
    float m_flash = -1.0f;  // the light's authored intensity (negative: not read yet)
};
