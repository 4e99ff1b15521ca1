// `ramwave shot` as the command line runs it: sizes, bad input, the file it writes.

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/shot_command.h"
#include "tests/support/temp_dir.h"

namespace rw::app {
namespace {

// Checks the size parser directly, then drives the command through run(), which builds a fresh
// CLI11 app and runner for each call and reduces the outcome to one exit code. The command tests
// write into a temporary directory of their own and judge the result by that code, the error text
// and the PNG files read back. Parse errors arrive in err, while a scene that fails to load is
// reported on stderr, so the two are looked for in different places.
TEST(ShotSize, ReadsWidthByHeightWithinLimits) {
    struct Case {
        const char* text;
        bool ok;
        int width;
        int height;
    };
    // 16 passes and 15 fails, which pins the lower limit; 99999999999 does not fit a 32-bit int
    // and must be refused, not wrapped.
    for (const Case& c :
         {Case{"320x180", true, 320, 180}, Case{"16x16", true, 16, 16}, Case{"8192x16", true, 8192, 16},
          Case{"15x100", false, 0, 0}, Case{"320x", false, 0, 0}, Case{"x180", false, 0, 0},
          Case{"320X180", false, 0, 0}, Case{"320x180x2", false, 0, 0}, Case{" 320x180", false, 0, 0},
          Case{"99999999999x10", false, 0, 0}}) {
        int w = 0;
        int h = 0;
        EXPECT_EQ(parse_size(c.text, w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::pair(w, h), std::pair(c.width, c.height)) << c.text;
        }
    }
}

/// Parses a command line as main does and runs the chosen command.
int run(const std::vector<std::string>& args, std::string& err) {
    CLI::App root;
    CommandRunner runner;
    add_shot_command(root, runner);
    // CLI11 takes a vector of arguments last first, so {"shot", "--out", "x"} is handed over as
    // {"x", "--out", "shot"}.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        root.parse(reversed);
    } catch (const CLI::ParseError& error) {
        err = error.what();
        return 2;
    }
    // With no runner set the result is 2, the same code as a parse error, but err stays untouched.
    return runner ? runner() : 2;
}

const std::string content = std::string(RAMWAVE_TEST_WINDOW_DIR) + "/content";

TEST(ShotCommand, WritesThePictureOfTheScene) {
    test::TempDir dir;
    const std::string out = (dir / "menu.png").string();
    std::string err;
    ASSERT_EQ(run({"shot", "--content", content, "--scene", "MenuPanel", "--size", "64x36", "--frames", "1",
                   "--out", out},
                  err),
              0)
        << err;
    window::Pixels p;
    std::string error;
    ASSERT_TRUE(window::read_png(out, p, error)) << error;
    EXPECT_EQ(std::pair(p.width, p.height), std::pair(64, 36));
}

TEST(ShotCommand, RejectsBadInputWithExitCodeTwo) {
    test::TempDir dir;
    const std::string out = (dir / "x.png").string();
    std::string err;
    EXPECT_EQ(run({"shot", "--size", "0x0", "--out", out}, err), 2);
    EXPECT_NE(err.find("expected WxH"), std::string::npos) << err;
    EXPECT_EQ(run({"shot", "--scene", "Garage"}, err), 2) << "--out is required";
    EXPECT_EQ(run({"shot", "--sheet", dir.path().string(), "--out", out}, err), 2) << "one or the other";
    // This command line parses, so run() leaves err as the earlier call set it and the message has
    // to be caught from stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"shot", "--content", content, "--scene", "Nowhere", "--out", out}, err), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("the scene \"Nowhere\" cannot be loaded"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The sheet writes every picture the README and docs/ show from docs/images/, and nothing is left out.
TEST(ShotCommand, TheSheetWritesEveryPictureTheDocsShow) {
    test::TempDir dir;
    std::string err;
    testing::internal::CaptureStdout();
    ASSERT_EQ(run({"shot", "--content", RAMWAVE_CONTENT_DIR, "--sheet", dir.path().string()}, err), 0) << err;
    // Ends the capture begun above; the text itself is not needed.
    testing::internal::GetCapturedStdout();
    const std::filesystem::path root = std::filesystem::path(RAMWAVE_CONTENT_DIR).parent_path();
    std::vector<std::filesystem::path> pages{root / "README.md"};
    for (const auto& e : std::filesystem::directory_iterator(root / "docs"))
        if (e.path().extension() == ".md") pages.push_back(e.path());
    int shown = 0;
    for (const auto& page : pages) {
        std::ifstream in(page);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Markdown pictures: ![...](.../images/FILE.png)
        for (std::size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 1)) {
            const std::string link = text.substr(at + 2, text.find(')', at) - at - 2);
            const std::size_t images = link.find("images/");
            if (images == std::string::npos || !link.ends_with(".png")) continue;
            // 7 is the length of "images/", so "docs/images/menu.png" gives "menu.png", the name
            // looked up in the sheet's directory.
            const std::string file = link.substr(images + 7);
            ++shown;
            window::Pixels p;
            std::string error;
            EXPECT_TRUE(window::read_png(dir / file, p, error)) << page.filename() << " shows " << file;
        }
    }
    // Keeps the test from passing because the scan matched nothing; a picture linked twice counts
    // twice.
    EXPECT_GT(shown, 10);
}

}  // namespace
}  // namespace rw::app
