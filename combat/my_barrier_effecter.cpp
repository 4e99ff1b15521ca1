/*
 * Pushes the player's car for as long as its colliders stay in the volume. on_trigger_stay looks
 * up the car's rigid body, keeps it in playerRigid for later steps, asks direction() for a unit
 * vector and scales it by force. direction() reads no component state, only the side and the two
 * transforms it is given.
 */
#include "combat/my_barrier_effecter.h"
#include "platform/debug.h"
#include "platform/vehicle.h"

std::optional<rw::Vec3> MyBarrierEffecter::direction(CollisionSide side, const rw::Transform& body,
                                                     const rw::Transform* reference) {
    const auto index = static_cast<std::int32_t>(side);
    if (index < 0 || index > static_cast<std::int32_t>(CollisionSide::RefDown)) return std::nullopt;
    // Six sides per group, in the order right, −right, forward, −forward, up, −up: a "Left" side selects
    // the positive right axis and a "Right" side its negation.
    const int group = index / 6;
    // LocalBackward is 9: group 1, axis 9 % 6 / 2 = 1 and sign -1, so the result is minus the
    // body's forward.
    const int axis = index % 6 / 2;
    const float sign = index % 2 == 0 ? 1.0f : -1.0f;
    if (group == 0) {
        rw::Vec3 world{0.0f};
        // Axis 1 is forward, which is z (index 2), and axis 2 is up, which is y (index 1).
        world[axis == 0 ? 0 : axis == 1 ? 2 : 1] = sign;
        return world;
    }
    const rw::Transform* frame = group == 1 ? &body : reference;
    if (frame == nullptr) return std::nullopt;
    const rw::Vec3 chosen = axis == 0 ? frame->right() : axis == 1 ? frame->forward() : frame->up();
    return chosen * sign;
}

void MyBarrierEffecter::on_trigger_stay(rw::Collider& other) {
    const rw::SceneObject& staying = other.object();
    if (!staying.compare_tag("Player")) return;
    if (!playerRigid) {
        auto* controller = staying.get_component_in_parent<rw::VehicleController>();
        if (controller == nullptr) return;
        playerRigid = controller->get_component<rw::RigidBody>();
    }
    rw::RigidBody* body = playerRigid.get();
    if (body == nullptr) return;
    const std::optional<rw::Vec3> push = direction(collisionSide, body->transform(), Ref.get());
    if (push) body->add_relative_force(*push * force, rw::ForceMode::Acceleration);
}

void MyBarrierEffecter::on_debug_draw() {
    const auto* box = get_component<rw::BoxCollider>();
    if (box == nullptr) return;
    rw::debug::draw_box(transform().position(), box->size, rw::Color{1.0f, 0.5f, 0.0f, 0.75f}, false);
}
