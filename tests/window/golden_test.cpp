// Pictures: frozen test scenes against their golden images, the sun's shadows by quality, and the
// shipped scenes drawn at all.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "app/shot_command.h"
#include "runtime/window/image_file.h"
#include "tests/window/golden_image.h"

namespace rw::app {
namespace {

namespace fs = std::filesystem;
using window::Pixels;

const fs::path k_dir = RAMWAVE_TEST_WINDOW_DIR;

/// A picture of a scene at 320 x 180, or a failed test.
Pixels shoot(const std::string& scene, const std::string& content, int width = 320, int height = 180,
             int quality = -1, float resolution_scale = 0.0f, int frames = 3) {
    ShotOptions options;
    options.quality = quality;
    options.resolution_scale = resolution_scale;
    options.scene = scene;
    options.content = content;
    options.width = width;
    options.height = height;
    options.frames = frames;
    std::ostringstream out;
    std::ostringstream err;
    Pixels pixels;
    const int code = render_shot(options, pixels, out, err);
    EXPECT_EQ(code, 0) << err.str();
    return pixels;
}

using test::expect_golden;

class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, MatchesItsImage) {
    const std::string name = GetParam();
    expect_golden(name, shoot(name, (k_dir / "content").string()));
}

// The HUD in a fight at a second window size: its parts keep their corners and grow with the window.
TEST(GoldenHud, AFightAtTwiceTheSize) {
    expect_golden("Fight640", shoot("Fight", (k_dir / "content").string(), 640, 360));
}

INSTANTIATE_TEST_SUITE_P(Scenes, Golden,
                         ::testing::Values("MenuPanel", "Garage", "Fight", "OceanLow", "OceanHigh",
                                           "CausticsSky", "Theme"));

// Effects some frames into their life (frames of 1/60 s), their particles drawn from the same seed: a blast
// between two cars, and a car at 8% health smoking and burning with its paint darkened.
struct EffectShot {
    const char* scene;
    int frames;
};
class EffectGolden : public ::testing::TestWithParam<EffectShot> {};

TEST_P(EffectGolden, MatchesItsImage) {
    expect_golden(GetParam().scene, shoot(GetParam().scene, (k_dir / "content").string(), 320, 180, -1, 0.0f,
                                          GetParam().frames));
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectGolden,
                         ::testing::Values(EffectShot{"Explosion", 24}, EffectShot{"DamagedCar", 60}),
                         [](const auto& shot) { return std::string(shot.param.scene); });

// Each garage car at Low (no shadows) and Medium (the sun's shadows).
class GarageCar : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(GarageCar, MatchesItsImage) {
    const auto [car, quality] = GetParam();
    const std::string scene = std::string("Garage") + car;
    expect_golden(scene + (quality == 0 ? "Low" : "Medium"),
                  shoot(scene, (k_dir / "content").string(), 320, 180, quality));
}

INSTANTIATE_TEST_SUITE_P(Cars, GarageCar,
                         ::testing::Combine(::testing::Values("Rustbucket", "Sandviper", "Ironhide",
                                                              "Stormrider", "Nightfang"),
                                            ::testing::Values(0, 2)));

TEST(Quality, MediumCastsTheSunsShadowsAndLowNone) {
    const std::string content = (k_dir / "content").string();
    // At one internal resolution, so that only what the levels draw differs.
    const Pixels low = shoot("Garage", content, 320, 180, 0, 1.0f);
    const Pixels medium = shoot("Garage", content, 320, 180, 2, 1.0f);
    ASSERT_TRUE(window::compare(low, medium, 0).same_size);
    std::size_t sky_changed = 0;
    std::size_t darker = 0;
    for (int y = 0; y < low.height; ++y)
        for (int x = 0; x < low.width; ++x) {
            int l = 0;
            int m = 0;
            for (int c = 0; c < 3; ++c) {
                l += low.at(x, y)[c];
                m += medium.at(x, y)[c];
            }
            if (y < low.height / 5)
                sky_changed += l != m ? 1 : 0;
            else
                darker += m + 60 < l ? 1 : 0;
        }
    EXPECT_EQ(sky_changed, 0u);
    EXPECT_GT(darker, 300u) << "the car's shadow on the floor";
}

/// The scenes of the shipped build list, each file once.
std::vector<std::string> shipped_scenes() {
    std::ifstream in(k_dir / ".." / ".." / "content" / "build.json");
    // A missing or malformed list makes parse throw, which fails the test instead of passing it
    // with no scenes.
    const auto build = nlohmann::json::parse(in);
    std::vector<std::string> names;
    std::set<std::string> files;
    // The insertion succeeds only for a file not seen before, so entries that share a file are
    // drawn once, under the name of the first.
    for (const auto& s : build["scenes"])
        if (files.insert(s["file"].get<std::string>()).second) names.push_back(s["name"].get<std::string>());
    return names;
}

TEST(ShippedScenes, AreDrawn) {
    for (const std::string& name : shipped_scenes()) {
        const Pixels p = shoot(name, RAMWAVE_CONTENT_DIR, 160, 90);
        ASSERT_EQ(p.width, 160) << name;
        std::set<std::uint32_t> colours;
        // Four bytes a pixel, alpha left out: 255, 128, 0 packs to 0xFF8000. A picture of one flat
        // colour leaves a single entry in the set.
        for (std::size_t i = 0; i < p.rgba.size(); i += 4)
            colours.insert(std::uint32_t{p.rgba[i]} << 16 | std::uint32_t{p.rgba[i + 1]} << 8 |
                           p.rgba[i + 2]);
        EXPECT_GT(colours.size(), 20u) << name << " looks blank";
    }
}

}  // namespace
}  // namespace rw::app
