// Scenario scripts run in-process: each command, each kind of reference and expression, the report
// format, exit codes and the lines a script cannot run past.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/script/runner.h"
#include "runtime/script/session.h"
#include "script_components.h"
#include "tests/support/content_path.h"

namespace rw::test {
namespace {

using runtime::script::run_scripts;
using runtime::script::ScriptOptions;

// Most tests write script text into a temporary content folder, run it through run_scripts and
// compare the report, and often the exit code, with what is expected. ScriptTest holds that path
// in run() and run_files(); the parameterised fixtures derive from it and wrap one table row in a
// small script. The expected lines show the outcomes: a failed expectation is reported and the
// file goes on, an error or a limit stops the file, and the closing line counts files rather than
// expectations. Exit code 0 means that all passed, 1 that an expectation failed and 2 that a
// script could not be carried on.
struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};

class ScriptTest : public ::testing::Test {
protected:
    // The types come first, then the scenes, templates and resources that use them. This is
    // repeated for every test, so a test may overwrite content files without touching the next
    // one.
    void SetUp() override {
        runtime::register_engine_types();
        register_script_components();
        write_script_content(content);
    }

    /// Runs the files (name, text) from the content's scripts/ folder; messages name them without the folder.
    RunResult run_files(const std::vector<std::pair<std::string, std::string>>& files, bool trace = false,
                        const std::string& save = {}) {
        // Builds the options for the common case and passes them to the overload below, which does
        // the work.
        ScriptOptions options;
        options.trace = trace;
        options.save = save;
        return run_files(files, options);
    }
    // The options are taken by value because the content root is filled in here; callers set only
    // limits, tracing or a save file.
    RunResult run_files(const std::vector<std::pair<std::string, std::string>>& files,
                        ScriptOptions options) {
        std::vector<std::string> paths;
        // Paths are collected in the order given, which is the order the files run in and report
        // in.
        for (const auto& [name, text] : files) {
            content.write("scripts/" + name, text);
            paths.push_back((content.root() / "scripts" / name).string());
        }
        options.content_root = content.root();
        std::ostringstream out, err;
        RunResult result;
        result.code = run_scripts(paths, options, out, err);
        result.out = out.str();
        result.err = err.str();
        const std::string folder = (content.root() / "scripts").string() + "/";
        // Erases every mention of the folder, not only the first, so that each message starts with
        // "test.script:2:" wherever the temporary folder lies. Only the report is shortened; err
        // keeps its full paths.
        for (std::size_t at; (at = result.out.find(folder)) != std::string::npos;)
            result.out.erase(at, folder.size());
        return result;
    }
    // The file name is fixed here, which is why the expected messages of single-script tests start
    // with "test.script:".
    RunResult run(const std::string& text, bool trace = false) {
        return run_files({{"test.script", text}}, trace);
    }

