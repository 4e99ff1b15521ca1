// Objects and components: lifecycle order, handles, templates, destruction, lookups.

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/engine.h"
#include "runtime/content/content.h"
#include "test_components.h"
#include "tests/support/tag.h"

namespace rw::test {
namespace {

using runtime::World;

// Drives a headless world through scene loads, spawns, activation changes, destruction and
// lookups, and judges many of the results by the event list that Recorder's hooks append to. The
// usual path is to write content, start a world on its folder, act, run frames, then compare what
// take() returns. That list and the log_updates flag are static and outlive a test, so set-up
// resets both. Requests such as destroy() and scenes::load() take effect at the end of a frame,
// which is why frames(1) stands between an action and its check.
class Lifecycle : public WorldTest {
protected:
    void SetUp() override {
        // This override hides the base set-up, so without the explicit call the engine types would
        // not be registered for the test.
        WorldTest::SetUp();
        register_test_components();
        Recorder::events().clear();
        Recorder::log_updates = false;
    }

    // Scene "Main": A (recorders a1, a2) with child B (recorder b1); a template "Car" with a child
    // "Wheel" whose recorder points at its own root and at the scene's A.
    void write_content() {
        // The order gives the build indices: Main is 0 and Other is 1, which the tests that load
        // or check by index rely on.
        content.build({"Main", "Other"});
        // Keep is a second root beside A, so one test can carry it across a load while A is
        // discarded.
        content.write("scenes/Main.json", R"({"kind":"scene","objects":[
          {"name":"A","components":[{"$type":"Recorder","label":"a1"},{"$type":"Recorder","label":"a2"}],
           "children":[{"name":"B","components":[{"$type":"Recorder","label":"b1"}]}]},
          {"name":"Keep","components":[{"$type":"Recorder","label":"k"}]}
        ]})");
        content.write("scenes/Other.json", R"({"kind":"scene","objects":[{"name":"C"}]})");
        // Car and Wheel point at each other by path, which lets a spawn test check remapping in
        // both directions. Wheel is inactive, so its creation hook must not run on a spawn.
        content.write("templates/Car.json", R"({"kind":"template","root":
          {"name":"Car","tag":"Player","position":[1,2,3],
           "components":[{"$type":"Recorder","label":"car","speed":42.5,"numbers":[1,2,3],"partner":"/Car/Wheel:Recorder"}],
           "children":[{"name":"Wheel","active":false,
             "components":[{"$type":"Recorder","label":"wheel","target":"/Car","partner":"/Car:Recorder"}]}]}})");
    }

    // Empties the list after copying it, so each call returns just the events since the previous
    // one and a comparison can name the whole sequence.
    std::vector<std::string> take() {
        auto e = Recorder::events();
        Recorder::events().clear();
        return e;
    }

    ContentDir content;
};

// Creation finishes for the whole scene before the first enable, and both go parent before child,
// with components in their listed order. Start is held back until the first frame, where all
// starts come before the first update, and it does not recur in the second.
TEST_F(Lifecycle, SceneLoadRunsCreationThenEnableThenStartBeforeFirstUpdate) {
    write_content();
    World& w = start(content.root());
    ASSERT_TRUE(w.load_scene_now("Main"));
    EXPECT_EQ(take(), (std::vector<std::string>{"a1.create", "a2.create", "b1.create", "k.create",
                                                "a1.enable", "a2.enable", "b1.enable", "k.enable"}));
    Recorder::log_updates = true;
    frames(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"a1.start", "a2.start", "b1.start", "k.start", "a1.update",
                                                "a2.update", "b1.update", "k.update"}));
    frames(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"a1.update", "a2.update", "b1.update", "k.update"}));
}

// Activation of a parent reaches the components of its children, while creation and start happen
// once per component.
TEST_F(Lifecycle, DeactivationDisablesSubtreeAndReactivationEnablesWithoutNewCreationOrStart) {
    write_content();
    World& w = start(content.root());
    w.load_scene_now("Main");
    frames(1);
    // Drops the events of loading and of the first frame, so the next list holds the disables
    // alone.
    take();
    SceneObject* a = find_object("A");
    ASSERT_NE(a, nullptr);
    a->set_active(false);
    // B was not deactivated itself; the lookup skips it because its parent is inactive.
    EXPECT_FALSE(find_object("B"));
    EXPECT_EQ(take(), (std::vector<std::string>{"a1.disable", "a2.disable", "b1.disable"}));
    a->set_active(true);
    // A frame must pass before the check, since a second start would show up only there.
    frames(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"a1.enable", "a2.enable", "b1.enable"}));
}

