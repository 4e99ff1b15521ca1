// The water height query and its batch form.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "ocean/vector_helpers.h"
#include "ocean_fixture.h"

namespace ocean::test {
namespace {

using Tidewright::Ocean;

// Tests the single-point height query against worked values and bounds, then uses it as the
// reference for the batch query. The sample points come from a generator with a fixed seed, so a
// failure repeats with the same points. Tests that change wave settings run a frame before
// querying, because the queries answer from the state of the last update. One test skips that
// frame on purpose to pin down the answer before any update.
std::vector<Vec3> scattered_points(std::size_t count, float extent, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-extent, extent);
    std::vector<Vec3> points(count);
    for (Vec3& p : points) p = {coordinate(random), coordinate(random), coordinate(random)};
    return points;
}

TEST_F(OceanTest, BeforeTheFirstUpdateEveryWaveIsAtHalfHeightAndTheSeaIs0375Everywhere) {
    Ocean& ocean = make_ocean(50.0f);
    std::vector<float> heights(300);
    const std::vector<Vec3> points = scattered_points(heights.size(), 1000.0f, 1);
    ocean.GetHeightsAt(points, heights);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // With scales 0.5 and 2 and sharpness 1 and 4, half height gives 0.5 * 0.5 + 2 * 0.5^4 =
        // 0.25 + 0.125 = 0.375. The object's height of 50 does not count yet.
        EXPECT_FLOAT_EQ(ocean.GetHeightAt(points[i]), 0.375f);
        EXPECT_FLOAT_EQ(heights[i], 0.375f);
    }
}

TEST_F(OceanTest, HeightStaysInTheBandAndIgnoresThePointsHeight) {
    Ocean& ocean = make_ocean(-3.0f);
    ocean.waveScales = {0.5f, 2.0f, 0.7f, 1.3f};
    ocean.waveExponents = {1.0f, 4.0f, 2.5f, 1.2f};
    ocean.waveAngles = {0.0f, 17.0f, 95.0f, 230.0f};
    const std::vector<Vec3> points = scattered_points(500, 300.0f, 2);
    for (int step = 0; step < 5; ++step) {
        // Moves the waves on between samples, so the bounds are tested at five different phases.
        frames(37);
        for (const Vec3& p : points) {
            const float h = ocean.GetHeightAt(p);
            ASSERT_GE(h, ocean.position - 1e-5f);
            // The scales add up to 4.5, so with the sea at -3 the heights must lie between -3 and
            // 1.5, give or take rounding.
            ASSERT_LE(h, ocean.position + ocean.scaleSum + 1e-5f);
        }
    }
    EXPECT_EQ(ocean.GetHeightAt({3.0f, 100.0f, 4.0f}), ocean.GetHeightAt({3.0f, -50.0f, 4.0f}));

    // One wave of sharpness 1: half its scale where its phase is a multiple of pi.
    ocean.waveScales = {1.5f, 0.0f, 0.0f, 0.0f};
    ocean.waveExponents = {1.0f, 1.0f, 1.0f, 1.0f};
    ocean.waveAngles = Vec4(0.0f);
    ocean.windAngle = 0.0f;
    frames(1);
    const float crossing = -ocean.waveOffsets.x;  // d + o = 0 at x = -o, since D0 = (1, 0)
    // At phase 0 the sine is 0 and the wave sits at half height: 1.5 * 0.5 = 0.75. The z of 17 has
    // no effect because this wave travels along x.
    EXPECT_NEAR(ocean.GetHeightAt({crossing, 0.0f, 17.0f}), ocean.position + 0.75f, 1e-5f);
    // All scales 0: flat everywhere, also with a wave length at its floor.
    ocean.waveScales = Vec4(0.0f);
    ocean.SetWaveLength(3, 0.0f);
    frames(1);
    // The comparison is exact, so a NaN caused by the tiny wave length would fail even though the
    // wave's scale is 0.
    for (const Vec3& p : points) ASSERT_EQ(ocean.GetHeightAt(p), ocean.position);
}