    ContentDir content;
};

TEST_F(ScriptTest, PassingScriptReportsOnlyTheClosingLine) {
    // Comments take up a line number but print nothing. In `frames 2 #2 frames` the # has to start
    // a comment, although `load #1` reads a # and a number as a build index. The score of 5 comes
    // from the click alone, as it is 0 after loading.
    const RunResult r = run(R"(# a level, played by clicking
load Level
frames 2 #2 frames, for the start step
click /Canvas/Play
expect @ScriptProbe.score == 5
expect scene == "Level"   # a comment after a command
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
    EXPECT_EQ(r.code, 0);
}

TEST_F(ScriptTest, FailedExpectationsAreReportedOneLineEachAndTheScriptGoesOn) {
    const RunResult r = run(R"(load Level
expect @ScriptProbe.score == 3
let limit 2
expect len @ScriptProbe.numbers <= $limit
expect @ScriptProbe.label == "main"
expect text /Canvas/Play == "Stop"
)");
    // A kept value is printed with its value first and its name after it, as in "2 ($limit)", so
    // the report can be read without the script.
    EXPECT_EQ(r.out,
              "test.script:2: expected @ScriptProbe.score == 3, got 0\n"
              "test.script:4: expected len @ScriptProbe.numbers <= 2 ($limit), got 3\n"
              "test.script:6: expected text /Canvas/Play == \"Stop\", got \"Play\"\n"
              "0 passed, 1 failed\n");
    EXPECT_EQ(r.code, 1);
}

TEST_F(ScriptTest, EachFileRunsInAFreshWorldAndTheWorstOutcomeSetsTheExitCode) {
    // The outcomes are pass, pass, failed expectation and error. The first file leaves a
    // class-wide value and a saved number behind, which the second must not see. The broken file
    // stops at its first line, so the `expect 1 == 2` below it never shows in the report, and its
    // code 2 outweighs the failing file's 1.
    const RunResult r = run_files({
        {"first.script", "load Level\nset static:ScriptProbe.created 40\nsave-int Coins 3\nexpect 1 == 1\n"},
        // Class-wide values are back to their start and the store is empty again.
        {"second.script", "expect static:ScriptProbe.created == 0\nexpect has-save Coins == false\n"},
        {"failing.script", "expect 1 == 2\n"},
        {"broken.script", "jump 3\nexpect 1 == 2\n"},
    });
    EXPECT_EQ(r.out,
              "failing.script:1: expected 1 == 2, got 1\n"
              "broken.script:1: unknown command 'jump'\n"
              "2 passed, 2 failed\n");
    EXPECT_EQ(r.code, 2);
}

/// Ends the test process when a case that must return at once hangs instead (a FIFO opened for reading
/// waits for a writer; a frame count that cannot finish runs for ever).
class Deadline {
public:
    // The kernel sends SIGALRM when the time is up, and its default action ends the whole test
    // process.
    explicit Deadline(unsigned seconds) { ::alarm(seconds); }
    // alarm(0) cancels the pending alarm, so a test that finishes in time leaves none to strike a
    // later one.
    ~Deadline() { ::alarm(0); }
    // A process has a single alarm, and the destructor of a copy would cancel it while the
    // original still counts on it.
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

TEST_F(ScriptTest, AFileThatIsNotAReadableScriptIsRefusedWithoutWaiting) {
    const Deadline deadline(60);
    ScriptOptions options;
    options.content_root = content.root();
    const std::string folder = content.root().string();
    const std::string fifo = (content.root() / "scripts.fifo").string();
    // Nothing ever opens this pipe for writing, so a plain open for reading would block until the
    // deadline.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = (content.root() / "large.script").string();
    // The limit minus 2 characters and three newlines make one byte more than a script may have.
    content.write("large.script", std::string(runtime::script::k_max_script_bytes - 2, '#') + "\n\n\n");
    std::ostringstream out, err;
    // Called directly, because run_files() would write regular files where this test needs a
    // missing path, a folder and a pipe. Each refused path counts as a failed file and the ones
    // after it are still looked at.
    EXPECT_EQ(run_scripts({"no-such.script", folder, fifo, large}, options, out, err), 2);
    EXPECT_EQ(out.str(), "no-such.script: does not exist\n" + folder + ": is a folder, not a file\n" + fifo +
                             ": is a FIFO (a named pipe), not a regular file\n" + large +
                             ": is larger than 1 MiB, the most a script may be\n0 passed, 4 failed\n");
}

TEST_F(ScriptTest, AScriptOfTheLargestSizeRuns) {
    // The text after the row of # is 15 bytes long, which brings the file to within one byte of
    // the limit. The long row is a comment, so only the expectation is carried out.
    const RunResult r = run(std::string(runtime::script::k_max_script_bytes - 16, '#') + "\nexpect 1 == 1\n");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, TheScriptsOwnTextIsPrintedEscaped) {
    // A NUL would cut the message short, a newline or a terminal escape forge a line of the report.
    EXPECT_EQ(run(std::string("lo") + '\0' + "ad Level\n").out,
              "test.script:1: unknown command 'lo\\x00ad'\n0 passed, 1 failed\n");
    // The NUL is added as a character of its own, because a string literal turned into a
    // std::string ends at the first one.
    EXPECT_EQ(
        run(std::string("expect \"a") + '\0' + "b\" == 1\n").out,
        "test.script:1: cannot compare a string (\"a\\x00b\") with an integer (1)\n0 passed, 1 failed\n");
    // The value appears both in the repeated expression and after "got", and the escape character
    // has to be spelled out in both places.
    EXPECT_EQ(run("expect \"a\x1b[2Jb\" == \"c\"\n").out,
              "test.script:1: expected \"a\\x1b[2Jb\" == \"c\", got \"a\\x1b[2Jb\"\n0 passed, 1 failed\n");
}

TEST_F(ScriptTest, ContentThatCannotBeReadIsReportedWithItsFileAndPointer) {
    // 1e400 is valid JSON but beyond the largest double, about 1.8e308, so it must be refused and
    // not turned into infinity.
    content.write("scenes/Menu.json",
                  R"({"kind": "scene", "objects": [{"name": "Title", "position": [1e400, 0, 0]}]})");
    content.write("templates/Odd.json", R"({"kind": 5, "root": {"name": "Odd"}})");
    content.write("resources/Huge.json", R"({"kind": "texture", "width": 1e400})");
    // The three files are reached by three commands: load, spawn and a resource: reference. Each
    // message names the script line, the content file and the pointer inside it. Only the scripts
    // folder is cut from the report, so the expected text goes through in_folder with the content
    // root.
    EXPECT_EQ(run("load Menu\n").out,
              in_folder(content.root(),
                        "test.script:1: scene 'Menu' could not be loaded: content/scenes/Menu.json: "
                        "/objects/0/position/0: expected a number within the range of a double, "
                        "got 1e400\n0 passed, 1 failed\n"));
    EXPECT_EQ(run("spawn Odd 0 0 0\n").out,
              in_folder(content.root(),
                        "test.script:1: template 'Odd' could not be loaded: content/templates/Odd.json: "
                        "/kind: expected the asset's \"kind\"\n0 passed, 1 failed\n"));
    EXPECT_EQ(
        run("expect resource:Huge.width == 1\n").out,
        in_folder(content.root(),
                  "test.script:1: resource 'Huge' could not be loaded: content/resources/Huge.json: "
                  "/width: expected a number within the range of a double, got 1e400\n0 passed, 1 failed\n"));
}

// A script of a few KB could pile thousands of cars on one point, which costs memory and time that grow
// with the square of their number: spawns are capped.
TEST_F(ScriptTest, SpawnsPastTheCapStopTheScript) {
    content.write("templates/Dot.json", R"({"kind": "template", "root": {"name": "Dot"}})");
    std::string script;
    // Exactly as many spawns as are allowed, so the first run passes and one more line is the
    // first to be refused. The refused line is therefore number k_max_spawns + 1. The message
    // below spells out 256, so changing the constant means changing that text as well.
    for (int i = 0; i < runtime::script::k_max_spawns; ++i) script += "spawn Dot 0 0 0\n";
    EXPECT_EQ(run(script + "expect 1 == 1\n").out, "1 passed, 0 failed\n");
    EXPECT_EQ(run(script + "spawn Dot 0 0 0\n").out,
              "test.script:" + std::to_string(runtime::script::k_max_spawns + 1) +
                  ": a script spawns at most 256 copies; this is one more\n0 passed, 1 failed\n");
}

// ---------------------------------------------------------------------------------------------------
// Values: each kind of reference and expression, checked with `expect ... == ...` on the level.

struct ValueCase {
    const char* name;
    const char* setup;  // commands run after `load Level`
    // Goes to the left of ==, and `expected` to the right. Both are read as script text, so an
    // expected string carries its own double quotes.
    const char* expression;
    const char* expected;
};

class ScriptValues : public ScriptTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ScriptValues, Evaluate) {
    const ValueCase& c = GetParam();
    // A row becomes load, one frame, the setup, then the comparison. The frame lets components
    // start, which rows such as LogCount need. The setup may hold several commands separated by
    // newlines, and an empty one just leaves a blank line.
    const RunResult r = run(std::string("load Level\nframes 1\n") + c.setup + "\nexpect " + c.expression +
                            " == " + c.expected + "\n");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n") << c.expression;
}

// Several rows are chosen so that a wrong reading gives another number. 7 - 2 + 1 is 6 from the
// left but 4 if grouped from the right, and 10 - (2 + 3) is 5 but 11 without the parentheses. With
// $i = 1 the index $i + 1 picks the third item. 0.1 + 0.2 differs from 0.3 in the last digits of a
// double, so it needs the tolerance. Ordinals after # count from 0, so @ScriptProbe#1 is the
// second probe, found although it is inactive.
const ValueCase k_values[] = {
    // Roots.
    {"TypeRoot", "", "@ScriptProbe.label", R"("main")"},
    {"TypeRootNthIncludesInactive", "", "@ScriptProbe#1.label", R"("hidden")"},
    {"PathRoot", "", "/Canvas/Bar:Image.fill", "0.25"},
    {"QuotedPathSegment", "", R"(/Canvas/"Main Panel"/Deep:ScriptProbe.label)", R"("hidden")"},
    {"TagRoot", "", "position tag:Enemy", "[1, 0, 0]"},
    {"TagRootNth", "", "position tag:Enemy#1", "[5, 0, 0]"},
    {"NameRoot", "", "name:Deep.parent", R"x(/Canvas/"Main Panel")x"},
    {"ResourceRoot", "", "resource:Prizes.prizes[1].price", "9"},
    {"StaticField", "call static:ScriptProbe.Bump 2", "static:ScriptProbe.created", "3"},
    {"StaticProperty", "", "static:ScriptProbe.current.label", R"("main")"},
    {"Variable", "let p @ScriptProbe", "$p.numbers[2]", "3"},
    // Steps.
    {"RecordInList", "", "@ScriptProbe.prizes[0].title", R"("Gold")"},
    {"IndexExpression", "let i 1", "@ScriptProbe.numbers[$i + 1]", "3"},
    {"ObjectAndName", "", "@ScriptProbe.object.name", R"("Game")"},
    {"ChildStep", "", "name:Canvas/Play/Label:Text.text", R"("Play")"},
    {"ParentIsNoneAtTheRoot", "", "/Game.parent", "none"},
    {"ComponentNth", "", "@ScriptProbe:ScriptProbe#0.score", "0"},
    {"EnumReadsByName", "", "@ScriptProbe.mode", R"("Idle")"},
    {"PlatformProperty", "", "/Canvas/Locked:Button.interactable", "false"},
    {"EmptyReference", "", "@ScriptProbe.target", "none"},
    {"ObjectIdentity", "call @ScriptProbe.Aim tag:Enemy#1", "@ScriptProbe.target", "tag:Enemy#1"},
    // Literals and arithmetic.
    {"IntegerArithmetic", "", "7 - 2 + 1", "6"},
    {"FloatWithinTolerance", "", "0.1 + 0.2", "0.3"},
    {"NegativeLiteral", "", "-2 + 5", "3"},
    {"VectorArithmetic", "", "[1, 2, 3] + [1, 1, 1]", "[2, 3, 4]"},
    {"StringJoin", "", R"("Lap " + "2")", R"("Lap 2")"},
    {"Parentheses", "", "10 - (2 + 3)", "5"},
    // Functions.
    {"ActiveFollowsParents", "", "active /Canvas/\"Main Panel\"/Deep", "false"},
    {"EnabledOfComponent", "set @ScriptProbe.enabled false", "enabled @ScriptProbe", "false"},
    {"InteractableOfObject", "", "interactable /Canvas/Play", "true"},
    {"TextOfDescendant", "", "text /Canvas/Play", R"("Play")"},
    {"TextOfLabel", "", "text /Canvas/Play/Label:Text", R"("Play")"},
    {"Fill", "", "fill /Canvas/Bar", "0.25"},
    {"Position", "move /Game 1 2 3", "position /Game", "[1, 2, 3]"},
    {"Len", "", "len resource:Prizes.prizes", "2"},
    {"SaveInt", "save-int Coins 12", "save-int Coins", "12"},
    {"SaveFloat", "save-float \"Best Lap\" 31.5", "save-float \"Best Lap\"", "31.5"},
    {"HasSaveAfterErase", "save-int Coins 1\nerase Coins", "has-save Coins", "false"},
    {"Timescale", "call @ScriptProbe.Slow 0.5", "timescale", "0.5"},
    {"Scene", "", "scene", R"("Level")"},
    {"SceneIndex", "load Menu", "scene-index", "1"},
    {"CountTag", "", "count tag:Enemy", "2"},
    {"Log", "call @ScriptProbe.Say \"hello\"", "log", R"("hello")"},
    {"LogCount", "", "log-count \"started\"", "1"},
    {"Event", "call @ScriptProbe.Report \"level_won\"", "event", R"("level_won")"},
    {"EventCount", "call @ScriptProbe.Report \"a\"\ncall @ScriptProbe.Report \"a\"", "event-count a", "2"},
    {"ShaderGlobal", "call @ScriptProbe.Shade 0.75", "shader-global _Wave", "0.75"},
    {"QuitRequested", "call @ScriptProbe.Leave", "quit-requested", "true"},
    {"OpenedLink", "call @ScriptProbe.Visit \"https://example.org/a\"", "opened-link",
     R"("https://example.org/a")"},
    {"CallResult", "call @ScriptProbe.Total -> total", "$total", "3"},
};

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(All, ScriptValues, ::testing::ValuesIn(k_values),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------------
// Commands.

TEST_F(ScriptTest, ClickRunsListenersOnlyOfAnInteractableEnabledButtonOnAnActiveObject) {
    // A click that has no effect is not an error: the script goes on and the unchanged score shows
    // it. The button is named once by its component and once by its object, and both reach it.
    // After it is disabled the score stays at 5, where a second reaction would have shown.
    const RunResult r = run(R"(load Level
click /Canvas/Locked
expect @ScriptProbe.score == 0
click /Canvas/Play:Button
expect @ScriptProbe.score == 5
set /Canvas/Play:Button.enabled false
click /Canvas/Play
expect @ScriptProbe.score == 5
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, CallPicksTheOverloadByArgumentCountAndStartsRoutines) {
    // The total of -10 is what 2 + 3 × -4 gives, while simply adding all the arguments would give
    // 1, so it shows that two different overloads ran. The routine is checked after 0.5 s, when
    // nothing may have changed, and again at 1.1 s, when its 1000 has brought the score to 990.
    // The last call goes to a scene object and not to a component.
    const RunResult r = run(R"(load Level
call @ScriptProbe.Add 2
call @ScriptProbe.Add 3 -4
expect @ScriptProbe.score == -10
call @ScriptProbe.Later
seconds 0.5
expect @ScriptProbe.score == -10
seconds 0.6
expect @ScriptProbe.score == 990
call /Canvas/Bar.SetActive false
expect active /Canvas/Bar == false
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, ErrorsInGameCodeAreLoggedAndTheScriptGoesOn) {
    // The error becomes a log line naming the object, type and operation, and log-count finds it
    // there. The expectation after the failing call has to be reached for the file to pass.
    const RunResult r = run(R"(load Level
call @ScriptProbe.Fail
expect log-count "Game/ScriptProbe.Fail" == 1
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, SetWritesFieldsListItemsRecordsClassWideFieldsAndRunsPropertySetters) {
    // All writes come before all reads, so a write that disturbs another field is noticed. Two
    // values are read back changed: health 250 comes back as 100 and a fill of 1.5 as 1, which
    // shows that the property's setter ran. The list is set item by item first and then replaced
    // as a whole, and ends up with two items instead of three.
    const RunResult r = run(R"(load Level
set @ScriptProbe.speed 2.5
set @ScriptProbe.numbers[0] 9
set @ScriptProbe.numbers [4, 5]
set @ScriptProbe.prizes[1].price 75
set @ScriptProbe.mode "Racing"
set @ScriptProbe.target /Canvas/Bar
set static:ScriptProbe.created 11
set @ScriptProbe.health 250
set /Canvas/Bar:Image.fill 1.5
expect @ScriptProbe.speed == 2.5
expect @ScriptProbe.numbers == [4, 5]
expect @ScriptProbe.prizes[1].price == 75
expect @ScriptProbe.mode == "Racing"
expect @ScriptProbe.target == /Canvas/Bar
expect static:ScriptProbe.created == 11
expect @ScriptProbe.health == 100
expect fill /Canvas/Bar == 1
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, PatchChangesDesignerValuesOfScenesAndSpawnsLoadedAfterwards) {
    // The patches are given while Menu is loaded and are checked on objects that come later: the
    // probes of Level, the inactive one included, and a spawned copy. Patching after `load Level`
    // would be too late for what this test checks.
    const RunResult r = run(R"(load Menu
patch ScriptProbe.numbers [7, 7, 7, 7]
patch ScriptProbe.label "patched"
load Level
expect len @ScriptProbe.numbers == 4
expect @ScriptProbe#1.label == "patched"
spawn Crate 0 0 0 as crate
expect $crate:ScriptProbe.label == "patched"
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, PatchOfABaseClassReachesEveryDerivedComponent) {
    // Neither object has a component named plain Collider; the patch names the base class and is
    // read back through BoxCollider, on a root object and on a child.
    const RunResult r = run(R"(patch Collider.is_trigger true
load Arena
expect /Car:BoxCollider.is_trigger == true
expect /Truck/Hull:BoxCollider.is_trigger == true
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, SpawnPlacesACopyOfTheTemplateAndKeepsIt) {
    // The raw string needs the x delimiter because `Crate(Clone)"` contains the characters that
    // would end a plain one. A template can be named by its bare name, by its full path or with a
    // subfolder. The objects stay for the following lines, and the second crate is found as
    // tag:Crate#1. Start messages appear only after a frame has run, and there are two because the
    // cone is not a crate.
    const RunResult r = run(R"x(load Level
spawn Crate 1 2 3 as crate
spawn templates/Crate.json -4 0 0
spawn props/Cone 0 5 0 as cone
expect $crate.name == "Crate(Clone)"
expect position $cone == [0, 5, 0]
expect position $crate == [1, 2, 3]
expect count tag:Crate == 2
expect position tag:Crate#1 == [-4, 0, 0]
frames 1
expect log-count "probe crate started" == 2
)x");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, MoveAndTurnSetTheWorldPose) {
    // Turning /Game must carry its child along: without the turn the nose would be at [0, 0, 11].
    // The comparison after the turn also shows that turning leaves the object's own position
    // alone.
    const RunResult r = run(R"(load Level
move /Game 0 0 10
turn /Game 0 90 0
expect position /Game == [0, 0, 10]
# A quarter turn about y carries the nose from +z to +x.
expect position /Game/Nose == [1, 0, 10]
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, KeysAreHeldUntilReleased) {
    // The key is named Space once and space once, so case must not matter. A frame runs after each
    // change before the probe is read, since the component sees the key only when it updates.
    const RunResult r = run(R"(load Level
key down Space
frames 2
expect @ScriptProbe.space == true
key up space
frames 1
expect @ScriptProbe.space == false
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, FramesSecondsAndDtDriveTheClock) {
    // Every check counts updates since a noted start, so frames run earlier do not matter. At 0.1
    // s a frame, one second is ten updates. With the time scale at 0, half a second still adds
    // five, making 15: `seconds` counts frame time and not scaled game time, otherwise it would
    // never finish during a pause.
    const RunResult r = run(R"(load Level
let start @ScriptProbe.updates
frames 10
expect @ScriptProbe.updates - $start == 10
dt 0.1
let start2 @ScriptProbe.updates
seconds 1
expect @ScriptProbe.updates - $start2 == 10
call @ScriptProbe.Slow 0
seconds 0.5
expect @ScriptProbe.updates - $start2 == 15
# 0.02 and 0.01 are floats a hair short: a second is still 50 and 100 frames, not one more.
dt 0.02
let start3 @ScriptProbe.updates
seconds 1
expect @ScriptProbe.updates - $start3 == 50
dt 0.01
seconds 1
expect @ScriptProbe.updates - $start3 == 150
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, LoadByNameOrBuildIndexReturnsWithTheSceneApplied) {
    // The expectations follow each load without a `frames` in between, so the scene must be
    // complete when the command returns. Build indexes count from 0: Menu is #1 and Level is 0.
    const RunResult r = run(R"(load #1
expect scene == "Menu"
expect name:Title.name == "Title"
load Level
expect scene-index == 0
expect count tag:Enemy == 2
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, SeedMakesRandomDrawsRepeatAndRunsAreDeterministic) {
    const std::string script = R"(load Level
seed 7
call @ScriptProbe.Roll -> a
seed 7
call @ScriptProbe.Roll -> b
expect $a == $b
call @ScriptProbe.Roll -> c
expect $c == -1
)";
    const RunResult first = run(script, true);
    const RunResult second = run(script, true);
    EXPECT_EQ(first.out, second.out);
    EXPECT_NE(first.out.find("test.script:8: expected $c == -1, got "), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("test.script:6: expected"), std::string::npos) << first.out;
}

TEST_F(ScriptTest, SaveFileKeepsWhatAScriptWroteForTheNextRun) {
    // Both runs are given the same path, and the file is all that connects them. The runs are
    // separate calls of run_scripts, so the second one can only know the numbers by reading them
    // back.
    const std::string save = (content.root() / "save.db").string();
    const RunResult write = run_files(
        {{"write.script", "save-int Seleced_Vehicle_cars 3\nsave-float Volume 0.5\n"}}, false, save);
    EXPECT_EQ(write.code, 0) << write.out << write.err;
    const RunResult read = run_files(
        {{"read.script", "expect save-int Seleced_Vehicle_cars == 3\nexpect save-float Volume == 0.5\n"}},
        false, save);
    EXPECT_EQ(read.out, "1 passed, 0 failed\n");
    EXPECT_EQ(read.err, "");
}

TEST_F(ScriptTest, TracePrintsCommandsLogLinesEventsScenesAndTimeScaleInOrder) {
    // The probe's start message belongs under `frames 1` and not under `load`, because components
    // start with the first frame. Setting the time scale to 0 twice prints it once, since the
    // second call changes nothing. A click without effect gets a note with the reason, which a run
    // without tracing does not print.
    const RunResult r = run(R"(load Level
frames 1
call @ScriptProbe.Report "level_won"
call @ScriptProbe.Slow 0
call @ScriptProbe.Slow 0
click /Canvas/Locked
)",
                            true);
    EXPECT_EQ(r.out,
              "test.script:1: load Level\n"
              "  scene \"Level\" (build index 0)\n"
              "test.script:2: frames 1\n"
              "  log: probe main started\n"
              "test.script:3: call @ScriptProbe.Report \"level_won\"\n"
              "  analytics event level_won\n"
              "test.script:4: call @ScriptProbe.Slow 0\n"
              "  time scale 0.0\n"
              "test.script:5: call @ScriptProbe.Slow 0\n"
              "test.script:6: click /Canvas/Locked\n"
              "  the button did not react (not interactable)\n"
              "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, ContactReachesBothBodiesAndAChildCollidersOwnObject) {
    // The car is told "Truck", the object with the body, although the truck's collider sits on its
    // child Hull. On the truck's side both the body's object and the Hull are told. The second
    // contact overwrites the first on the car, and the wall, which has no body, is named by its
    // own object.
    const RunResult r = run(R"(load Arena
contact /Car /Truck 12
expect /Car:ScriptProbe.last_contact == "Truck"
expect /Car:ScriptProbe.contact_speed == 12
expect /Truck:ScriptProbe.last_contact == "Car"
expect /Truck/Hull:ScriptProbe.last_contact == "Car"
expect /Truck/Hull:ScriptProbe.contact_speed == 12
# A collider without a body reports its own object.
contact /Car /Wall 3
expect /Car:ScriptProbe.last_contact == "Wall"
expect /Wall:ScriptProbe.last_contact == "Car"
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, ContactStopsOnceAHandlerDestroysAParty) {
    // The order matters here: the truck's body object is told before its Hull, so destroying the
    // car in the first handler must hold back the second call. An empty last_contact on the Hull
    // shows that it was never told. The closing count depends on what Arena holds, so another
    // untagged object in that scene changes it.
    const RunResult r = run(R"(load Arena
# The truck's body object hears first and destroys the car: the truck's hull hears nothing.
set /Truck:ScriptProbe.destroys_other true
contact /Car /Truck 12
expect /Truck:ScriptProbe.last_contact == "Car"
expect /Truck/Hull:ScriptProbe.last_contact == ""
expect count tag:Untagged == 4
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, TriggerEnterStayAndExitReachTheVolumeAndTheObject) {
    // Unlike a contact, a trigger names the object of the collider itself: the gate hears "stay
    // Hull" and not "stay Truck". Each event is checked on both sides, and the later ones replace
    // the text of the earlier ones.
    const RunResult r = run(R"(load Arena
trigger /Gate /Car
expect /Gate:ScriptProbe.last_trigger == "enter Car"
expect /Car:ScriptProbe.last_trigger == "enter Gate"
trigger-stay /Gate /Truck
expect /Gate:ScriptProbe.last_trigger == "stay Hull"
expect /Truck/Hull:ScriptProbe.last_trigger == "stay Gate"
trigger-exit /Gate /Car
expect /Gate:ScriptProbe.last_trigger == "exit Car"
expect /Car:ScriptProbe.last_trigger == "exit Gate"
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

TEST_F(ScriptTest, PhysicsEventsNeedTheRightColliders) {
    // A trigger event needs a collider marked is_trigger and a contact needs a solid one. The wall
    // lacks the first and the gate the second. The third case is refused because both names lead
    // to the same collider.
    EXPECT_EQ(run("load Arena\ntrigger /Wall /Car\n").out,
              "test.script:2: /Wall has no trigger collider (a collider with is_trigger) on it or below "
              "it\n0 passed, 1 failed\n");
    EXPECT_EQ(run("load Arena\ncontact /Car /Gate 1\n").out,
              "test.script:2: /Gate has no solid collider on it or below it\n0 passed, 1 failed\n");
    EXPECT_EQ(run("load Arena\ncontact /Car /Car 1\n").out,
              "test.script:2: contact needs two different colliders, got /Car twice\n0 passed, 1 failed\n");
}

TEST_F(ScriptTest, UntilRunsFramesUntilTheConditionHolds) {
    // The routine's second takes 60 frames of 1/60 s; one frame either way is allowed for
    // rounding. The start count is taken before the first two `until` lines, and the equality
    // after them shows that they ran no frame.
    const RunResult r = run(R"(load Level
frames 1
# Holding already: no frame runs.
let start @ScriptProbe.updates
until scene == "Level"
until active /Canvas/Bar
expect @ScriptProbe.updates == $start
# The routine adds 1000 after a second of game time: until stops at the frame it does.
call @ScriptProbe.Later
until @ScriptProbe.score == 1000 within 2
expect @ScriptProbe.updates - $start >= 59
expect @ScriptProbe.updates - $start <= 61
# Within 0 s: checked once, without a frame.
call /Canvas/Bar.SetActive false
until active /Canvas/Bar == false within 0
)");
    EXPECT_EQ(r.out, "1 passed, 0 failed\n");
}

struct UntilCase {
    const char* name;
    const char* line;
    // The report after the "test.script:2: " prefix, compared in full.
    const char* report;
};

class ScriptUntil : public ScriptTest, public ::testing::WithParamInterface<UntilCase> {};

TEST_P(ScriptUntil, ThatNeverHoldsFailsWithTheLineAndStopsTheFile) {
    const UntilCase& c = GetParam();
    // The last line would add a second message if the file went on. That is the difference from a
    // failed `expect`, which lets the file continue. The exit code is still 1, as for any failed
    // expectation, and not the 2 of an error.
    const RunResult r = run(std::string("load Level\n") + c.line + "\nexpect 1 == 2\n");
    EXPECT_EQ(r.out, std::string("test.script:2: ") + c.report + "\n0 passed, 1 failed\n");
    EXPECT_EQ(r.code, 1);
}

// The bound is printed as it was understood, 30 s when none is written. In the last row the
// reference finds no Slider: a plain `expect` stops with an error at once there, while `until`
// keeps trying for its half second, as the object might still appear, and reports the error only
// when time runs out.
const UntilCase k_untils[] = {
    {"Comparison", "until @ScriptProbe.score == 5 within 1",
     "expected @ScriptProbe.score == 5 within 1 s, got 0"},
    {"TrueFalseValue", "until active /Canvas/\"Main Panel\"/Deep within 0.5",
     "expected active /Canvas/\"Main Panel\"/Deep within 0.5 s, got false"},
    {"DefaultBound", "until 1 == 2", "expected 1 == 2 within 30 s, got 1"},
    {"NothingToResolveYet", "until @Slider.value == 1 within 0.5",
     "expected @Slider.value == 1 within 0.5 s, got an error: no Slider in the loaded scenes (@Slider)"},
};

INSTANTIATE_TEST_SUITE_P(All, ScriptUntil, ::testing::ValuesIn(k_untils),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ScriptTest, UntilWaitsThirtySecondsByDefault) {
    // 30 s are 1800 frames of 1/60 s: one frame fewer allowed, and the limit comes first.
    ScriptOptions options;
    // Exactly enough for 30 s, so the wait ends by its own bound. With 1799 the frame limit is met
    // first and the message changes, which pins the default to 1800 frames.
    options.max_frames = 1800;
    EXPECT_EQ(run_files({{"test.script", "until 1 == 2\n"}}, options).out,
              "test.script:1: expected 1 == 2 within 30 s, got 1\n0 passed, 1 failed\n");
    options.max_frames = 1799;
    EXPECT_EQ(run_files({{"test.script", "until 1 == 2\n"}}, options).out,
              "test.script:1: the script has run 1799 frames, as many as a script may (--max-frames)\n"
              "0 passed, 1 failed\n");
}

// ---------------------------------------------------------------------------------------------------
// Bounded work: limits on nesting, on the memory values take and on the frames and simulated time a
// file may run, each reached with a message instead of a crash, a hang or all the memory there is.

struct BoundCase {
    const char* name;
    // A function and not a string, so that the long texts are built when their case runs and not
    // when the table is set up at program start.
    std::function<std::string()> script;
    const char* message;  // in the report; empty when the script passes
};

class ScriptBounds : public ScriptTest, public ::testing::WithParamInterface<BoundCase> {};

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST_P(ScriptBounds, AreReachedWithAMessage) {
    // A limit that fails to hold would show as a run that does not end; the alarm turns that into
    // a failure.
    const Deadline deadline(120);
    const BoundCase& c = GetParam();
    const RunResult r = run(c.script());
    // Rows with an empty message are those just inside a limit, or long without being deep, and
    // they have to pass.
    if (c.message[0] == '\0') {
        EXPECT_EQ(r.out, "1 passed, 0 failed\n");
        return;
    }
    // Only a part of the report is looked for, and no more than 500 characters are printed on
    // failure, because messages may quote very long expressions.
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out.substr(0, 500);
    EXPECT_EQ(r.code, 2);
}

const BoundCase k_bounds[] = {
    {"TwentyThousandParentheses",
     [] { return "expect " + std::string(20000, '(') + "1" + std::string(20000, ')') + " == 1\n"; },
     "test.script:1: expression nested more than 256 deep (parentheses, lists, indexes and function "
     "operands)"},
    {"FiftyThousandBrackets",
     [] { return "expect " + std::string(50000, '[') + "1" + std::string(50000, ']') + " == 1\n"; },
     "test.script:1: expression nested more than 256 deep"},
    {"FunctionOperands",
     [] { return "load Level\nexpect " + repeated("len ", 300) + "@ScriptProbe.numbers == 1\n"; },
     "test.script:2: expression nested more than 256 deep"},
    {"IndexesInIndexes",
     [] {
         // Every index holds another reference with an index of its own, 300 deep, so the nesting
         // comes from brackets after a name and not from list literals.
         return "load Level\nexpect " + repeated("@ScriptProbe.numbers[", 300) + "0" + std::string(300, ']') +
                " == 1\n";
     },
     "test.script:2: expression nested more than 256 deep"},
    {"ParenthesesAtTheLimit",
     [] { return "expect " + std::string(255, '(') + "1" + std::string(255, ')') + " == 1\n"; }, ""},
    {"FiftyThousandTerms", [] { return "expect 0" + repeated(" + 1", 50000) + " == 50000\n"; }, ""},
    {"FiftyThousandTermsJoiningStrings",
     [] { return "expect \"\"" + repeated(" + \"ab\"", 50000) + " == \"" + repeated("ab", 50000) + "\"\n"; },
     ""},
    {"ListsNestedByKeptValues", [] { return "let l [1]\n" + repeated("let l [$l]\n", 300); },
     "test.script:257: [$l] nests lists more than 256 deep"},
    {"AStringDoubledLineByLine", [] { return "let s \"0123456789\"\n" + repeated("let s $s + $s\n", 30); },
     "test.script:18: $s + $s makes a string longer than 1 MiB"},
    {"AListDoubledLineByLine", [] { return "let l [1, 2]\n" + repeated("let l [$l, $l]\n", 30); },
     "makes a value larger than 1 MiB"},
    {"KeptValuesTogether",
     [] {
         // Sixteen characters doubled 15 times are 524288, half of the 1 MiB one string may have,
         // so only the limit on all kept values together can stop this script.
         std::string script = "let s \"0123456789abcdef\"\n" + repeated("let s $s + $s\n", 15);
         // At half a MiB each, 16 MiB hold 32 such values with $s among them, so 40 copies are
         // sure to go over.
         for (int i = 0; i < 40; ++i) script += "let copy" + std::to_string(i) + " $s\n";
         return script;
     },
     "the values kept with let, -> and as would take more than 16 MiB together ($copy"},
    {"SecondsPastTheTimeLimit", [] { return std::string("seconds 1e12\n"); },
     "test.script:1: seconds 1e12 would run past the 3600 s of simulated time a script may run "
     "(--max-sim-seconds; 3600 s left)"},
    {"TinyFramesPastTheFrameLimit", [] { return std::string("dt 1e-30\nseconds 0.001\n"); },
     "test.script:2: seconds 0.001 at 1e-30 s a frame would run past the 1000000 frames a script may run "
     "(--max-frames; 1000000 left)"},
    {"FramesPastTheFrameLimit", [] { return std::string("frames 9223372036854775807\n"); },
     "test.script:1: frames 9223372036854775807 would run past the 1000000 frames a script may run "
     "(--max-frames; 1000000 left)"},
    {"LongFramesPastTheTimeLimit", [] { return std::string("dt 1e30\nframes 1\n"); },
     "test.script:2: frames 1 would run past the 3600 s of simulated time a script may run"},
};

INSTANTIATE_TEST_SUITE_P(All, ScriptBounds, ::testing::ValuesIn(k_bounds),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ScriptTest, TheFrameAndTimeLimitsAreOptionsAndCountEveryFrameOfAFile) {
    ScriptOptions options;
    // Small enough for a second command to cross it: 60 frames leave 40, and the next 60 are
    // refused as a whole instead of being run in part.
    options.max_frames = 100;
    const RunResult frames = run_files({{"test.script", "frames 60\nframes 60\n"}}, options);
    EXPECT_EQ(
        frames.out,
        "test.script:2: frames 60 would run past the 100 frames a script may run (--max-frames; 40 left)\n"
        "0 passed, 1 failed\n");
    // A wait cannot know beforehand how many frames it needs, so it uses up the remaining 40 and
    // stops at 100 with another message than `frames` gives.
    const RunResult waiting = run_files({{"test.script", "frames 60\nuntil 1 == 2\n"}}, options);
    EXPECT_EQ(waiting.out,
              "test.script:2: the script has run 100 frames, as many as a script may (--max-frames)\n"
              "0 passed, 1 failed\n");
    // Each file counts from nothing.
    const RunResult two = run_files({{"a.script", "frames 90\n"}, {"b.script", "frames 90\n"}}, options);
    // Together the files run 180 frames, which would fail if the count carried over from the first
    // to the second.
    EXPECT_EQ(two.out, "2 passed, 0 failed\n");
}

// ---------------------------------------------------------------------------------------------------
// Comparisons.

TEST_F(ScriptTest, ComparisonsUseRelativeToleranceForFloatsAndWorkComponentWiseOnVectors) {
    const RunResult r = run(R"(expect 1000000.0 == 1000004.0
expect 1.0 != 1.0001
expect 0 == 0.000001
expect [1, 2, 3] == [1, 2, 3.00001]
expect [1, 2, 3] != [1, 2, 3.1]
expect 2 < 3
expect 2.0 <= 2.000001
expect 2.0 < 2.000001
expect 3 > 2
expect 3 >= 3
expect "a" != "b"
expect none == none
# An infinity equals only itself, and is larger than any number.
expect 1e308 + 1e308 != 1e308
expect 1e308 + 1e308 > 1e308
expect 1e308 + 1e308 == 1e308 + 1e308
)");
    EXPECT_EQ(r.out, "test.script:8: expected 2.0 < 2.000001, got 2.0\n0 passed, 1 failed\n");
}

// ---------------------------------------------------------------------------------------------------
// Lines a script cannot run past: the message names the line and what was expected, and the file
// stops there (the failing expectation after it is never reached).

struct ErrorCase {
    const char* name;
    const char* line;
    // The complete message without its "test.script:2: " prefix. Unlike the rows for limits, it
    // must match to the last character.
    const char* message;
};

class ScriptErrors : public ScriptTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ScriptErrors, StopTheFileWithExitCodeTwo) {
    const ErrorCase& c = GetParam();
    // The `expect 1 == 2` at the end would add a report line if the error did not stop the file.
    const RunResult r = run(std::string("load Level\n") + c.line + "\nexpect 1 == 2\n");
    EXPECT_EQ(r.out, "test.script:2: " + in_folder(content.root(), c.message) + "\n0 passed, 1 failed\n");
    EXPECT_EQ(r.code, 2);
}

// A suggestion appears only where a known name is close: 'lod' gets one, 'Nothing' does not. Lists
// and counts in the messages, such as the fields of a record or "3 scenes", come from the test
// content and components and change with them. The number rows sit beyond fixed ranges: 3000000000
// is above the 32-bit maximum of 2147483647, 1e39 above the largest float of about 3.4e38, and
// 9223372036854775807 is the largest signed 64-bit integer, so adding 1 must be refused and not
// wrap round.
const ErrorCase k_errors[] = {
    // Unknown names.
    {"UnknownCommand", "lod Menu", "unknown command 'lod' (did you mean 'load'?)"},
    {"UnknownType", "expect @ScriptProbo.score == 1",
     "unknown type 'ScriptProbo' (did you mean 'ScriptProbe'?)"},
    {"UnknownComponentStep", "expect /Game:Nothing.x == 1", "unknown type 'Nothing'"},
    {"UnknownField", "expect @ScriptProbe.scroe == 1",
     "ScriptProbe has no field 'scroe' (did you mean 'score'?)"},
    {"UnknownRecordField", "expect @ScriptProbe.prizes[0].cost == 1", "ProbePrize has no field 'cost'"},
    {"UnknownStaticField", "expect static:ScriptProbe.create == 1",
     "ScriptProbe has no class-wide field 'create' (did you mean 'created'?)"},
    {"UnknownOperation", "call @ScriptProbe.Ad 1", "ScriptProbe has no operation 'Ad' (did you mean 'Add'?)"},
    {"OperationOnTheObject", "call /Game.Total",
     "/Game is a scene object: it has SetActive, not 'Total' (its ScriptProbe has it: call "
     "/Game:ScriptProbe.Total)"},
    {"WrongArgumentCount", "call @ScriptProbe.Add 1 2 3", "@ScriptProbe.Add takes 1 or 2 argument(s), got 3"},
    {"UnknownFunction", "expect tiemscale == 1",
     "expected a value to check, got 'tiemscale' (did you mean 'timescale'?)"},
    {"UnknownKey", "key down Spacebar",
     "unknown key 'Spacebar': expected A-Z, 0-9, Space, Enter, Escape, Tab, Backspace, LeftShift, "
     "RightShift, "
     "LeftControl, RightControl, Up, Down, Left or Right"},
    {"UnknownVariable", "expect $score == 1",
     "no value named $score (keep one first with let, `-> NAME` or `as NAME`)"},
    {"PatchOfAProperty", "patch ScriptProbe.health 3",
     "ScriptProbe.health is a property, not a designer field: patch sets designer fields (use set on the "
     "loaded object instead)"},
    {"FieldOfASceneObject", "expect /Game.score == 1",
     "/Game is a scene object: it has .name, .parent, /Child and :Type, not '.score' (its ScriptProbe has "
     "one: "
     "/Game:ScriptProbe.score)"},
    // References that do not resolve.
    {"NoSuchPath", "click /Canvas/Pley",
     "no object at /Canvas/Pley (/Canvas has no child 'Pley'; did you mean 'Play'?)"},
    {"NoSuchRoot", "click /Canvs/Play",
     "no object at /Canvs/Play (no root object named 'Canvs'; did you mean 'Canvas'?)"},
    {"NoSuchTag", "move tag:Boss 0 0 0", "no active object with tag 'Boss' (tag:Boss)"},
    {"TagOrdinalTooHigh", "move tag:Enemy#2 0 0 0",
     "tag:Enemy#2: only 2 active object(s) with tag 'Enemy' (counting from #0)"},
    {"NoSuchName", "click name:Nobody", "no object named 'Nobody' in the loaded scenes"},
    {"NoComponentOfType", "expect @Slider.value == 1", "no Slider in the loaded scenes (@Slider)"},
    {"NoComponentOnObject", "click /Canvas/Bar", "/Canvas/Bar has no Button"},
    {"NoSuchChild", "expect text /Canvas/Play/Caption == \"\"",
     "no object at /Canvas/Play/Caption (/Canvas/Play has no child 'Caption')"},
    {"ThroughAnEmptyReference", "expect @ScriptProbe.target.name == \"x\"",
     "@ScriptProbe.target is none (an empty reference, or its object is gone)"},
    {"IndexOutOfRange", "expect @ScriptProbe.numbers[3] == 1",
     "@ScriptProbe.numbers[3]: index 3 is out of range (@ScriptProbe.numbers has 3 items)"},
    {"MissingResource", "expect len resource:Nothing.prizes == 0",
     "resource 'Nothing' could not be loaded: Resource 'Nothing' not found (content/resources/Nothing.json)"},
    {"SceneNotInBuild", "load Levle",
     "scene 'Levle' is not in the build list (content/build.json) (did you mean 'Level'?)"},
    {"BuildIndexTooHigh", "load #5", "no scene at build index 5 (the build list has 3 scenes)"},
    {"MissingTemplate", "spawn Barrel 0 0 0",
     "template 'Barrel' could not be loaded: content/templates/Barrel.json: content file "
     "'templates/Barrel.json' does not exist"},
    {"NoSuchShaderGlobal", "expect shader-global _Nope == 1", "no global shader value '_Nope' has been set"},
    // Bad values.
    {"FieldTakesANumber", "set @ScriptProbe.speed \"fast\"",
     "@ScriptProbe.speed takes a number, got \"fast\""},
    {"EnumTakesAName", "set @ScriptProbe.mode \"Flying\"",
     "@ScriptProbe.mode takes one of Idle, Racing, got \"Flying\""},
    {"ReferenceTakesAnObject", "set @ScriptProbe.target 3",
     "@ScriptProbe.target takes a reference to SceneObject, got 3"},
    {"WholeRecord", "set @ScriptProbe.prizes[0] 1",
     "@ScriptProbe.prizes[0] is a record (ProbePrize): set its fields one by one (title, price)"},
    {"ReadOnlyValue", "set @ScriptProbe.object.name \"x\"",
     "@ScriptProbe.object.name cannot be set: name a field or property"},
    {"ListOutOfRange", "set @ScriptProbe.laps [1, 0]",
     "@ScriptProbe.laps takes a 32-bit integer from 1 to 9 each, got 0"},
    {"ItemOutOfRange", "set @ScriptProbe.laps[0] 10",
     "@ScriptProbe.laps[0] takes a 32-bit integer from 1 to 9, got 10"},
    {"RecordFieldOutOfRange", "set @ScriptProbe.prizes[0].price -1",
     "@ScriptProbe.prizes[0].price takes a 32-bit integer of at least 0, got -1"},
    {"PatchOutOfRange", "patch ScriptProbe.laps [0]",
     "ScriptProbe.laps takes a 32-bit integer from 1 to 9 each, got 0"},
    {"PatchValue", "patch ScriptProbe.numbers [1, \"two\"]",
     "ScriptProbe.numbers takes a list of a 32-bit integer, got [1, \"two\"]"},
    {"ArgumentType", "call @ScriptProbe.Add \"five\"",
     "@ScriptProbe.Add: argument 1: expected integer, got a string"},
    {"FramesNotANumber", "frames ten",
     "expected a whole number of frames, got 'ten' (text goes in double quotes: \"ten\")"},
    {"BareWordArgument", "call @ScriptProbe.Say hello",
     "expected an argument, got 'hello' (text goes in double quotes: \"hello\")"},
    {"FramesNotWhole", "frames 2.5", "expected a whole number of frames, got 2.5"},
    {"NegativeSeconds", "seconds -1", "expected 0 or more seconds, got -1.0"},
    {"ZeroDt", "dt 0", "expected a frame time above 0 seconds, got 0.0"},
    {"SaveIntTooLarge", "save-int Coins 3000000000",
     "expected a 32-bit whole number to save, got 3000000000"},
    {"SaveIntOfAString", "save-int Coins \"3\"", "expected a whole number to save, got \"3\""},
    {"SaveFloatTooLarge", "save-float Volume 1e39",
     "expected a number to save, got 1e+39 (too large for a float)"},
    {"PositionTooLarge", "move /Game 0 -1e39 0",
     "expected a number for y, got -1e+39 (too large for a float)"},
    {"WholeNumberOverflow", "expect 9223372036854775807 + 1 == 0",
     "9223372036854775807 + 1 is beyond the range of whole numbers"},
    {"OrderingOfStrings", "expect \"a\" < \"b\"",
     "< compares numbers, got a string (\"a\") and a string (\"b\")"},
    {"IncomparableKinds", "expect text /Canvas/Play == 5",
     "cannot compare a string (\"Play\") with an integer (5)"},
    {"VectorSizes", "expect position /Game == [0, 0]", "cannot compare a 3-vector with a 2-vector"},
    {"NotAList", "expect len @ScriptProbe.score == 1",
     "len takes a list, got an integer (@ScriptProbe.score)"},
    {"EnabledOfAnObject", "expect enabled /Game == true", "enabled takes a component (OBJ:Type), got /Game"},
    // Syntax.
    {"MissingComparison", "expect 1 2", "expected a comparison (== != < <= > >=), got '2'"},
    {"UnterminatedString", "call @ScriptProbe.Say \"hi", "unterminated string: expected a closing \""},
    {"BadEscape", "call @ScriptProbe.Say \"a\\tb\"",
     "unknown escape \\t in a string: expected \\\", \\\\ or \\n"},
    {"ExtraWords", "frames 1 2", "unexpected '2' after the command"},
    {"CallWithoutOperation", "call @ScriptProbe", "expected REF.Operation: name the operation after a '.'"},
    {"BadNumber", "frames 12x", "expected a number, got '12x'"},
    {"UnclosedList", "expect [1, 2 == 1", "expected ',' or ']' in the list"},
    {"UntilWithoutSeconds", "until 1 == 1 within", "expected a number of seconds after 'within'"},
    {"UntilOnANumber", "until @ScriptProbe.score",
     "until takes a comparison or a true/false value, got an integer (0)"},
    {"UntilWithinNegative", "until 1 == 1 within -1", "expected 0 or more seconds after 'within', got -1.0"},
};

INSTANTIATE_TEST_SUITE_P(All, ScriptErrors, ::testing::ValuesIn(k_errors),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace rw::test
