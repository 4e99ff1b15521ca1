// A car's chosen paint and wheels: stored under the car's key, shown on the car at once and on every
// car of that key that starts later (the garage's copy and the car that is driven); a choice outside
// the lists shows the car's own look; other cars sharing the paint keep theirs.

#include <gtest/gtest.h>

#include <string>

#include "game/car_look.h"
#include "game_fixture.h"
#include "platform/render.h"

namespace game::test {
namespace {

// Builds two small scenes from one car description and checks what the car shows after its choice
// changes and after another scene loads. SetUp writes the content first and then starts the world
// on it. A test loads a scene, steps the CarLook found on the car, and reads the result from two
// sides: the integers in the store, and the material and mesh the car's renderers hold. The store
// outlives a scene load, which is how a choice reaches the next car.
class CarLookTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        content.build({"Garage", "Level"});
        content.write("materials/Paint.json", R"({"kind": "material", "colors": {"_Color": [1, 0, 0]}})");
        content.write("meshes/Spoked.json", R"({"kind": "car_wheel", "spokes": 5})");
        content.write("meshes/Plain.json", R"({"kind": "car_wheel", "spokes": 3})");
        const std::string car = R"({"name": "Jeep", "components": [
            {"$type": "CarLook", "key": "Jeep", "colors": [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
             "wheels": ["asset:meshes/Spoked.json", "asset:meshes/Plain.json"],
             "body": "/Jeep/Body:MeshRenderer", "wheel_filters": ["/Jeep/Wheel:MeshFilter"]}],
          "children": [
            {"name": "Body", "components": [{"$type": "MeshRenderer", "materials": ["asset:materials/Paint.json"]}]},
            {"name": "Wheel", "components": [{"$type": "MeshFilter", "mesh": "asset:meshes/Spoked.json"}]}]})";
        // Names the same paint asset as the car's body, so a colour written into the shared asset
        // would show here too.
        const std::string other = R"({"name": "Other", "components": [
            {"$type": "MeshRenderer", "materials": ["asset:materials/Paint.json"]}]})";
        content.write("scenes/Garage.json", R"({"kind": "scene", "objects": [)" + car + "," + other + "]}");
        content.write("scenes/Level.json", R"({"kind": "scene", "objects": [)" + car + "]}");
        start(content.root());
    }
    void load(const char* scene) {
        ASSERT_TRUE(world->load_scene_now(scene));
        frames(1);
    }
    CarLook& look() const { return *world->find_path("/Jeep")->get_component<CarLook>(); }
    rw::Color paint(const char* path = "/Jeep/Body") const {
        return world->find_path(path)->get_component<rw::MeshRenderer>()->materials[0]->get_color("_Color");
    }
    std::string wheel() const {
        return world->find_path("/Jeep/Wheel")->get_component<rw::MeshFilter>()->mesh->name();
    }
};

TEST_F(CarLookTest, AChoiceIsStoredShownAtOnceAndKeptForTheCarThatIsDriven) {
    load("Garage");
    EXPECT_EQ(paint(), (rw::Color{1, 0, 0, 1})) << "nothing stored: the car's own paint";
    look().NextColor();
    look().NextWheel();
    // With nothing stored, the first step counts from index 0, so it lands on 1, the green.
    EXPECT_EQ(store.get_int("JeepColor"), 1);
    EXPECT_EQ(store.get_int("JeepWheel"), 1);
    EXPECT_EQ(paint(), (rw::Color{0, 1, 0, 1}));
    EXPECT_NE(wheel().find("Plain"), std::string::npos) << wheel();
    EXPECT_EQ(paint("/Other"), (rw::Color{1, 0, 0, 1})) << "a car sharing the paint keeps its own";

    load("Level");
    EXPECT_EQ(paint(), (rw::Color{0, 1, 0, 1}));
    EXPECT_NE(wheel().find("Plain"), std::string::npos) << wheel();
}

TEST_F(CarLookTest, ChoicesWrapRoundAndAStoredValueOutsideTheListsShowsTheCarsOwnLook) {
    load("Garage");
    // From nothing stored, the three steps give 1, 2 and then 0.
    for (int i = 0; i < 3; ++i) look().NextColor();
    EXPECT_EQ(store.get_int("JeepColor"), 0) << "three paints: the fourth press is the first again";
    // 3 is the first index past the three colours and is past the two wheels as well; -1 lies
    // below both lists.
    for (const int stored : {3, -1, 1000}) {
        store.set_int("JeepColor", stored);
        store.set_int("JeepWheel", stored);
        load("Level");
        EXPECT_EQ(paint(), (rw::Color{1, 0, 0, 1})) << stored;
        EXPECT_NE(wheel().find("Spoked"), std::string::npos) << stored;
        // Counting on from the stored number, (stored + 1) mod 3, would give 0 for -1 and 2 for
        // 1000; the step starts from index 0 instead.
        look().NextColor();
        EXPECT_EQ(store.get_int("JeepColor"), 1) << "the next after the own look, from " << stored;
    }
}

}  // namespace
}  // namespace game::test
