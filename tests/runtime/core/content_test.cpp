// Content files: errors name the file, the JSON pointer and what was expected, and nothing of a wrong
// file goes live; resources load once; assets made at run time go with their scene or object.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "fixture.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "runtime/content/content.h"
#include "test_components.h"
#include "tests/support/content_path.h"

namespace rw::test {
namespace {

using runtime::ContentError;

// One faulty scene and the log line it must cause. The file is relative to the content root and
// names where the fault lies, which for a broken template is not the scene itself. The message is
// a part of the line, not the whole of it.
struct BadScene {
    const char* name;
    const char* objects;  // the scene's "objects" array
    const char* file;
    const char* pointer;
    const char* message;
    const char* scene = nullptr;  // the whole scene file instead, where its top level is wrong
};

class BadContent : public WorldTest, public ::testing::WithParamInterface<BadScene> {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        register_test_components();
        // The recorded events are shared by all tests in the process, so what an earlier test left
        // behind is dropped.
        Recorder::events().clear();
    }
    ContentDir content;
};

TEST_P(BadContent, IsRejectedWithFilePointerAndExpectationAndNothingGoesLive) {
    const BadScene& c = GetParam();
    content.build({"Good", "Bad"});
    content.write("scenes/Good.json", R"({"kind":"scene","objects":[{"name":"Stay"}]})");
    // Most cases give just the list of objects and have it wrapped into a valid scene; a case that
    // needs a wrong top level gives the whole text through its scene member.
    content.write("scenes/Bad.json", c.scene != nullptr
                                         ? std::string(c.scene)
                                         : std::string(R"({"kind":"scene","objects":)") + c.objects + "}");
    // What a template path may name instead of a file.
    std::filesystem::create_directories(content.root() / "templates/Folder.json");
    // Opening a FIFO to read waits until somebody writes to it, so a loader that did not look at
    // the kind of file first would hang here instead of failing.
    ASSERT_EQ(::mkfifo((content.root() / "templates/Pipe.json").c_str(), 0600), 0);
    content.write("templates/Ok.json", R"({"kind":"template","root":{"name":"Ok"}})");
    // Well-formed JSON with a wrong value inside, so the fault shows when the template's fields
    // are read and has to be reported against this file rather than the scene that refers to it.
    content.write(
        "templates/Broken.json",
        R"({"kind":"template","root":{"name":"B","components":[{"$type":"Recorder","speed":"fast"}]}})");
    runtime::World& w = start(content.root());
    // A good scene has to be live first; the checks at the end then show that the failed load left
    // it alone.
    ASSERT_TRUE(w.load_scene_now("Good"));
    Recorder::events().clear();

    // The request is carried out during the next frame, so the log line and the active scene are
    // looked at after frames(1).
    scenes::load("Bad");
    frames(1);

    // The line has to start with the full path, then the pointer if there is one, then the text.
    // For an unknown object key that is the content root followed by scenes/Bad.json:
    // /objects/1/colour: and a space.
    const std::string expected =
        (content.root() / c.file).string() + (c.pointer[0] ? std::string(": ") + c.pointer : "") + ": ";
    // An assertion, because last() is of use only if something was logged.
    ASSERT_FALSE(capture->lines().empty());
    const std::string line = capture->last();
    // A line shorter than the expected prefix gives a shorter substring, so the comparison fails
    // and prints the line instead of throwing.
    EXPECT_EQ(line.substr(0, expected.size()), expected) << line;
    EXPECT_NE(line.find(c.message), std::string::npos) << line;
    // Three signs that nothing was swapped: the old scene is still active, its object is still
    // found, and the healthy object at the head of the bad scene was not left behind.
    EXPECT_EQ(scenes::active_name(), "Good");
    EXPECT_NE(find_object("Stay"), nullptr);
    EXPECT_EQ(find_object("Ghost"), nullptr);
    EXPECT_TRUE(Recorder::events().empty()) << "a component of the rejected scene ran a hook";
}

// Every case puts a healthy object with a recorder first, so a partial load would show.
#define GHOST R"({"name":"Ghost","components":[{"$type":"Recorder","label":"ghost"}]},)"
INSTANTIATE_TEST_SUITE_P(
    Table, BadContent,
    ::testing::Values(
        BadScene{"UnknownComponent", "[" GHOST R"({"name":"X","components":[{"$type":"Nope"}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/$type", "unknown component type \"Nope\""},
        BadScene{"UnknownField", "[" GHOST R"({"name":"X","components":[{"$type":"Recorder","spede":2}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/spede",
                 "unknown field \"spede\" of Recorder (fields: label, speed"},
        BadScene{
            "WrongType", "[" GHOST R"({"name":"X","components":[{"$type":"Recorder","numbers":[1,"two"]}]}])",
            "scenes/Bad.json", "/objects/1/components/0/numbers/1", "expected a 32-bit integer, got \"two\""},
        BadScene{"FloatOutOfRange",
                 "[" GHOST R"({"name":"X","components":[{"$type":"Recorder","speed":1e300}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/speed", "within the range of a 32-bit float"},
        BadScene{"IntegerOutOfRange",
                 "[" GHOST R"({"name":"X","components":[{"$type":"Recorder","numbers":[4294967296]}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/numbers/0", "out of range"},
        BadScene{"MissingObject",
                 "[" GHOST R"({"name":"X","components":[{"$type":"Recorder","target":"/Nowhere"}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/target", "no object at \"/Nowhere\""},
        BadScene{
            "WrongComponentKind",
            "[" GHOST
            R"({"name":"X","components":[{"$type":"Spawner"},{"$type":"Recorder","partner":"/X:Spawner"}]}])",
            "scenes/Bad.json", "/objects/1/components/1/partner",
            "expected a reference to Recorder, got a Spawner"},
        BadScene{"PathLeavesContent",
                 "[" GHOST
                 R"({"name":"X","components":[{"$type":"Recorder","prefab":"asset:../secret.json"}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/prefab", "must not contain '.' or '..'"},
        BadScene{"AbsolutePath",
                 "[" GHOST
                 R"({"name":"X","components":[{"$type":"Recorder","prefab":"asset:/etc/passwd"}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/prefab", "must be relative"},
        BadScene{"AssetOfTheWrongKind",
                 "[" GHOST
                 R"({"name":"X","components":[{"$type":"Recorder","target":"asset:templates/Ok.json"}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/target", "another kind of asset"},
        BadScene{
            "BrokenTemplate",
            "[" GHOST
            R"({"name":"X","components":[{"$type":"Recorder","prefab":"asset:templates/Broken.json"}]}])",
            "templates/Broken.json", "/root/components/0/speed", "expected a number, got \"fast\""},
        BadScene{"MissingFile", "[" GHOST R"({"template":"asset:templates/Gone.json"}])", "scenes/Bad.json",
                 "/objects/1/template", "content file 'templates/Gone.json' does not exist"},
        BadScene{"UnknownObjectKey", "[" GHOST R"({"name":"X","colour":"red"}])", "scenes/Bad.json",
                 "/objects/1/colour", "unknown key for an object"},
        BadScene{
            "BadListener",
            "[" GHOST
            R"({"name":"X","components":[{"$type":"Button","on_click":[{"target":"/Ghost:Recorder","op":"Pong"}]}]}])",
            "scenes/Bad.json", "/objects/1/components/0/on_click/0/op", "Recorder has no operation \"Pong\""},
        BadScene{"BadJson", "[" GHOST "\n{\"name\": }]", "scenes/Bad.json", "/objects/1/name",
                 "not valid JSON at line 2, column 10"},
        BadScene{"NumberBeyondADouble",
                 "[" GHOST R"({"name":"X","components":[{"$type":"Recorder","speed":1e400}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/speed",
                 "expected a number within the range of a double, got 1e400"},
        BadScene{"KindIsANumber", "", "scenes/Bad.json", "/kind", R"(expected "kind": "scene")",
                 R"({"kind": 5, "objects": []})"},
        BadScene{"TemplateIsAFolder", "[" GHOST R"({"template":"asset:templates/Folder.json"}])",
                 "scenes/Bad.json", "/objects/1/template",
                 "content file 'templates/Folder.json' is a folder, not a file"},
        BadScene{"TemplateIsAFifo", "[" GHOST R"({"template":"asset:templates/Pipe.json"}])",
                 "scenes/Bad.json", "/objects/1/template",
                 "content file 'templates/Pipe.json' is a FIFO (a named pipe), not a regular file"},
        BadScene{"ListItemBelowItsRange",
                 "[" GHOST R"({"name":"X","components":[{"$type":"Recorder","laps":[3, 0]}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/laps/1",
                 "expected a 32-bit integer of at least 1, got 0"},
        BadScene{"NumberAboveItsRange",
                 "[" GHOST R"({"name":"X","components":[{"$type":"Recorder","grip":1.5}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/grip", "expected a number from 0 to 1, got 1.5"},
        // A NUL in the file's text neither cuts the message short nor goes out raw.
        BadScene{"NulInAName", "[" GHOST R"({"name":"X","components":[{"$type":"Re\u0000corder"}]}])",
                 "scenes/Bad.json", "/objects/1/components/0/$type",
                 "unknown component type \"Re\\x00corder\" (did you mean 'Recorder'?)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Nesting: a tree or a value nested past its limit is refused with a message, never by running out of
// stack (the file reader, the tree's copy and its destruction all recurse).

/// `depth` objects, each the only child of the one before.
std::string nested_objects(int depth, const std::string& innermost = R"({"name":"Leaf"})") {
    // The innermost object counts towards the depth, so depth - 1 wrappers go around it: a depth
    // of 3 gives N, N, Leaf. The text is built with loops, so the helper itself cannot run out of
    // stack at 100,000 levels.
    std::string text;
    for (int i = 1; i < depth; ++i) text += R"({"name":"N","children":[)";
    text += innermost;
    for (int i = 1; i < depth; ++i) text += "]}";
    return text;
}

// The objects come from a function so that the text is built when the case runs, not when the
// table is set up. The deepest case is about 2.6 million characters long.
struct DeepScene {
    const char* name;
    std::function<std::string()> objects;  // the scene's "objects" array
    const char* message;                   // empty: the scene loads
};

class DeepContent : public WorldTest, public ::testing::WithParamInterface<DeepScene> {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The case with nested arrays puts them in a field of Recorder, so the test components are
        // registered before any content is read.
        register_test_components();
    }
    ContentDir content;
};

TEST_P(DeepContent, IsRefusedWithItsLimitOrLoadsWithinIt) {
    const DeepScene& c = GetParam();
    content.build({"Good", "Deep"});
    content.write("scenes/Good.json", R"({"kind":"scene","objects":[{"name":"Stay"}]})");
    content.write("scenes/Deep.json", R"({"kind":"scene","objects":)" + c.objects() + "}");
    // At 600 deep this template is within the limit by itself. It goes over only when placed deep
    // in a scene: at depth 500 its last object would sit at 500 + 600 - 1 = 1099.
    content.write("templates/Tall.json", R"({"kind":"template","root":)" + nested_objects(600) + "}");
    runtime::World& w = start(content.root());
    ASSERT_TRUE(w.load_scene_now("Good"));
    scenes::load("Deep");
    frames(1);
    // An empty message marks the case that must load. The last log line, if there is one, is
    // printed on failure to show why it did not.
    if (c.message[0] == '\0') {
        EXPECT_EQ(scenes::active_name(), "Deep") << (capture->lines().empty() ? "" : capture->last());
        return;
    }
    ASSERT_FALSE(capture->lines().empty());
    const std::string line = capture->last();
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the line. The comparison stops at the first object because the rest of a deep
    // pointer is not shown in full.
    EXPECT_EQ(line.rfind(in_folder(content.root(), "content/scenes/Deep.json: /objects/0"), 0), 0u)
        << line.substr(0, 300);
    EXPECT_NE(line.find(c.message), std::string::npos) << line.substr(0, 300);
    // Written out, a pointer through a thousand levels of /children/0 would take about 11,000
    // characters.
    EXPECT_LT(line.size(), 400u) << "a deep pointer is shown cut short";
    EXPECT_EQ(scenes::active_name(), "Good");
}

// The limit is inclusive: 1000 objects load and 1001 do not. Two limits are at work. Each nested
// object adds two levels to the JSON, itself and its children array, so 1001 objects make about
// 2000 levels, pass the reader's limit of 4096 and meet the object limit. A hundred thousand
// objects meet the reader's limit first.
INSTANTIATE_TEST_SUITE_P(
    Table, DeepContent,
    ::testing::Values(
        DeepScene{"AThousandObjectsLoad", [] { return "[" + nested_objects(1000) + "]"; }, ""},
        DeepScene{"ObjectsPastTheLimit", [] { return "[" + nested_objects(1001) + "]"; },
                  "objects nested more than 1000 deep"},
        DeepScene{"AHundredThousandObjects", [] { return "[" + nested_objects(100000) + "]"; },
                  "arrays and objects nested more than 4096 deep"},
        DeepScene{
            "ATemplateInstanceCountsItsOwnTree",
            [] { return "[" + nested_objects(500, R"({"template":"asset:templates/Tall.json"})") + "]"; },
            "objects nested more than 1000 deep (the template's tree, 600 deep, placed at depth 500)"},
        DeepScene{"AHundredThousandArraysInAField",
                  [] {
                      // Every bracket is closed, so this is valid JSON and its depth is what the
                      // reader has to refuse.
                      return R"([{"name":"X","components":[{"$type":"Recorder","numbers":)" +
                             std::string(100000, '[') + std::string(100000, ']') + "}]}]";
                  },
                  "arrays and objects nested more than 4096 deep"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Eight templates of a few hundred bytes, each holding eight copies of the next, would make 8^7 objects:
// the file that crosses the object limit is refused, naming the chain of files that led to it, long
// before memory runs out.
class TemplateChain : public WorldTest {
protected:
    // The templates here hold plain objects without components; the registration keeps the setup
    // the same as in the other fixtures.
    void SetUp() override {
        WorldTest::SetUp();
        register_test_components();
    }
    ContentDir content;
};

TEST_F(TemplateChain, ThatMultipliesObjectsIsRefusedAtTheObjectLimit) {
    content.build({"Good", "Chain"});
    content.write("scenes/Good.json", R"({"kind":"scene","objects":[{"name":"Stay"}]})");
    content.write("scenes/Chain.json",
                  R"({"kind":"scene","objects":[{"template":"asset:templates/T0.json"}]})");
    // Writes T0 to T7, each naming the next level. The files are small; the objects multiply only
    // when the templates are expanded.
    for (int level = 0; level < 8; ++level) {
        std::string children;
        // The test on level leaves T7 without children, which ends the chain. Counting up from
        // there, each level is 1 + 8 times the one below: 1, 9, 73, 585, 4681 for T3, 37,449 for
        // T2 and 299,593 for T1.
        for (int copy = 0; level < 7 && copy < 8; ++copy)
            children += std::string(copy == 0 ? "" : ",") + R"({"template":"asset:templates/T)" +
                        std::to_string(level + 1) + R"(.json"})";
        content.write("templates/T" + std::to_string(level) + ".json",
                      R"({"kind":"template","root":{"name":"T","children":[)" + children + "]}}");
    }
    runtime::World& w = start(content.root());
    ASSERT_TRUE(w.load_scene_now("Good"));
    scenes::load("Chain");
    frames(1);
    // Objects are counted for each file. T1's own root and its first copy of T2 make 1 + 37,449 =
    // 37,450; a second copy would bring that to 74,899. Children are numbered from 0, so the
    // message points at /root/children/1, and it names T1 as the file at fault, not the scene.
    ASSERT_FALSE(capture->lines().empty());
    // T2 holds 37,449 objects; the second of T1's copies of it would pass 50,000.
    EXPECT_NE(capture->last().find(in_folder(
                  content.root(),
                  "content/templates/T1.json: /root/children/1/template: more than 50000 objects in one "
                  "file: asset:templates/T2.json brings 37449 to the 37450 already here (through "
                  "templates/T0.json -> templates/T1.json)")),
              std::string::npos)
        << capture->last();
    EXPECT_EQ(scenes::active_name(), "Good");
}

// For tests that write their own files and start the world themselves, since what is on disk
// before and after the start differs from one to the next.
class Content : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        register_test_components();
    }
    ContentDir content;
};

TEST_F(Content, ABrokenBuildListStopsTheWorldFromStarting) {
    content.write("build.json",
                  R"({"scenes":[{"name":"A","file":"scenes/A.json"},{"name":"A","file":"scenes/B.json"}]})");
    // A bad build list is thrown out of start() as a ContentError, unlike a bad scene or resource,
    // which is logged while the world runs on.
    try {
        start(content.root());
        FAIL() << "expected a content error";
    } catch (const ContentError& error) {
        EXPECT_EQ(error.file(), "build.json");
        // The pointer names the second entry, the one that repeats a name already taken. Neither
        // scene file exists, yet the error is about the name.
        EXPECT_EQ(error.pointer(), "/scenes/1/name");
        EXPECT_EQ(error.message(), "scene name listed twice");
    }
}

TEST_F(Content, ResourcesLoadOnceAndAMissingOneIsTriedAgain) {
    content.build({"Main"});
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[]})");
    content.write("resources/Click.json", R"({"kind":"audio_clip","length":0.1})");
    start(content.root());
    Object* first = resources::load("Click");
    ASSERT_NE(first, nullptr);
    // The same address shows that the second call returned the object already loaded and did not
    // read the file again.
    EXPECT_EQ(resources::load("Click"), first);
    EXPECT_EQ(resources::load<AudioClip>("Click"), first);
    EXPECT_EQ(resources::load<Template>("Click"), nullptr) << "a resource of another kind reads as none";

    // The failure must not be remembered: once the file is written below, the same name has to
    // load.
    EXPECT_EQ(resources::load("Later"), nullptr);
    EXPECT_TRUE(capture->contains(
        in_folder(content.root(), "Resource 'Later' not found (content/resources/Later.json)")));
    content.write("resources/Later.json", R"({"kind":"texture","width":4})");
    auto* later = resources::load<Texture>("Later");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->width, 4);
    // The file gives no name, so the resource takes it from its path, without the extension.
    EXPECT_EQ(later->name(), "Later");
}

