// The chase camera's see-through fade in a real picture: a crate between the camera and the player's
// car (lower than the camera, so the camera stays where it is) is drawn faded and the car shows through.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/shot_command.h"
#include "runtime/window/image_file.h"

namespace rw::app {
namespace {

namespace fs = std::filesystem;

/// Level 1 with the car held still in the open and, when `crate`, one of the arena's crates moved right
/// behind it; `hide_car` switches the car's body off; `extra` goes before the scene is loaded.
window::Pixels shoot_car(bool crate, bool hide_car, const std::string& extra) {
    const fs::path script = fs::path(RAMWAVE_TEST_OUTPUT_DIR) / "car_behind_crate.script";
    {
        std::ofstream out(script);
        out << extra << "save-int SelectedLevelIndex 0\nload GamePlay\nframes 1\n"
            << "set tag:Player:RigidBody.is_kinematic true\n"
            << "move tag:Player 0 0.5 0\nturn tag:Player 0 0 0\n";
        if (crate)
            out << "move /Levels/Level0/Arena/Block5 0 1.25 -4.6\nturn /Levels/Level0/Arena/Block5 0 0 0\n";
        if (hide_car) out << "call tag:Player/Body.SetActive false\n";
        out << "seconds 2\n";
    }
    ShotOptions options;
    options.script = script.string();
    options.content = RAMWAVE_CONTENT_DIR;
    options.width = 320;
    options.height = 180;
    options.frames = 2;
    std::ostringstream out;
    std::ostringstream err;
    window::Pixels pixels;
    EXPECT_EQ(render_shot(options, pixels, out, err), 0) << err.str();
    return pixels;
}

int difference(const window::Pixels& a, const window::Pixels& b, int x, int y) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c])));
    return most;
}

TEST(CameraShot, ACarBehindACrateShowsThroughIt) {
    struct Case {
        const char* what;
        const char* extra;
        bool shows;
    };
    const window::Pixels open = shoot_car(false, false, "");
    const window::Pixels empty = shoot_car(false, true, "");
    ASSERT_EQ(open.width, 320);
    for (const Case& c :
         {Case{"faded", "", true}, Case{"not faded", "patch ChaseCamera.fade_amount 0\n", false}}) {
        SCOPED_TRACE(c.what);
        const window::Pixels behind = shoot_car(true, false, c.extra);
        ASSERT_EQ(behind.width, 320);
        // The car's pixels: where the picture with it differs from the one without; how many of them the
        // picture with the crate shows as they are in the open.
        long car = 0;
        long shown = 0;
        for (int y = 0; y < open.height; ++y)
            for (int x = 0; x < open.width; ++x) {
                if (difference(open, empty, x, y) <= 30) continue;
                ++car;
                shown += difference(open, behind, x, y) <= 40 ? 1 : 0;
            }
        ASSERT_GT(car, 500);
        const double share = static_cast<double>(shown) / static_cast<double>(car);
        if (c.shows)
            EXPECT_GT(share, 0.6) << shown << " of " << car << " car pixels shown";
        else
            EXPECT_LT(share, 0.4) << shown << " of " << car << " car pixels shown: the crate hides the car";
    }
}

}  // namespace
}  // namespace rw::app
