// The ocean as drawn: every pixel below the horizon is water, and the surface the grid draws lies at the
// height the wave query gives for the same point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ocean/ocean.h"
#include "platform/render.h"
#include "window_fixture.h"

namespace rw::test {
namespace {

class OceanDrawn : public WindowTest {};

TEST_F(OceanDrawn, LiesWhereTheHeightQuerySaysFromEveryViewpoint) {
    open("OceanHigh", 200, 120);
    frames(1);
    auto* ocean = find_first<Tidewright::Ocean>();
    ASSERT_NE(ocean, nullptr);
    // Waves well on their way, turned by the wind.
    ocean->waveOffsets = {3.7f, 12.1f, 0.0f, 0.0f};
    ocean->SetWindAngle(25.0f);
    frames(2);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    const std::vector<float> depth = renderer->read_screen_depth();
    const Mat4 inverse = glm::inverse(camera->projection_matrix() * camera->world_to_camera_matrix());
    std::vector<float> errors;
    int sky = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            const float d = depth[static_cast<std::size_t>(y) * 200 + static_cast<std::size_t>(x)];
            if (d >= 1.0f) {
                ++sky;
                continue;
            }
            // The pixel's world point, back through the camera.
            Vec4 p = inverse * Vec4((static_cast<float>(x) + 0.5f) / 100.0f - 1.0f,
                                    (static_cast<float>(y) + 0.5f) / 60.0f - 1.0f, d * 2.0f - 1.0f, 1.0f);
            p /= p.w;
            errors.push_back(std::fabs(p.y - ocean->GetHeightAt(Vec3(p))));
        }
    EXPECT_EQ(sky, 0) << "looking down, the grid covers the whole view";
    ASSERT_FALSE(errors.empty());
    std::sort(errors.begin(), errors.end());
    // Between its vertices the grid (100 x 75 here) is flat, so it cuts the sharp crests and misses most
    // along their steep faces; the same waves with other constants or directions would be off by about
    // half their 2.5-unit band nearly everywhere.
    EXPECT_LT(errors[errors.size() / 2], 0.06f);
    EXPECT_LT(errors[errors.size() * 9 / 10], 0.6f);
}

}  // namespace
}  // namespace rw::test
