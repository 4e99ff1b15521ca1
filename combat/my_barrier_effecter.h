#pragma once
// A barrier push field: a trigger volume that accelerates the player's car every physics step, once for
// each of the car's "Player" colliders that stays inside it, along one of 18 directions. The push is a
// relative force in acceleration mode: its vector is taken in the car's own axes, so the six Global
// sides push along the car's own axes, and the Local and Ref sides push along a world axis turned once
// more by the car's rotation.

#include <cstdint>
#include <optional>

#include "platform/engine.h"
#include "platform/physics.h"

enum class CollisionSide : std::int32_t {
    GlobalLeft = 0,
    GlobalRight = 1,
    GlobalForward = 2,
    GlobalBackward = 3,
    GlobalUp = 4,
    GlobalDown = 5,
    LocalLeft = 6,
    LocalRight = 7,
    LocalForward = 8,
    LocalBackward = 9,
    LocalUp = 10,
    LocalDown = 11,
    RefLeft = 12,
    RefRight = 13,
    RefForward = 14,
    RefBackward = 15,
    RefUp = 16,
    RefDown = 17,
};

class MyBarrierEffecter : public rw::Component {
public:
    /// The object whose axes the six Ref sides use.
    rw::Ref<rw::Transform> Ref;
    CollisionSide collisionSide = CollisionSide::GlobalLeft;
    /// Push strength: an acceleration in units per second squared (fixed, not a designer value).
    float force = 50.0f;
    /// The player car's body, found through its VehicleController on the first "Player" collider and
    /// kept until it no longer exists.
    rw::Ref<rw::RigidBody> playerRigid;

    /// The unit vector a side selects, before it is applied in the body's own axes: a world axis, an axis
    /// of `body`'s object, or an axis of `reference`. Nothing for a Ref side without a reference, or for a
    /// value outside the 18 sides.
    static std::optional<rw::Vec3> direction(CollisionSide side, const rw::Transform& body,
                                             const rw::Transform* reference);

    /// Pushes the player's car while one of its "Player" colliders stays in the volume.
    void on_trigger_stay(rw::Collider& other) override;
    /// A filled orange box the size of the volume's box collider.
    void on_debug_draw() override;

    static void reflect(rw::Reflect<MyBarrierEffecter>& r) {
        r.field("Ref", &MyBarrierEffecter::Ref).field("collisionSide", &MyBarrierEffecter::collisionSide);
        r.field("playerRigid", &MyBarrierEffecter::playerRigid);
    }
};
