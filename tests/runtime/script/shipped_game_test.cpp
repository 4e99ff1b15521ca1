// Scripts on the shipped game. The scripting guide's examples run: every ```script block of
// docs/scripting.md runs on the shipped content and passes; a ```script fragment block (a piece shown
// out of its context) parses. Every fenced block says which it is, so an example cannot slip past this
// test. And the level tables refuse values no level can have, from content and from scripts alike.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/register_all_types.h"
#include "runtime/script/ast.h"
#include "runtime/script/runner.h"
#include "tests/support/temp_dir.h"

namespace rw::test {
namespace {

// The tests feed scripts to run_scripts, or to parse_script alone, and judge them by the exit code
// or the printed report. One half cuts the guide into fenced blocks, checks their marks, and turns
// those marked as scripts into test parameters. The other half gives level tables a number below
// 1, first through a small content folder built in a temporary directory, then through patch and
// set commands on the shipped content, and compares the exact refusal text. Component types are
// registered before a script is run, because content and scripts refer to them by name.
const std::filesystem::path k_source = RAMWAVE_SOURCE_DIR;

struct Example {
    int line = 0;      // of the opening fence
    std::string info;  // what follows the fence: "script", "script fragment", "text"
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as Example. Without it a failure would show the struct's raw bytes.
void PrintTo(const Example& example, std::ostream* out) {
    *out << "the example at line " << example.line;
}

/// The fenced blocks of a Markdown file.
std::vector<Example> fenced_blocks(const std::filesystem::path& file) {
    // A file that cannot be opened makes the first getline fail, so the result is an empty list
    // and no error; the caller has to check for that.
    std::ifstream in(file);
    std::vector<Example> blocks;
    std::string line;
    bool open = false;
    for (int number = 1; std::getline(in, line); ++number) {
        // Opening and closing fences look the same here, and `open` tells them apart. A fence
        // counts only at the very start of a line; an indented one is kept as text of the open
        // block.
        if (!line.starts_with("```")) {
            if (open) blocks.back().text += line + "\n";
            continue;
        }
        if (open) {
            open = false;
            continue;
        }
        open = true;
        blocks.push_back({number, line.substr(3), {}});
    }
    return blocks;
}

std::vector<Example> script_examples() {
    std::vector<Example> scripts;
    // The prefix takes in both "script" and "script fragment". The loop keeps the returned vector
    // alive until it ends, so its blocks can be moved out.
    for (Example& block : fenced_blocks(k_source / "docs/scripting.md"))
        if (block.info.starts_with("script")) scripts.push_back(std::move(block));
    return scripts;
}

TEST(ScriptingGuide, MarksEveryCodeBlockAsAScriptAFragmentOrText) {
    const std::vector<Example> blocks = fenced_blocks(k_source / "docs/scripting.md");
    // Stops here on an empty list, since the loop below would otherwise pass without having
    // checked a single block.
    ASSERT_FALSE(blocks.empty()) << "docs/scripting.md not found or without code blocks";
    for (const Example& block : blocks)
        EXPECT_TRUE(block.info == "script" || block.info == "script fragment" || block.info == "text")
            << "docs/scripting.md:" << block.line << ": a code block marked '" << block.info
            << "': mark it script (it runs), script fragment (it parses) or text";
}

class ScriptingGuideExample : public ::testing::TestWithParam<Example> {
protected:
    void SetUp() override { app::register_all_types(); }
};

TEST_P(ScriptingGuideExample, RunsOnTheShippedGameOrParses) {
    const Example& example = GetParam();
    const std::string where = "docs/scripting.md:" + std::to_string(example.line);
    if (example.info == "script fragment") {
        try {
            runtime::script::parse_script(example.text);
        } catch (const runtime::script::ScriptError& error) {
            ADD_FAILURE() << where << " (fragment line " << error.line() << "): " << error.message();
        }
        return;
    }
    TempDir dir;
    const std::string file = (dir.path() / "example.script").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before run_scripts opens it.
    std::ofstream(file) << example.text;
    runtime::script::ScriptOptions options;
    options.content_root = k_source / "content";
    std::ostringstream out, err;
    const int code = runtime::script::run_scripts({file}, options, out, err);
    EXPECT_EQ(code, 0) << where << ":\n" << out.str() << err.str() << "---\n" << example.text;
}

// Test names must be unique within a suite, and no two blocks open on the same line, so the line
// number serves as the name.
INSTANTIATE_TEST_SUITE_P(Docs, ScriptingGuideExample, ::testing::ValuesIn(script_examples()),
                         [](const auto& test) { return "Line" + std::to_string(test.param.line); });

struct LevelTableCase {
    const char* name;
    const char* component;  // the level scene's one component, with its table
    const char* report;
};

class ImpossibleLevelValues : public ::testing::TestWithParam<LevelTableCase> {
protected:
    void SetUp() override { app::register_all_types(); }
};

TEST_P(ImpossibleLevelValues, AreRefusedInContent) {
    const LevelTableCase& c = GetParam();
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "content/scenes");
    // The smallest content that can load a scene: a build list with one entry and a scene with one
    // object, into which the case's component is spliced.
    std::ofstream(dir.path() / "content/build.json")
        << R"({"scenes": [{"name": "Level", "file": "scenes/Level.json"}]})";
    std::ofstream(dir.path() / "content/scenes/Level.json")
        << R"({"kind": "scene", "objects": [{"name": "Manager", "components": [)" << c.component << "]}]}";
    const std::string file = (dir.path() / "level.script").string();
    std::ofstream(file) << "load Level\n";
    runtime::script::ScriptOptions options;
    options.content_root = dir.path() / "content";
    std::ostringstream out, err;
    EXPECT_EQ(runtime::script::run_scripts({file}, options, out, err), 2);
    EXPECT_EQ(out.str(), file + ":1: scene 'Level' could not be loaded: " +
                             (options.content_root / "scenes/Level.json").string() + ": " + c.report +
                             "\n0 passed, 1 failed\n");
}

// The last number in each reported path is the index of the bad entry: in [1, -1] the 1 is
// accepted and index 1 is named. Zero is tested too because it lies right below the lowest allowed
// value.
INSTANTIATE_TEST_SUITE_P(
    Table, ImpossibleLevelValues,
    ::testing::Values(
        LevelTableCase{
            "NegativeEnemyTotal", R"({"$type": "GameManager", "Total_Enemy": [1, -1]})",
            "/objects/0/components/0/Total_Enemy/1: expected a 32-bit integer of at least 1, got -1"},
        LevelTableCase{
            "NoEnemiesToCount", R"({"$type": "EnemiesCount", "Total_Enemy": [0]})",
            "/objects/0/components/0/Total_Enemy/0: expected a 32-bit integer of at least 1, got 0"},
        LevelTableCase{
            "NegativeTimeLimit", R"({"$type": "TimeController", "timeToCompleteLevels": [90, -5]})",
            "/objects/0/components/0/timeToCompleteLevels/1: expected a 32-bit integer of at least 1, "
            "got -5"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ImpossibleLevelValuesFromScripts, AreRefusedByPatchAndSet) {
    app::register_all_types();
    TempDir dir;
    const auto run = [&](const std::string& text) {
        const std::string file = (dir.path() / "level.script").string();
        std::ofstream(file) << text;
        runtime::script::ScriptOptions options;
        options.content_root = k_source / "content";
        std::ostringstream out, err;
        runtime::script::run_scripts({file}, options, out, err);
        // Cuts off the script's path, which changes with the temporary directory, so the expected
        // texts can start at ":1:" or ":2:".
        return out.str().substr(file.size());
    };
    EXPECT_EQ(
        run("patch GameManager.Total_Enemy [1, 0]\n"),
        ":1: GameManager.Total_Enemy takes a 32-bit integer of at least 1 each, got 0\n0 passed, 1 failed\n");
    EXPECT_EQ(run("load GamePlay\nset @TimeController.timeToCompleteLevels[0] -5\n"),
              ":2: @TimeController.timeToCompleteLevels[0] takes a 32-bit integer of at least 1, got -5\n"
              "0 passed, 1 failed\n");
}

}  // namespace
}  // namespace rw::test