TEST_F(Content, AResourceThatCannotBeReadLogsALineNamingItsFile) {
    content.build({"Main"});
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[]})");
    content.write("resources/Huge.json", R"({"kind":"texture","width":1e400})");
    // A folder with a resource's file name exists but cannot be read as one, so it must be told
    // apart from a missing resource.
    std::filesystem::create_directories(content.root() / "resources/Folder.json");
    start(content.root());
    // A resource that cannot be read comes back as null, the same as a missing one; the reason is
    // found in the log alone.
    EXPECT_EQ(resources::load("Huge"), nullptr);
    EXPECT_TRUE(capture->contains(
        in_folder(content.root(),
                  "content/resources/Huge.json: /width: expected a number within the range of a "
                  "double, got 1e400")))
        << capture->last();
    EXPECT_EQ(resources::load("Folder"), nullptr);
    EXPECT_TRUE(capture->contains(
        in_folder(content.root(),
                  "content/resources/Folder.json: content file 'resources/Folder.json' is a "
                  "folder, not a file")))
        << capture->last();
}

TEST_F(Content, FilesReferringToOneAnotherPastTheLimitAreRefused) {
    // Each template's recorder refers to the next template: every file is read inside the reading of the
    // one before it.
    constexpr int k_files = 10000;  // enough to overflow the stack when nothing bounds it
    // Each file is valid by itself and the last one refers to nothing, so the chain has an end and
    // no cycle. The one thing wrong is its length.
    for (int i = 0; i < k_files; ++i)
        content.write(
            "templates/T" + std::to_string(i) + ".json",
            R"({"kind":"template","root":{"name":"T","components":[{"$type":"Recorder","prefab":)" +
                (i + 1 < k_files ? "\"asset:templates/T" + std::to_string(i + 1) + ".json\"" : "null") +
                "}]}}");
    content.build({"Main"});
    content.write(
        "scenes/Main.json",
        R"({"kind":"scene","objects":[{"name":"X","components":[{"$type":"Recorder","prefab":"asset:templates/T0.json"}]}]})");
    runtime::World& w = start(content.root());
    // T0 counts as the first, so T63 is the sixty-fourth file being read and its reference to T64
    // is the one refused. The error therefore names T63, long before the end of the chain, and
    // shows the path to it shortened in the middle.
    EXPECT_FALSE(w.load_scene_now("Main"));
    EXPECT_TRUE(capture->contains(
        in_folder(content.root(),
                  "content/templates/T63.json: /root/components/0/prefab: content files refer to "
                  "one another more than 64 deep (templates/T0.json -> ... -> templates/T63.json -> "
                  "templates/T64.json)")))
        << capture->last();
}

