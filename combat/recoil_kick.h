#pragma once
// The kick a rocket's launch gives the car's body: the visible body jolts back and noses up, then
// eases back to rest. Only the body's mesh moves; the car's rigid body and colliders never do.

#include "platform/engine.h"

class RecoilKick : public rw::Component {
public:
    /// The visible body (a child without a collider).
    rw::Ref<rw::SceneObject> body;
    /// How far back (units) and how far up (degrees) the body goes at once.
    float distance = 0.18f;
    float pitch = 3.0f;
    /// Real seconds to ease back to rest (the kick reads the same in slow motion).
    float recover = 0.35f;

    /// Starts a kick; called by the launcher at each shot.
    void kick();
    void on_update() override;

    static void reflect(rw::Reflect<RecoilKick>& r);

private:
    bool m_rest_known = false;
    rw::Vec3 m_rest_position{0.0f};
    rw::Quat m_rest_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float m_left = 0.0f;  // 1 at the kick, 0 at rest
};
