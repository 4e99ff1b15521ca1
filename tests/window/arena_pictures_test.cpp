// The shipped arenas from the chase camera: three of them against golden images at Low and Medium, and
// all ten told apart by their colours alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shot_command.h"
#include "runtime/window/image_file.h"
#include "tests/window/golden_image.h"

namespace rw::app {
namespace {

namespace fs = std::filesystem;
using window::Pixels;

const fs::path k_dir = RAMWAVE_TEST_WINDOW_DIR;
const fs::path k_output = RAMWAVE_TEST_OUTPUT_DIR;

/// Where the player's car stands in each level, 20 units from its busiest cover and facing it, so that
/// the chase camera sees the level's pieces.
struct Stand {
    float x;
    float z;
    float yaw;
};
constexpr std::array<Stand, 10> k_stands{{{-78.95f, 55.24f, -55.0f},
                                          {56.67f, -9.71f, 99.7f},
                                          {-66.30f, -0.69f, -90.6f},
                                          {-44.73f, -36.15f, -128.9f},
                                          {-10.33f, -60.50f, -170.3f},
                                          {5.38f, -65.59f, 175.3f},
                                          {17.93f, 27.07f, 33.5f},
                                          {61.72f, -6.79f, 96.3f},
                                          {-57.53f, 7.12f, -82.9f},
                                          {4.92f, -67.96f, 175.9f}}};

/// Level `index` (0..9) of the shipped game from the chase camera, after a second of play. The script
/// file is named after the test too: ctest runs the tests side by side.
Pixels shoot_level(int index, int quality, int width, int height) {
    const Stand& s = k_stands[static_cast<std::size_t>(index)];
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(index);
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path script = k_output / (name + ".script");
    fs::create_directories(k_output);
    std::ofstream(script) << "save-int SelectedLevelIndex " << index
                          << "\nload GamePlay\nframes 2\nmove tag:Player " << s.x << " 0.6 " << s.z
                          << "\nturn tag:Player 0 " << s.yaw << " 0\nframes 60\n";
    ShotOptions options;
    options.script = script.string();
    options.content = RAMWAVE_CONTENT_DIR;
    options.quality = quality;
    options.width = width;
    options.height = height;
    options.frames = 2;
    std::ostringstream out;
    std::ostringstream err;
    Pixels pixels;
    EXPECT_EQ(render_shot(options, pixels, out, err), 0) << err.str();
    return pixels;
}

struct ArenaShot {
    const char* name;
    int level;
    int quality;
};

class ArenaGolden : public ::testing::TestWithParam<ArenaShot> {};

// As the frozen scenes' goldens: at most 0.1% of the pixels more than 5/255 off.
TEST_P(ArenaGolden, MatchesItsImage) {
    const ArenaShot& c = GetParam();
    const Pixels actual = shoot_level(c.level, c.quality, 320, 180);
    ASSERT_EQ(actual.width, 320);
    test::expect_golden(c.name, actual);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ArenaGolden,
    ::testing::Values(ArenaShot{"ArenaHarbourRunLow", 0, 0}, ArenaShot{"ArenaHarbourRunMedium", 0, 2},
                      ArenaShot{"ArenaContainerMazeLow", 7, 0}, ArenaShot{"ArenaContainerMazeMedium", 7, 2},
                      ArenaShot{"ArenaLastStandLow", 9, 0}, ArenaShot{"ArenaLastStandMedium", 9, 2}),
    [](const auto& shot) { return std::string(shot.param.name); });

/// A colour histogram: 4 bins a channel (64 in all), as shares of the picture's pixels.
std::array<double, 64> histogram(const Pixels& p) {
    std::array<double, 64> h{};
    const double share = 1.0 / (static_cast<double>(p.width) * static_cast<double>(p.height));
    for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4)
        h[static_cast<std::size_t>((p.rgba[i] >> 6) * 16 + (p.rgba[i + 1] >> 6) * 4 +
                                   (p.rgba[i + 2] >> 6))] += share;
    return h;
}

// The distance of two pictures is the share of pixels that would have to change bin to turn one
// histogram into the other (half the L1 distance, 0 same .. 1 nothing in common). Every pair of the ten
// arenas' stills must be at least 0.015 apart: their palettes, pieces and dunes, not only the HUD's text.
TEST(ArenaColours, TellTheTenLevelsApart) {
    std::vector<std::array<double, 64>> seen;
    for (int level = 0; level < 10; ++level) seen.push_back(histogram(shoot_level(level, 2, 160, 90)));
    double closest = 1.0;
    for (std::size_t a = 0; a < seen.size(); ++a)
        for (std::size_t b = a + 1; b < seen.size(); ++b) {
            double d = 0.0;
            for (std::size_t i = 0; i < 64; ++i) d += std::abs(seen[a][i] - seen[b][i]);
            d *= 0.5;
            closest = std::min(closest, d);
            EXPECT_GE(d, 0.015) << "levels " << a + 1 << " and " << b + 1 << " look alike";
        }
    std::cout << "closest pair of arenas: " << closest << "\n";
}

}  // namespace
}  // namespace rw::app
