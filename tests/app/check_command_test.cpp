// `ramwave check`: the shipped content passes; a copy with a fault planted in each kind of file reports
// every one of them, each with its file in the folder checked, the place and what was expected.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/check_command.h"
#include "tests/support/temp_dir.h"

namespace rw::app {
namespace {

namespace fs = std::filesystem;

// Runs check_content over content folders and compares the errors, notes and file count in the
// report it returns. The first test reads the shipped folder in place; each fixture test gets its
// own recursive copy, changes files in it through write() and then checks that copy. Errors are
// matched by the start of the line or in full, so the file, the place and much of the wording are
// pinned here. The test with six faults also calls run_check for the exit code and the printed
// summary.
TEST(Check, TheShippedContentHasNoErrors) {
    const CheckReport report = check_content(RAMWAVE_CONTENT_DIR);
    EXPECT_EQ(report.errors, std::vector<std::string>{});
    EXPECT_EQ(report.notes, std::vector<std::string>{});
    EXPECT_GT(report.files, 40);
}

class CheckBrokenCopy : public ::testing::Test {
protected:
    void SetUp() override { fs::copy(RAMWAVE_CONTENT_DIR, root, fs::copy_options::recursive); }
    void write(const std::string& file, const std::string& text) const {
        fs::create_directories((root / file).parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before check_content reads it. A file already in the copy is truncated first.
        std::ofstream(root / file) << text;
    }
    // Must stay declared before root: members are initialised in order, and root is built from
    // dir.
    test::TempDir dir;
    fs::path root = dir / "mine";
};

TEST_F(CheckBrokenCopy, ReportsEveryFaultWithItsFileInTheFolderChecked) {
    write("scenes/GamePlay.json",
          R"({"kind": "scene", "objects": [{"name": "X", "components": [{"$type": "Nope"}]}]})");
    write(
        "templates/enemies/Stray.json",
        R"({"kind": "template", "root": {"name": "Stray", "components": [{"$type": "BoxCollider", "sise": 2}]}})");
    write("resources/PlayerCars.json", "{\"kind\": \"data\",");
    write("audio/Click.json", R"({"kind": "sound"})");
    write(
        "resources/Sounds.json",
        R"({"kind": "sounds", "sounds": [{"name": "boom", "clip": "asset:audio/Explosion.json", "gap": -1}]})");
    // The first line is a plain load and the fault is on the second, which is why the error is
    // expected at ":2: ".
    write("scripts/broken.script", "load GamePlay\nfly to the moon\n");
    write("scenes/Orphan.json", R"({"kind": "scene", "objects": []})");

    const CheckReport report = check_content(root);
    const std::string folder = root.string() + "/";
    const std::vector<std::string> starts = {
        folder + "scenes/GamePlay.json: /objects/0/components/0/$type: ",
        folder + "audio/Click.json: /kind: unknown asset kind \"sound\"",
        folder + "resources/PlayerCars.json: not valid JSON at line 1",
        folder + "resources/Sounds.json: /sounds/0/gap: expected a number from 0 to 10, got -1",
        folder + "scripts/broken.script:2: ",
        folder + "templates/enemies/Stray.json: /root/components/0/sise: ",
    };
    std::string all;
    for (const std::string& line : report.errors) all += line + "\n";
    // With as many errors as starts, and each start naming a different file, finding every start
    // below also proves that no extra error was reported.
    ASSERT_EQ(report.errors.size(), starts.size()) << all;
    for (const std::string& start : starts) {
        const bool found = std::any_of(report.errors.begin(), report.errors.end(),
                                       [&](const std::string& line) { return line.starts_with(start); });
        EXPECT_TRUE(found) << "missing: " << start << "\n" << all;
    }
    EXPECT_EQ(report.notes, std::vector<std::string>{
                                folder + "scenes/Orphan.json: not in the build list, so nothing loads it "
                                         "(not checked)"});

    std::ostringstream out, err;
    EXPECT_EQ(run_check(root.string(), out, err), 1);
    EXPECT_NE(out.str().find("in " + root.string() + ": 6 errors\n"), std::string::npos) << out.str();
}

TEST_F(CheckBrokenCopy, ABuildListThatCannotBeReadIsTheOneError) {
    write("build.json", R"({"scenes": []})");
    const CheckReport report = check_content(root);
    // Compared in full, so an unusable build list must not be followed by further errors from the
    // rest of the content.
    EXPECT_EQ(report.errors,
              std::vector<std::string>{root.string() +
                                       "/build.json: /scenes: expected a non-empty array of scenes"});
}

}  // namespace
}  // namespace rw::app
