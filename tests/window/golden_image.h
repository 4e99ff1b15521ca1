#pragma once
// The comparison of a picture with its golden image, shared by the window tests that keep them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/window/image_file.h"

namespace rw::test {

/// At most 0.1% of the pixels may have a channel more than 5/255 away from tests/window/golden/NAME.png.
/// With RAMWAVE_UPDATE_GOLDENS set the picture is written as the golden image instead (the test skips);
/// a picture that differs is written to the test output's failed/ folder.
inline void expect_golden(const std::string& name, const window::Pixels& actual) {
    namespace fs = std::filesystem;
    const fs::path golden = fs::path(RAMWAVE_TEST_WINDOW_DIR) / "golden" / (name + ".png");
    std::string error;
    if (std::getenv("RAMWAVE_UPDATE_GOLDENS") != nullptr) {
        ASSERT_TRUE(window::write_png(golden, actual, error)) << error;
        GTEST_SKIP() << "wrote " << golden;
    }
    window::Pixels expected;
    ASSERT_TRUE(window::read_png(golden, expected, error)) << error;
    const window::ImageDifference d = window::compare(actual, expected, 5);
    if (!d.same_size || d.fraction() > 0.001) {
        const fs::path failed = fs::path(RAMWAVE_TEST_OUTPUT_DIR) / "failed";
        fs::create_directories(failed);
        const fs::path seen = failed / (name + ".png");
        window::write_png(seen, actual, error);
        ADD_FAILURE() << name << ": " << d.differing << " of " << d.pixels
                      << " pixels differ by more than 5/255 (largest " << d.largest << "); the picture is in "
                      << seen;
    }
}

}  // namespace rw::test
