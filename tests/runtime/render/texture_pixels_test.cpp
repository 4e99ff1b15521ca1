// The texture generators content names: the same size and seed give the same pixels, every pattern
// tiles without a seam, and a name that is not a generator is rejected where it is written.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/render.h"
#include "runtime/content/content.h"
#include "runtime/core/fixture.h"
#include "runtime/render/texture_pixels.h"

namespace rw::test {
namespace {

// Each test fills in a Texture description with this helper, has texture_pixels turn it into RGBA
// bytes, four to a pixel and row after row, and measures those bytes directly. The measurements
// cover repeatability, the wrap at the edge, the length of normals, the alpha of HUD marks and the
// change between the cells of a sheet. The last fixture goes through the content loader instead,
// where a generator name that is not known must be refused.
Texture texture(const std::string& generator, int seed, int size = 64) {
    Texture t;
    t.width = size;
    t.height = size;
    t.generator = generator;
    t.seed = seed;
    return t;
}

/// The mean channel difference between neighbouring columns, inside the image and across its wrap.
std::pair<double, double> seam(const std::vector<std::uint8_t>& rgba, int size) {
    // Both sums run over the three colour channels, leave alpha out and are divided by the number
    // of rows, so they can be compared with each other.
    double inside = 0.0;
    double across = 0.0;
    for (int y = 0; y < size; ++y)
        for (int c = 0; c < 3; ++c) {
            // A pixel's bytes start at (y × size + x) × 4. With size 64, the red of x = 1, y = 1
            // is byte 260.
            auto at = [&](int x) {
                const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                static_cast<std::size_t>(x)) *
                                   4 +
                               static_cast<std::size_t>(c);
                return double(rgba[i]);
            };
            // A row has size - 1 inner steps but a single step across the wrap, so the inner ones
            // are averaged here before they are set against it.
            for (int x = 1; x < size; ++x) inside += std::abs(at(x) - at(x - 1)) / (size - 1);
            across += std::abs(at(0) - at(size - 1));
        }
    return {inside / size, across / size};
}

class Generators : public ::testing::TestWithParam<const char*> {};

TEST_P(Generators, AreDeterministicSeededAndTileable) {
    const auto a = runtime::texture_pixels(texture(GetParam(), 1));
    EXPECT_EQ(a, runtime::texture_pixels(texture(GetParam(), 1)));
    EXPECT_NE(a, runtime::texture_pixels(texture(GetParam(), 2)));
    const auto [inside, across] = seam(a, 64);
    // The factor of two allows a rougher step at the wrap, and the 4 keeps very smooth images from
    // failing over tiny differences. If the inside figure is 6, the wrap must stay below 16.
    EXPECT_LT(across, inside * 2.0 + 4.0) << "the wrap is no rougher than the image itself";
    const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
    EXPECT_GT(*hi - *lo, 100) << "a pattern, not a flat colour";
}

INSTANTIATE_TEST_SUITE_P(Table, Generators, ::testing::Values("water_normals", "foam", "caustics"));

TEST(TexturePixels, NormalMapsHoldUnitNormalsAlongTheSurface) {
    const auto n = runtime::texture_pixels(texture("water_normals", 5));
    for (std::size_t i = 0; i < n.size(); i += 4) {
        // Maps bytes 0 to 255 onto -1 to 1, so 128 becomes about 0.004. Rounding to a byte moves a
        // channel by up to 1/255, which the tolerance of 0.02 on the length covers.
        const Vec3 v = Vec3(n[i], n[i + 1], n[i + 2]) / 127.5f - 1.0f;
        ASSERT_NEAR(glm::length(v), 1.0f, 0.02f);
        // A z above 0.3 keeps the normal within about 72 degrees of the surface's own.
        ASSERT_GT(v.z, 0.3f) << "tilted no more than a ripple";
    }
}

// The HUD marks: clear in the middle and between their strokes, so what they mark shows through.
TEST(TexturePixels, HudMarksAreClearBetweenTheirStrokes) {
    struct Probe {
        const char* generator;
        int x, y;  // in a 64 × 64 image
        bool opaque;
    };
    for (const Probe& p :
         {Probe{"crosshair", 32, 32, false}, Probe{"crosshair", 32, 5, true},
          Probe{"crosshair", 11, 11, false}, Probe{"lock_on", 32, 32, false}, Probe{"lock_on", 3, 3, true},
          Probe{"lock_on", 32, 3, false}, Probe{"locked", 32, 32, false}, Probe{"locked", 32, 8, true},
          Probe{"locked", 32, 17, false}, Probe{"lead", 32, 32, false}, Probe{"lead", 32, 13, true},
          Probe{"hit_marker", 32, 32, false}, Probe{"hit_marker", 46, 46, true}}) {
        const auto rgba = runtime::texture_pixels(texture(p.generator, 0));
        // The fourth byte of the pixel: for x = 32, y = 5 that is (5 × 64 + 32) × 4 + 3 = 1411.
        const std::uint8_t alpha =
            rgba[(static_cast<std::size_t>(p.y) * 64 + static_cast<std::size_t>(p.x)) * 4 + 3];
        EXPECT_EQ(alpha > 200, p.opaque) << p.generator << " at " << p.x << ", " << p.y << ": " << int(alpha);
        // An opaque probe needs more than 200 and a clear one less than 60. Values from 60 to 200,
        // such as a softened edge, fail either way, so probes belong well inside a stroke or a
        // gap.
        if (!p.opaque) {
            EXPECT_LT(alpha, 60) << p.generator << " at " << p.x << ", " << p.y;
        }
    }
}

// The crowd's sheet plays its 2 × 4 cells in turn: the same people on the same stand from cell to cell,
// some of them moving.
TEST(TexturePixels, TheCrowdSheetsCellsAreFramesOfOneCrowd) {
    // At this size a cell is 128 pixels wide and 64 high.
    constexpr int k_size = 256;
    const auto sheet = runtime::texture_pixels(texture("crowd", 3, k_size));
    EXPECT_EQ(sheet, runtime::texture_pixels(texture("crowd", 3, k_size)));
    EXPECT_NE(sheet, runtime::texture_pixels(texture("crowd", 4, k_size))) << "the seed picks other people";
    // Cells count left to right, then down: cell 5 is column 1, row 2, so its corner is at (128,
    // 128).
    const auto pixel = [&](int cell, int x, int y) {
        // NOLINTBEGIN(bugprone-misplaced-widening-cast): offsets of a few hundred pixels, whole in an int
        const std::size_t px = static_cast<std::size_t>((cell % 2) * k_size / 2 + x);
        const std::size_t py = static_cast<std::size_t>((cell / 2) * k_size / 4 + y);
        // NOLINTEND(bugprone-misplaced-widening-cast)
        const std::uint8_t* p = &sheet[(py * k_size + px) * 4];
        return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    for (int cell = 0; cell < 8; ++cell) {
        // After cell 7 comes cell 0, so the step that closes the loop is held to the same limits
        // as the others.
        const int next = (cell + 1) % 8;
        int changed = 0, total = 0;
        for (int y = 0; y < k_size / 4; ++y)
            for (int x = 0; x < k_size / 2; ++x, ++total) {
                // An ASSERT, so one clear pixel ends the test instead of reporting thousands.
                ASSERT_EQ(pixel(cell, x, y)[3], 255) << "opaque";
                changed += pixel(cell, x, y) != pixel(next, x, y) ? 1 : 0;
            }
        SCOPED_TRACE("cell " + std::to_string(cell) + " to " + std::to_string(next));
        // A cell has 128 × 64 = 8192 pixels. More than 163 of them must change from one cell to
        // the next, and fewer than 2730.
        EXPECT_GT(changed, total / 50) << "somebody moves";
        EXPECT_LT(changed, total / 3) << "the crowd stays where it is";
    }
}

TEST(TexturePixels, NoGeneratorIsPlainWhite) {
    const auto w = runtime::texture_pixels(texture("", 0, 4));
    // Sixteen pixels of four bytes each, alpha included.
    EXPECT_EQ(w, std::vector<std::uint8_t>(64, 255));
}

class TextureContent : public WorldTest {
protected:
    // Only writes the files. The test adds its own texture before it calls start() on the folder.
    void SetUp() override {
        WorldTest::SetUp();
        content.build({"Main"});
        content.write("scenes/Main.json", R"({"kind":"scene","objects":[]})");
    }
    ContentDir content;
};

TEST_F(TextureContent, AnUnknownGeneratorIsRejectedWithTheKnownOnes) {
    // The width and height are valid, so the generator is the only thing to object to.
    content.write("textures/T.json", R"({"kind":"texture","width":8,"height":8,"generator":"clouds"})");
    start(content.root());
    try {
        world->content().load_asset("textures/T.json");
        FAIL() << "expected a content error";
    } catch (const runtime::ContentError& error) {
        EXPECT_EQ(error.pointer(), "/generator");
        // The whole message is compared, so a generator that is added, renamed or moved in the
        // list changes this text too.
        EXPECT_EQ(
            error.message(),
            R"(unknown texture generator "clouds" (known: "water_normals", "foam", "caustics", "crosshair", "lock_on", "locked", "crowd", "sand", "planks", "ribs", "stripes", "chevrons", "concrete", "lead", "hit_marker"))");
    }
}

}  // namespace
}  // namespace rw::test
