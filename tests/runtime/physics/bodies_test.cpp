// Rigid bodies: falling and resting, transforms both ways, forces and their modes, explosions.

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace rw::test {
namespace {

TEST_F(PhysicsTest, DroppedBoxComesToRestOnTheGround) {
    ground();
    SceneObject& crate_object = crate("Crate", {0.0f, 3.0f, 0.0f});
    auto& rb = *crate_object.get_component<RigidBody>();
    step(10);
    EXPECT_LT(crate_object.transform().position().y, 3.0f);
    EXPECT_LT(rb.velocity().y, -1.0f);
    step(240);
    EXPECT_NEAR(crate_object.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(glm::length(rb.velocity()), 0.0f, 1e-3f);
    EXPECT_TRUE(physics().sleeping(rb));
}

}  // namespace
}  // namespace rw::test