TEST_F(Lifecycle, DisabledComponentIsCreatedButNotEnabledOrStartedUntilEnabled) {
    World& w = start();
    SceneObject& o = w.create_object("O");
    auto& r = o.add_component<Recorder>();
    r.label = "x";
    // Adding the component to an active object has already run its creation and enable hooks;
    // those events are discarded here.
    take();
    r.set_enabled(false);
    // The component was disabled before its first frame, so start is still owed. It comes in the
    // first frame after enabling, not during these two.
    frames(2);
    EXPECT_EQ(take(), (std::vector<std::string>{"x.disable"}));
    r.set_enabled(true);
    frames(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"x.enable", "x.start"}));
}

TEST_F(Lifecycle, SpawnCopiesDesignerValuesAndRemapsReferencesInsideTheTree) {
    write_content();
    World& w = start(content.root());
    w.load_scene_now("Main");
    auto& car = dynamic_cast<Template&>(w.content().load_asset("templates/Car.json"));
    // The position given replaces the template's 1,2,3, so x becomes 5, and the 90 degree yaw
    // turns forward onto +x.
    SceneObject& copy = spawn(car, Vec3{5, 0, 0}, math::euler(0, 90, 0));
    EXPECT_EQ(copy.name(), "Car(Clone)");
    EXPECT_EQ(copy.tag(), "Player");
    EXPECT_NEAR(copy.transform().position().x, 5.0f, 1e-6f);
    EXPECT_NEAR(copy.transform().forward().x, 1.0f, 1e-5f);
    auto* root = copy.get_component<Recorder>();
    // Unlike find_object(), find_child() also returns an inactive object, which Wheel is.
    SceneObject* wheel = copy.find_child("Wheel");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->name(), "Wheel");
    EXPECT_FALSE(wheel->active_self());
    auto* wheel_recorder = wheel->get_component<Recorder>();
    EXPECT_EQ(root->speed, 42.5f);
    EXPECT_EQ(root->numbers, (std::vector<std::int32_t>{1, 2, 3}));
    // Inside the tree: the copy's own objects, not the template's prototypes.
    EXPECT_EQ(root->partner.get(), wheel_recorder);
    EXPECT_EQ(wheel_recorder->partner.get(), root);
    EXPECT_EQ(wheel_recorder->target.get(), &copy);
    // The template is untouched and a second copy is independent.
    root->speed = 1.0f;
    // Without a position the copy keeps the template's own 1,2,3, hence the y of 2 below. Its
    // speed of 42.5 shows that writing 1 to the first copy reached neither the template nor later
    // copies.
    SceneObject& second = spawn(car);
    EXPECT_EQ(second.get_component<Recorder>()->speed, 42.5f);
    EXPECT_NEAR(second.transform().position().y, 2.0f, 1e-6f);
    // Only the active root was created; the inactive wheel waits.
    const auto events = take();
    // Events are counted rather than compared as a list because those of the scene load are still
    // in it. Two creations for two spawns also show that loading the template ran no creation
    // hook.
    EXPECT_EQ(std::count(events.begin(), events.end(), "car.create"), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "wheel.create"), 0);
}

// The source here is a live object instead of a template. Outside is not part of the copied tree,
// so there is nothing to remap it to and the copy shares the target.
TEST_F(Lifecycle, SpawnKeepsReferencesThatPointOutsideTheTree) {
    World& w = start();
    SceneObject& outside = w.create_object("Outside");
    SceneObject& original = w.create_object("Original");
    auto& r = original.add_component<Recorder>();
    r.target = &outside;
    SceneObject& copy = spawn(original, Vec3{0}, Quat{1, 0, 0, 0});
    EXPECT_EQ(copy.get_component<Recorder>()->target.get(), &outside);
}

