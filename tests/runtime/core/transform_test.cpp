// Transforms and rotations in the engine's convention (x right, y up, z forward; Euler z, x, y).

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/math.h"
#include "tests/support/near.h"

namespace rw::test {
namespace {

struct Turn {
    Vec3 euler;
    Vec3 forward, right, up;
};

class Rotations : public ::testing::TestWithParam<Turn> {};

TEST_P(Rotations, AxesFollowTheEngineConvention) {
    const Turn& t = GetParam();
    const Quat q = math::euler(t.euler);
    expect_near(q * math::k_forward, t.forward);
    expect_near(q * math::k_right, t.right);
    expect_near(q * math::k_up, t.up);
    // Euler angles read back as the same rotation.
    const Quat back = math::euler(math::euler_angles(q));
    EXPECT_NEAR(std::abs(glm::dot(back, q)), 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rotations,
    ::testing::Values(
        // A positive yaw turns right: forward goes to +x and right to -z.
        Turn{{0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        // A positive pitch lowers the forward end.
        Turn{{15, 0, 0}, {0, -0.258819f, 0.965926f}, {1, 0, 0}, {0, 0.965926f, 0.258819f}},
        Turn{{-180, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
        // Roll applies first, then pitch, then yaw.
        Turn{{90, 90, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
        Turn{{0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}));

class Transforms : public WorldTest {};

TEST_F(Transforms, ChildWorldPoseFollowsItsParentAndReparentingKeepsIt) {
    runtime::World& w = start();
    SceneObject& parent = w.create_object("P");
    SceneObject& child = w.create_object("C", &parent);
    parent.transform().set_position({10, 0, 0});
    parent.transform().set_rotation(math::euler(0, 90, 0));
    parent.transform().set_local_scale({2, 2, 2});
    child.transform().set_local_position({0, 0, 1});
    expect_near(child.transform().position(), {12, 0, 0});
    expect_near(child.transform().forward(), {1, 0, 0});
    expect_near(child.transform().lossy_scale(), {2, 2, 2});

    child.transform().set_parent(nullptr);
    expect_near(child.transform().position(), {12, 0, 0});
    expect_near(child.transform().forward(), {1, 0, 0});
    expect_near(child.transform().local_scale(), {2, 2, 2});

    child.transform().set_position({0, 0, 0});
    child.transform().set_parent(&parent.transform());
    expect_near(child.transform().position(), {0, 0, 0});
    expect_near(child.transform().local_position(), parent.transform().inverse_transform_point({0, 0, 0}));
}

TEST_F(Transforms, LookAtPointsTheForwardAxisAtTheTarget) {
    runtime::World& w = start();
    SceneObject& o = w.create_object("O");
    o.transform().set_position({1, 2, 3});
    o.transform().look_at({1, 2, 13});
    expect_near(o.transform().forward(), {0, 0, 1});
    o.transform().look_at({4, 6, 3});
    expect_near(o.transform().forward(), {0.6f, 0.8f, 0});
    expect_near(glm::cross(o.transform().up(), o.transform().forward()), o.transform().right());
    o.transform().look_at({1, 10, 3});  // straight up: still a valid rotation
    expect_near(o.transform().forward(), {0, 1, 0});
}

}  // namespace
}  // namespace rw::test
