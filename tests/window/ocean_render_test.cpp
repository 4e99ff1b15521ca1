// The ocean as drawn: every pixel below the horizon is water, and the surface the grid draws lies at the
// height the wave query gives for the same point; the caustics light what lies under it and nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ocean/caustics_image_effect.h"
#include "ocean/ocean.h"
#include "platform/render.h"
#include "window_fixture.h"

namespace rw::test {
namespace {

class OceanDrawn : public WindowTest {};

TEST_F(OceanDrawn, LiesWhereTheHeightQuerySaysFromEveryViewpoint) {
    open("OceanHigh", 200, 120);
    renderer->set_resolution_scale(1.0f);  // the depth read back is the window's, pixel for pixel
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

TEST_F(OceanDrawn, CausticsLightTheWaterButNeverTheSkyNorDryGround) {
    // A block of ground whose top (y 1.5) stands above every crest of the waves (base -1.5, scales 0.5
    // and 2), the sea beyond and beside it, the sky above.
    open("CausticsShore", 320, 180);
    rw::quality::set_level(3);             // the caustics are drawn from High up
    renderer->set_resolution_scale(1.0f);  // the ground's pixels exactly, none blended with the water's
    frames(2);
    const window::Pixels with = renderer->read_screen();
    auto* caustics = find_first<Tidewright::CausticsImageEffect>();
    ASSERT_NE(caustics, nullptr);
    caustics->set_enabled(false);
    frames(1);
    const window::Pixels without = renderer->read_screen();
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    // Which pixels show the ground's top: the ray through the pixel meets y 1.5 inside the block.
    auto on_ground = [&](int x, int y) {
        const Vec3 from = camera->transform().position();
        const Vec3 to = camera->screen_to_world_point(
            Vec3(static_cast<float>(x) + 0.5f, 179.5f - static_cast<float>(y), 10.0f));
        const Vec3 d = to - from;
        if (d.y >= 0.0f) return false;
        const Vec3 hit = from + d * ((1.5f - from.y) / d.y);
        return std::abs(hit.x) < 29.0f && std::abs(hit.z) < 29.0f;
    };
    int ground = 0;
    int ground_lit = 0;
    int sky_lit = 0;
    int water_lit = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            bool changed = false;
            for (int c = 0; c < 3; ++c) changed = changed || with.at(x, y)[c] != without.at(x, y)[c];
            if (on_ground(x, y)) {
                ++ground;
                ground_lit += changed ? 1 : 0;
            } else if (y < 180 * 2 / 5) {
                sky_lit += changed ? 1 : 0;
            } else {
                water_lit += changed ? 1 : 0;
            }
        }
    ASSERT_GT(ground, 320 * 180 / 8) << "the ground is in view";
    EXPECT_EQ(ground_lit, 0) << "dry ground shows the pattern";
    EXPECT_EQ(sky_lit, 0);
    EXPECT_GT(water_lit, 500) << "the water shows the pattern";
}

}  // namespace
}  // namespace rw::test