TEST_F(Lifecycle, SpawnFromACreationHookCreatesTheCopyAtOnce) {
    content.build({"Main"});
    content.write(
        "templates/Child.json",
        R"({"kind":"template","root":{"name":"Child","components":[{"$type":"Recorder","label":"child"}]}})");
    // Spawner is listed before the Recorder, so its creation hook runs first. The child's create
    // and enable both come before s.create: the nested spawn is complete before the scene load
    // moves on to the next component.
    content.write("scenes/Main.json", R"({"kind":"scene","objects":[
      {"name":"S","components":[{"$type":"Spawner","prefab":"asset:templates/Child.json"},{"$type":"Recorder","label":"s"}]}]})");
    World& w = start(content.root());
    w.load_scene_now("Main");
    EXPECT_EQ(take(), (std::vector<std::string>{"child.create", "child.enable", "s.create", "s.enable"}));
    EXPECT_TRUE(find_first<Spawner>()->spawned);
}

TEST_F(Lifecycle, HandlesGoEmptyOnEveryKindOfDestroy) {
    World& w = start();
    SceneObject& now = w.create_object("Now");
    SceneObject& later = w.create_object("Later");
    SceneObject& timed = w.create_object("Timed");
    // Parented to Now, so it must go when Now is destroyed.
    SceneObject& child = w.create_object("Child", &now);
    Ref<SceneObject> r_now(now), r_later(later), r_timed(timed), r_child(child);
    Ref<Recorder> r_comp(now.add_component<Recorder>());

    // Takes the whole subtree and its components at once, with no frame in between; the references
    // read empty on the very next line.
    destroy_now(now);
    EXPECT_FALSE(r_now);
    EXPECT_FALSE(r_child);
    EXPECT_FALSE(r_comp);
    EXPECT_EQ(r_now.get(), nullptr);

    destroy(later);
    EXPECT_TRUE(r_later) << "destroy() waits for the end of the frame";
    frames(1);
    EXPECT_FALSE(r_later);

    // The delay of 0.5 lies between the two checks, at about 0.4 and 0.6 seconds.
    destroy(timed, 0.5f);
    seconds(0.4);
    EXPECT_TRUE(r_timed);
    seconds(0.2);
    EXPECT_FALSE(r_timed);

    // A slot reused by a new object does not revive an old reference.
    SceneObject& fresh = w.create_object("Fresh");
    EXPECT_FALSE(r_now);
    EXPECT_TRUE(Ref<SceneObject>(fresh));
}

TEST_F(Lifecycle, ReferencesFromAnEarlierWorldAreEmptyAndStaticsReset) {
    World& w = start();
    Ref<SceneObject> old(w.create_object("Old"));
    Recorder::instance = &w.create_object("R").add_component<Recorder>();
    Recorder::counter = 99;
    ASSERT_TRUE(old);
    // Replaces the world while old references and statics still hold values. The counter must
    // return to 7 and not keep the 99, and the static instance must not point into the world that
    // is gone.
    start();
    EXPECT_FALSE(old);
    EXPECT_FALSE(Recorder::instance);
    EXPECT_EQ(Recorder::counter, 7);
}

TEST_F(Lifecycle, DereferencingAnEmptyReferenceInAHookIsLoggedAndTheFrameGoesOn) {
    World& w = start();
    SceneObject& o = w.create_object("O");
    auto& failing = o.add_component<Recorder>();
    auto& next = o.add_component<Recorder>();
    next.label = "next";
    // A delay of 0 makes the call due in the next frame, on the first of two components, so the
    // second one's updates show whether the frame survived the failure.
    w.scheduler().schedule_call(failing, *failing.class_info().find_operation("Fail", 0), 0.0f);
    Recorder::log_updates = true;
    frames(2);
    EXPECT_TRUE(capture->contains("O/Recorder.Fail: empty reference dereferenced"));
    const auto events = take();
    // One update for each of the two frames: the failure cut short neither its own frame nor the
    // following one.
    EXPECT_EQ(std::count(events.begin(), events.end(), "next.update"), 2);
}