TEST_F(OceanTest, BatchQueryAgreesWithTheSinglePointQuery) {
    struct Case {
        const char* name;
        Vec4 exponents;
        Vec4 scales;
        float wind;
        Vec4 offsets;  // set before the last update
        Vec4 lengths{8, 30, 10, 10};
    };
    // At 1e7 neighbouring floats are 1 apart and at 3e7 they are 2 apart, so in that case the
    // offsets swallow most of a point's position. The two queries must still agree with each other
    // there.
    const Case cases[] = {
        {"defaults after a minute", {1, 4, 1, 1}, {0.5f, 2, 0, 0}, 0, {60, 180, 0, 0}},
        {"general sharpness", {2.5f, 1.7f, 3.3f, 1.01f}, {0.5f, 2, 0.8f, 0.3f}, 33, {11, -7, 3, 250}},
        {"an hour of travel", {1, 4, 2, 3}, {0.5f, 2, 1, 1}, 200, {3600, 10800, 7200, 1800}},
        {"phases too large to reduce exactly", {1, 4, 1, 1}, {0.5f, 2, 0, 0}, 0, {1e7f, 3e7f, 0, 0}},
        {"stored sharpness below 1", {0.5f, 4, 1, 1}, {0.5f, 2, 0, 0}, 0, {5, 5, 0, 0}},
        {"a flat wave at the length floor",
         {1, 4, 1, 1},
         {0.5f, 2, 0, 0},
         0,
         {5, 5, 3, 0},
         {8, 30, std::numeric_limits<float>::denorm_min(), 10}},
    };
    const std::vector<Vec3> points = scattered_points(1000, 5000.0f, 3);
    std::vector<float> xs, zs;
    for (const Vec3& p : points) {
        xs.push_back(p.x);
        zs.push_back(p.z);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        Ocean& ocean = make_ocean(12.0f);
        ocean.waveExponents = c.exponents;
        ocean.waveScales = c.scales;
        ocean.windAngle = c.wind;
        ocean.waveOffsets = c.offsets;
        ocean.waveLengths = c.lengths;
        // Both queries run after this one update, so they work from the same wave offsets.
        frames(1);
        std::vector<float> batch(points.size()), from_points(points.size());
        ocean.GetHeightsAt(xs, zs, batch);
        ocean.GetHeightsAt(points, from_points);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const float single = ocean.GetHeightAt(points[i]);
            // The tolerance grows with the height, as float rounding does. Taking at least the
            // scale sum keeps it from shrinking to nothing where the height is near 0.
            const float scale = std::max(std::fabs(single), ocean.scaleSum);
            ASSERT_LE(std::fabs(batch[i] - single), 1e-5f * scale)
                << "point " << i << ": " << batch[i] << " vs " << single;
            // The two batch overloads must give identical results, with no tolerance.
            ASSERT_EQ(from_points[i], batch[i]) << i;
        }
    }
}

TEST_F(OceanTest, BatchQueryHandlesAsManyPointsAsTheShortestSpan) {
    Ocean& ocean = make_ocean();
    frames(1);
    const std::vector<float> xs{1, 2, 3, 4, 5}, zs{1, 2, 3};
    // With five x, three z and four outputs, three points are computed. The -1 in the fourth
    // output shows that nothing is written beyond them.
    std::vector<float> heights(4, -1.0f);
    ocean.GetHeightsAt(xs, zs, heights);
    EXPECT_EQ(heights[2], ocean.GetHeightAt({3, 0, 3}));
    EXPECT_EQ(heights[3], -1.0f);
}

// Floats near 1e8 are 8 apart, so 1e8 + 1 rounds back to 1e8; subtracting 1e8 leaves 0, and the
// last 1 survives.
TEST(VectorHelpers, SumAddsLeftToRight) {
    // ((x + y) + z) + w gives 1 here; adding in pairs would give 0.
    EXPECT_EQ(Tidewright::VectorHelpers::Sum(Vec4(1e8f, 1.0f, -1e8f, 1.0f)), 1.0f);
}

}  // namespace
}  // namespace ocean::test
