#pragma once
// Shaking the player's view. The camera of a play scene takes shakes; effects (blasts, hard hits) ask for
// them through `shake_camera` without knowing which camera it is.

#include "game/options.h"
#include "platform/engine.h"

namespace game {

class CameraShake : public rw::Component {
public:
    /// The camera that takes shakes now; set by that camera, empty in a scene that has none.
    static inline rw::Ref<CameraShake> instance;

    /// Adds a shake that starts `strength` units off the camera's place, wobbles at `frequency` hertz and
    /// fades by e^(−decay·t) over real time.
    virtual void shake(float strength, float frequency, float decay) = 0;

    static void reflect(rw::Reflect<CameraShake>& /*r*/) {}
};

/// Asks the scene's camera for a shake, scaled by the player's shake option (0 turns shakes off).
inline void shake_camera(float strength, float frequency, float decay) {
    const float amount = options().camera_shake;
    if (amount <= 0.0f || !CameraShake::instance) return;
    CameraShake::instance->shake(strength * amount, frequency, decay);
}

}  // namespace game