TEST_F(Lifecycle, FindingSkipsInactiveObjectsAndSeesEveryTag) {
    World& w = start();
    SceneObject& a = w.create_object("A");
    SceneObject& b = w.create_object("B");
    auto& ra = a.add_component<Recorder>();
    auto& rb = b.add_component<Recorder>();
    tag(a, "Enemy");
    tag(b, "Enemy");
    EXPECT_EQ(find_first<Recorder>(), &ra);
    EXPECT_EQ(find_all_with_tag("Enemy").size(), 2u);
    // A's recorder was found first while A was active; once it is inactive, both type and tag
    // lookups pass on to B.
    a.set_active(false);
    EXPECT_EQ(find_first<Recorder>(), &rb);
    EXPECT_EQ(find_with_tag("Enemy"), &b);
    EXPECT_EQ(find_all_with_tag("Enemy").size(), 1u);
    EXPECT_EQ(find_object("A"), nullptr);
}

TEST_F(Lifecycle, TagLookupsFollowChangesMadeAfterAnEarlierLookup) {
    World& w = start();
    SceneObject& a = w.create_object("A");
    SceneObject& b = w.create_object("B");
    tag(a, "Enemy");
    using Found = std::vector<SceneObject*>;
    EXPECT_EQ(find_all_with_tag("Enemy"), (Found{&a}));
    tag(b, "Enemy");
    EXPECT_EQ(find_all_with_tag("Enemy"), (Found{&a, &b}));
    // The copy takes over the tag from its source and is listed after the objects that existed
    // before it.
    SceneObject& copy = w.spawn(a, nullptr, nullptr, nullptr);
    EXPECT_EQ(find_all_with_tag("Enemy"), (Found{&a, &b, &copy}));
    // Keeping an object across loads moves it behind the scene's objects in lookup order, so a
    // goes from first to last.
    w.keep_across_loads(a);
    EXPECT_EQ(find_all_with_tag("Enemy"), (Found{&b, &copy, &a}));
    // With b under copy, deactivating or destroying copy affects both; that is why just a remains
    // in the two results that follow.
    w.set_parent(b, &copy);
    copy.set_active(false);
    EXPECT_EQ(find_all_with_tag("Enemy"), (Found{&a}));
    copy.set_active(true);
    EXPECT_EQ(find_with_tag("Enemy"), &copy);
    w.destroy_now(copy);
    EXPECT_EQ(find_all_with_tag("Enemy"), (Found{&a}));
    tag(a, "Untagged");
    EXPECT_EQ(find_with_tag("Enemy"), nullptr);
}

TEST_F(Lifecycle, SceneLoadDiscardsSceneObjectsButKeepsPersistentOnes) {
    write_content();
    World& w = start(content.root());
    w.load_scene_now("Main");
    // References are used instead of raw pointers because A is destroyed by the load, and a
    // reference can still be asked whether its object lives.
    Ref<SceneObject> a(find_object("A"));
    Ref<SceneObject> keep(find_object("Keep"));
    keep_across_loads(*keep);
    scenes::load("Other");
    EXPECT_EQ(scenes::active_name(), "Main") << "loads apply at the end of the frame";
    frames(1);
    EXPECT_EQ(scenes::active_name(), "Other");
    EXPECT_EQ(scenes::active_build_index(), 1);
    EXPECT_FALSE(a);
    EXPECT_TRUE(keep);
    EXPECT_NE(find_object("C"), nullptr);
    // By build index, asynchronously.
    auto load = scenes::load_async(0);
    EXPECT_FALSE(load.done());
    frames(1);
    EXPECT_TRUE(load.done());
    EXPECT_EQ(scenes::active_name(), "Main");
    // Checked through the reference and not by name, since Main has just been loaded again and its
    // file lists a Keep of its own.
    EXPECT_TRUE(keep);
}

TEST_F(Lifecycle, UnknownSceneIsAnErrorAndChangesNothing) {
    write_content();
    World& w = start(content.root());
    w.load_scene_now("Main");
    scenes::load("Nowhere");
    // The build list has just the indices 0 and 1, so 7 is out of range. Neither request may
    // replace the active scene.
    scenes::load(7);
    frames(1);
    EXPECT_EQ(scenes::active_name(), "Main");
    EXPECT_TRUE(capture->contains("No scene at build index 7"));
    scenes::load("Nowhere");
    frames(1);
    EXPECT_TRUE(capture->contains("Scene 'Nowhere' is not in the build list"));
}

}  // namespace
}  // namespace rw::test
