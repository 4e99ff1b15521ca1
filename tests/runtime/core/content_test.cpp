// Content files: errors name the file, the JSON pointer and what was expected, and nothing of a wrong
// file goes live; resources load once; assets made at run time go with their scene or object.

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "runtime/content/content.h"
#include "test_components.h"

namespace rw::test {
namespace {

using runtime::ContentError;

struct BadScene {
    const char* name;
    const char* objects;  // the scene's "objects" array
    const char* file;
    const char* pointer;
    const char* message;
};

class BadContent : public WorldTest, public ::testing::WithParamInterface<BadScene> {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        register_test_components();
        Recorder::events().clear();
    }
    ContentDir content;
};

TEST_P(BadContent, IsRejectedWithFilePointerAndExpectationAndNothingGoesLive) {
    const BadScene& c = GetParam();
    content.build({"Good", "Bad"});
    content.write("scenes/Good.json", R"({"kind":"scene","objects":[{"name":"Stay"}]})");
    content.write("scenes/Bad.json", std::string(R"({"kind":"scene","objects":)") + c.objects + "}");
    content.write("templates/Ok.json", R"({"kind":"template","root":{"name":"Ok"}})");
    content.write(
        "templates/Broken.json",
        R"({"kind":"template","root":{"name":"B","components":[{"$type":"Recorder","speed":"fast"}]}})");
    runtime::World& w = start(content.root());
    ASSERT_TRUE(w.load_scene_now("Good"));
    Recorder::events().clear();

    scenes::load("Bad");
    frames(1);

    const std::string expected =
        std::string("content/") + c.file + (c.pointer[0] ? std::string(": ") + c.pointer : "") + ": ";
    ASSERT_FALSE(capture->lines().empty());
    const std::string line = capture->last();
    EXPECT_EQ(line.substr(0, expected.size()), expected) << line;
    EXPECT_NE(line.find(c.message), std::string::npos) << line;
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
        BadScene{"BadJson", "[" GHOST "\n{\"name\": }]", "scenes/Bad.json", "", "not valid JSON at line 2"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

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
    try {
        start(content.root());
        FAIL() << "expected a content error";
    } catch (const ContentError& error) {
        EXPECT_EQ(error.file(), "build.json");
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
    EXPECT_EQ(resources::load("Click"), first);
    EXPECT_EQ(resources::load<AudioClip>("Click"), first);
    EXPECT_EQ(resources::load<Template>("Click"), nullptr) << "a resource of another kind reads as none";

    EXPECT_EQ(resources::load("Later"), nullptr);
    EXPECT_TRUE(capture->contains("Resource 'Later' not found (content/resources/Later.json)"));
    content.write("resources/Later.json", R"({"kind":"texture","width":4})");
    auto* later = resources::load<Texture>("Later");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->width, 4);
    EXPECT_EQ(later->name(), "Later");
}

TEST_F(Content, ListenersBindArgumentsAndWidgetsTakePropertyValues) {
    content.build({"Main"});
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[
      {"name":"Panel","active":false},
      {"name":"R","components":[{"$type":"Recorder"}]},
      {"name":"Open","components":[{"$type":"Button","on_click":[
          {"target":"/Panel","op":"SetActive","arg":true},
          {"target":"/R:Recorder","op":"Ping"}]}]},
      {"name":"Bar","components":[{"$type":"Image","fill":1.5},{"$type":"Slider","value":0.25}]}]})");
    runtime::World& w = start(content.root());
    ASSERT_TRUE(w.load_scene_now("Main"));
    Recorder::events().clear();
    find_object("Open")->get_component<Button>()->click();
    EXPECT_TRUE(w.find_path("/Panel")->active_self());
    EXPECT_EQ(Recorder::events(), std::vector<std::string>{"r.ping"});
    SceneObject* bar = find_object("Bar");
    EXPECT_EQ(bar->get_component<Image>()->fill_amount(), 1.0f) << "the fill is clamped by its setter";
    EXPECT_EQ(bar->get_component<Slider>()->value(), 0.25f);
}

TEST_F(Content, TemplateInstancesOverrideTheirRootComponentsWithReferencesIntoTheScene) {
    content.build({"Main"});
    content.write(
        "templates/Car.json",
        R"({"kind":"template","root":{"name":"Car","components":[{"$type":"Recorder","label":"car","speed":3}],
      "children":[{"name":"Wheel"}]}})");
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[
      {"name":"Target"},
      {"template":"asset:templates/Car.json","name":"Mine","components":[{"$type":"Recorder","target":"/Target","partner":"/Mine:Recorder"}]},
      {"template":"asset:templates/Car.json","components":[{"$type":"Recorder","target":"/Car/Wheel"}]}]})");
    runtime::World& w = start(content.root());
    ASSERT_TRUE(w.load_scene_now("Main"));
    auto* mine = w.find_path("/Mine")->get_component<Recorder>();
    EXPECT_EQ(mine->target.get(), w.find_path("/Target"));
    EXPECT_EQ(mine->partner.get(), mine);
    EXPECT_EQ(mine->speed, 3.0f) << "fields not overridden keep the template's values";
    EXPECT_EQ(w.find_path("/Car")->get_component<Recorder>()->target.get(), w.find_path("/Car/Wheel"));

    content.write("scenes/Main.json", R"({"kind":"scene","objects":[
      {"template":"asset:templates/Car.json","components":[{"$type":"Spawner"}]}]})");
    scenes::load("Main");
    frames(1);
    EXPECT_TRUE(
        capture->contains("content/scenes/Main.json: /objects/0/components/0/$type: the template's root has "
                          "no Spawner to override"));
}

TEST_F(Content, AssetsMadeAtRunTimeGoWithTheSceneOrTheRendererThatMadeThem) {
    content.build({"Main"});
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[]})");
    content.write("materials/Paint.json", R"({"kind":"material","shader":"lit"})");
    runtime::World& w = start(content.root());
    const Ref<Mesh> before_any_scene = &Mesh::create("Early");
    ASSERT_TRUE(w.load_scene_now("Main"));
    auto& paint = dynamic_cast<Material&>(w.content().load_asset("materials/Paint.json"));
    auto renderer = [&paint](const char* name) -> MeshRenderer& {
        auto& r = create_object(name).add_component<MeshRenderer>();
        r.set_shared_material(&paint);
        return r;
    };
    MeshRenderer& kept = renderer("Kept");
    keep_across_loads(kept.object());
    MeshRenderer& gone = renderer("Gone");
    const Ref<Material> kept_copy = kept.material();
    const Ref<Material> gone_copy = gone.material();
    const Ref<Mesh> scene_mesh = &Mesh::create("Grid");
    const Ref<Material> scene_copy = paint.instantiate();

    destroy_now(gone.object());
    EXPECT_TRUE(gone_copy) << "released at the next load, not at once";
    ASSERT_TRUE(w.load_scene_now("Main"));
    EXPECT_FALSE(scene_mesh);
    EXPECT_FALSE(scene_copy);
    EXPECT_FALSE(gone_copy);
    EXPECT_TRUE(kept_copy) << "the renderer's object was kept";
    EXPECT_EQ(kept.material(), kept_copy.get());
    EXPECT_TRUE(before_any_scene);
    EXPECT_EQ(w.content().runtime_asset_count(), 2u);
}

}  // namespace
}  // namespace rw::test
