#pragma once
// A short-lived blast: every frame from its first update it pushes each collider in its sphere whose own
// object is tagged "CanDestroy" (giving that object a rigid body first when it has none), and 0.2 s of
// game time after its first update its object is removed.

#include "platform/engine.h"

class PhysicalExplosion : public rw::Component {
public:
    /// Game seconds from the first update to the object's removal.
    static constexpr float k_life = 0.2f;

    /// Radius of the blast sphere in world units; strength of the explosion force.
    float Radius = 0.0f;
    float Force = 0.0f;

    void on_update() override;
    /// The blast's sound.
    void on_enable() override;
    /// A red wire sphere of the blast's radius.
    void on_debug_draw() override;

    static void reflect(rw::Reflect<PhysicalExplosion>& r) {
        r.field("Radius", &PhysicalExplosion::Radius).field("Force", &PhysicalExplosion::Force);
    }
};
