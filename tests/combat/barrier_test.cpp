// Barrier push fields: the 18 sides with the car's rotation applied on top, which colliders are pushed
// and how often, and a Ref side without its reference.

#include <gtest/gtest.h>

#include "combat/my_barrier_effecter.h"
#include "combat_fixture.h"
#include "tests/support/near.h"

namespace combat::test {
namespace {

class Barrier : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        // One physics step per frame, so a push heard before a frame shows in the velocity after it.
        driver->set_frame_time(world->fixed_delta());
        field = &world->create_object("Field");
        // Away from the cars, so that only the stays a case hands it reach the field.
        field->transform().set_position({0.0f, 50.0f, 300.0f});
        field->add_component<rw::BoxCollider>().is_trigger = true;
        barrier = &field->add_component<MyBarrierEffecter>();
    }

    /// A floating car (no gravity, no ground under it) with its car controller on the body, a chassis
    /// collider and a second collider on a child, both carrying `tag`.
    rw::SceneObject& car(float yaw, const std::string& tag = "Player") {
        const json collider = {{"$type", "BoxCollider"}, {"size", {1.8, 0.8, 4.0}}};
        const json root = {
            {"name", "Floating"},
            {"tag", tag},
            {"components", json::array({{{"$type", "RigidBody"}, {"use_gravity", false}, {"angular_drag", 0}},
                                        {{"$type", "VehicleController"}, {"wheels", json::array()}},
                                        collider})},
            {"children", json::array({{{"name", "Bumper"},
                                       {"tag", tag},
                                       {"position", {0, 0, 2.5}},
                                       {"components", json::array({collider})}}})}};
        content.write("templates/Floating" + tag + ".json",
                      json{{"kind", "template"}, {"root", root}}.dump());
        rw::SceneObject& spawned = spawn("Floating" + tag, {0.0f, 50.0f, 0.0f}, yaw);
        frames(1);
        return spawned;
    }

    /// The acceleration one physics step gives `pushed` after the field hears `staying` once.
    rw::Vec3 push(rw::SceneObject& pushed, std::initializer_list<rw::SceneObject*> staying) {
        auto* body = pushed.get_component<rw::RigidBody>();
        const rw::Vec3 before = body->velocity();
        for (rw::SceneObject* s : staying)
            world->deliver_trigger(*field, *s->get_component<rw::Collider>(),
                                   rw::runtime::World::TriggerPhase::Stay);
        frames(1);
        return (body->velocity() - before) / world->fixed_delta();
    }

    rw::SceneObject* field = nullptr;
    MyBarrierEffecter* barrier = nullptr;
};

struct Side {
    CollisionSide side;
    float car_yaw;
    rw::Vec3 expected;  ///< world direction of the acceleration
};

// Ref turned 90° about x: its right stays world +x, its forward is world −y, its up world +z.
const rw::Vec3 k_ref_pitch{90.0f, 0.0f, 0.0f};

class BarrierSides : public Barrier, public ::testing::WithParamInterface<Side> {};

TEST_P(BarrierSides, PushAlongTheSideTurnedByTheCar) {
    const Side& s = GetParam();
    rw::SceneObject& reference = world->create_object("Ref");
    reference.transform().set_rotation(rw::math::euler(k_ref_pitch));
    barrier->Ref = &reference.transform();
    barrier->collisionSide = s.side;
    rw::SceneObject& pushed = car(s.car_yaw);
    rw::test::expect_near(push(pushed, {&pushed}), s.expected * 50.0f, 1e-2f);
}

// Global sides push along the car's own axes; Local sides along the car's axis turned once more by the
// car (twice in all: 180° for a car turned 90°); Ref sides along the reference's axis turned by the car.
INSTANTIATE_TEST_SUITE_P(
    AllEighteen, BarrierSides,
    ::testing::Values(
        Side{CollisionSide::GlobalLeft, 0, {1, 0, 0}}, Side{CollisionSide::GlobalLeft, 90, {0, 0, -1}},
        Side{CollisionSide::GlobalRight, 0, {-1, 0, 0}}, Side{CollisionSide::GlobalForward, 0, {0, 0, 1}},
        Side{CollisionSide::GlobalBackward, 90, {-1, 0, 0}}, Side{CollisionSide::GlobalUp, 0, {0, 1, 0}},
        Side{CollisionSide::GlobalDown, 90, {0, -1, 0}}, Side{CollisionSide::LocalLeft, 0, {1, 0, 0}},
        Side{CollisionSide::LocalLeft, 90, {-1, 0, 0}}, Side{CollisionSide::LocalRight, 90, {1, 0, 0}},
        Side{CollisionSide::LocalForward, 0, {0, 0, 1}}, Side{CollisionSide::LocalForward, 90, {0, 0, -1}},
        Side{CollisionSide::LocalBackward, 90, {0, 0, 1}}, Side{CollisionSide::LocalUp, 90, {0, 1, 0}},
        Side{CollisionSide::LocalDown, 0, {0, -1, 0}}, Side{CollisionSide::RefLeft, 0, {1, 0, 0}},
        Side{CollisionSide::RefRight, 0, {-1, 0, 0}}, Side{CollisionSide::RefForward, 0, {0, -1, 0}},
        Side{CollisionSide::RefForward, 90, {0, -1, 0}}, Side{CollisionSide::RefBackward, 0, {0, 1, 0}},
        Side{CollisionSide::RefUp, 0, {0, 0, 1}}, Side{CollisionSide::RefUp, 90, {1, 0, 0}},
        Side{CollisionSide::RefDown, 0, {0, 0, -1}}));

TEST_F(Barrier, EachStayingPlayerColliderPushesOnceAndOthersNotAtAll) {
    barrier->collisionSide = CollisionSide::GlobalForward;
    rw::SceneObject& player = car(0.0f);
    rw::SceneObject& bumper = *player.find_child("Bumper");
    rw::test::expect_near(push(player, {&player, &bumper}), {0.0f, 0.0f, 100.0f}, 1e-2f);
    EXPECT_EQ(barrier->playerRigid.get(), player.get_component<rw::RigidBody>());

    rw::SceneObject& enemy = car(0.0f, "EnemyCollider");
    rw::test::expect_near(push(enemy, {&enemy, enemy.find_child("Bumper")}), {0.0f, 0.0f, 0.0f});
}

TEST_F(Barrier, TheFieldFindsTheNextCarOnceTheCachedBodyIsGone) {
    barrier->collisionSide = CollisionSide::GlobalUp;
    rw::SceneObject& first = car(0.0f);
    push(first, {&first});
    rw::destroy(first);
    frames(1);
    rw::SceneObject& second = car(0.0f);
    rw::test::expect_near(push(second, {second.find_child("Bumper")}), {0.0f, 50.0f, 0.0f}, 1e-2f);
}

TEST_F(Barrier, NoPushWithoutAReferenceOrForAnUnknownSide) {
    rw::SceneObject& player = car(0.0f);
    for (const auto side : {CollisionSide::RefForward, static_cast<CollisionSide>(18)}) {
        barrier->collisionSide = side;
        rw::test::expect_near(push(player, {&player}), {0.0f, 0.0f, 0.0f});
    }
}

}  // namespace
}  // namespace combat::test