TEST(Reflect, ARangeFollowsTheNumberFieldItLimits) {
    struct Lap {
        std::int32_t count = 0;
        std::string title;
        void Reset() {}
    };
    // Reflect writes what it is told into this ClassInfo, so the test can read the limits back
    // from it.
    ClassInfo info;
    info.name = "Lap";
    Reflect<Lap> r(info);
    // The limits belong to the field named just before them in the chain, here the first one in
    // the list.
    r.field("count", &Lap::count).min(1).max(9);
    EXPECT_EQ(info.fields[0].minimum, 1.0);
    EXPECT_EQ(info.fields[0].maximum, 9.0);
    // A number field is already registered at this point. The range must still be refused, because
    // it would apply to the string just added and not to the earlier count.
    EXPECT_THROW(r.field("title", &Lap::title).min(0), std::logic_error);
    // An operation is no field, so a range after it must not slip through to the last number field
    // either.
    EXPECT_THROW(r.op("Reset", &Lap::Reset).min(0), std::logic_error);
}

TEST_F(Content, ListenersBindArgumentsAndWidgetsTakePropertyValues) {
    content.build({"Main"});
    // Panel starts inactive, so that the listener's effect can be seen. Its listener passes an
    // argument and the other passes none, which covers both forms. The fill of 1.5 lies outside
    // its range on purpose.
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[
      {"name":"Panel","active":false},
      {"name":"R","components":[{"$type":"Recorder"}]},
      {"name":"Open","components":[{"$type":"Button","on_click":[
          {"target":"/Panel","op":"SetActive","arg":true},
          {"target":"/R:Recorder","op":"Ping"}]}]},
      {"name":"Bar","components":[{"$type":"Image","fill":1.5},{"$type":"Slider","value":0.25}]}]})");
    runtime::World& w = start(content.root());
    ASSERT_TRUE(w.load_scene_now("Main"));
    // Drops what loading the scene recorded, so that the list below holds the click's effects
    // alone.
    Recorder::events().clear();
    find_object("Open")->get_component<Button>()->click();
    EXPECT_TRUE(w.find_path("/Panel")->active_self());
    // Comparing the whole list also shows that the listener ran once and that nothing else was
    // recorded.
    EXPECT_EQ(Recorder::events(), std::vector<std::string>{"r.ping"});
    SceneObject* bar = find_object("Bar");
    EXPECT_EQ(bar->get_component<Image>()->fill_amount(), 1.0f) << "the fill is clamped by its setter";
    // A value within the range arrives unchanged, while the fill above came down from 1.5 to 1.
    EXPECT_EQ(bar->get_component<Slider>()->value(), 0.25f);
}

