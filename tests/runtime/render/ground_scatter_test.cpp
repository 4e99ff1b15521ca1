// Dune grass and rocks: the same seed lays the same mesh, and everything stands in its band along the
// ground's edge, clear of the sea walls and of the lanes further in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/render.h"
#include "runtime/core/fixture.h"
#include "runtime/render/ground_scatter.h"

namespace rw::test {
namespace {

class GroundScatterMesh : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        start();
    }
};

TEST_F(GroundScatterMesh, StandsInItsBandAndFollowsItsSeed) {
    runtime::GroundScatter s;
    s.size = {240.0f, 200.0f};
    Mesh& a = Mesh::create("a");
    Mesh& b = Mesh::create("b");
    Mesh& c = Mesh::create("c");
    runtime::build_ground_scatter(s, a);
    runtime::build_ground_scatter(s, b);
    s.seed = 2;
    runtime::build_ground_scatter(s, c);
    ASSERT_EQ(a.submesh_count(), 2u);
    EXPECT_FALSE(a.submeshes[0].empty());
    EXPECT_FALSE(a.submeshes[1].empty());
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_NE(a.positions, c.positions);
    // A blade leans out at most 0.4 from its root and a rock reaches 0.55 from its centre.
    for (const Vec3& p : a.positions) {
        const float from_edge = std::min(120.0f - std::abs(p.x), 100.0f - std::abs(p.z));
        EXPECT_GE(from_edge, s.band_outer - 0.6f) << p.x << ", " << p.z;
        EXPECT_LE(from_edge, s.band_inner + 0.6f) << p.x << ", " << p.z;
        EXPECT_GT(p.y, -0.5f);
        EXPECT_LT(p.y, 0.9f);
    }
}

}  // namespace
}  // namespace rw::test