TEST_F(Content, TemplateInstancesOverrideTheirRootComponentsWithReferencesIntoTheScene) {
    content.build({"Main"});
    content.write(
        "templates/Car.json",
        R"({"kind":"template","root":{"name":"Car","components":[{"$type":"Recorder","label":"car","speed":3}],
      "children":[{"name":"Wheel"}]}})");
    // The first instance overrides target and partner under a new name; the second keeps the
    // template's name, Car, and refers to a child of its own tree. Both can resolve only once the
    // instances are part of the scene.
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[
      {"name":"Target"},
      {"template":"asset:templates/Car.json","name":"Mine","components":[{"$type":"Recorder","target":"/Target","partner":"/Mine:Recorder"}]},
      {"template":"asset:templates/Car.json","components":[{"$type":"Recorder","target":"/Car/Wheel"}]}]})");
    runtime::World& w = start(content.root());
    ASSERT_TRUE(w.load_scene_now("Main"));
    auto* mine = w.find_path("/Mine")->get_component<Recorder>();
    // The path is looked up in the scene, outside the template, although the Recorder that holds
    // the reference comes from the template.
    EXPECT_EQ(mine->target.get(), w.find_path("/Target"));
    // The override names its own instance's component, so the reference must lead to the copy in
    // the scene and not to the template's Recorder.
    EXPECT_EQ(mine->partner.get(), mine);
    EXPECT_EQ(mine->speed, 3.0f) << "fields not overridden keep the template's values";
    // With no name given the instance is found as /Car, and its Wheel is the copy made for this
    // instance.
    EXPECT_EQ(w.find_path("/Car")->get_component<Recorder>()->target.get(), w.find_path("/Car/Wheel"));

    // The same scene file is written anew and loaded again. Components listed on an instance
    // change those the template's root already has; they do not add any, so a Spawner is an error
    // here.
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[
      {"template":"asset:templates/Car.json","components":[{"$type":"Spawner"}]}]})");
    scenes::load("Main");
    frames(1);
    EXPECT_TRUE(capture->contains(in_folder(content.root(),
                                            "content/scenes/Main.json: /objects/0/components/0/$type: "
                                            "the template's root has no Spawner to override")));
}

TEST_F(Content, AssetsMadeAtRunTimeGoWithTheSceneOrTheRendererThatMadeThem) {
    content.build({"Main"});
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[]})");
    content.write("materials/Paint.json", R"({"kind":"material","shader":"lit"})");
    runtime::World& w = start(content.root());
    // Made while no scene is loaded, so it belongs to none and must outlive the loads below. A Ref
    // turns false once its asset is released, which is what the checks rely on.
    const Ref<Mesh> before_any_scene = &Mesh::create("Early");
    ASSERT_TRUE(w.load_scene_now("Main"));
    auto& paint = dynamic_cast<Material&>(w.content().load_asset("materials/Paint.json"));
    // Both renderers start from the same shared material, so a copy made by one of them can be
    // told from Paint itself and from the other's copy.
    auto renderer = [&paint](const char* name) -> MeshRenderer& {
        auto& r = create_object(name).add_component<MeshRenderer>();
        r.set_shared_material(&paint);
        return r;
    };
    MeshRenderer& kept = renderer("Kept");
    // Marks the object to survive the next load; the material copy its renderer makes below has to
    // survive with it.
    keep_across_loads(kept.object());
    MeshRenderer& gone = renderer("Gone");
    // Asking for material() gives the renderer a copy of its own in place of the shared one. That
    // copy lives as long as the renderer, not as long as the scene.
    const Ref<Material> kept_copy = kept.material();
    const Ref<Material> gone_copy = gone.material();
    // The mesh and the material copy on the next line are made while Main is loaded and belong to
    // no renderer, so they go with that scene.
    const Ref<Mesh> scene_mesh = &Mesh::create("Grid");
    const Ref<Material> scene_copy = paint.instantiate();

    destroy_now(gone.object());
    EXPECT_TRUE(gone_copy) << "released at the next load, not at once";
    // Loads the same scene again. It is this load that releases what belonged to the old scene and
    // to renderers that are gone.
    ASSERT_TRUE(w.load_scene_now("Main"));
    EXPECT_FALSE(scene_mesh);
    EXPECT_FALSE(scene_copy);
    EXPECT_FALSE(gone_copy);
    EXPECT_TRUE(kept_copy) << "the renderer's object was kept";
    // The renderer still hands out the copy it made before the load, rather than making another.
    EXPECT_EQ(kept.material(), kept_copy.get());
    EXPECT_TRUE(before_any_scene);
    // The two left are the Early mesh and the kept renderer's copy. Paint was loaded from a file
    // and does not count as made at run time.
    EXPECT_EQ(w.content().runtime_asset_count(), 2u);
}

}  // namespace
}  // namespace rw::test
