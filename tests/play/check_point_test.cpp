// Checkpoints with real trigger volumes: score points pay course currency, the last point banks it on
// every entry, and only a collider whose own object is tagged "Player" counts.

#include <gtest/gtest.h>

#include "level_fixture.h"

namespace play::test {
namespace {

struct CarLayout {
    const char* name;
    json car;  // the object driven through the course
    int banked_after_one_pass;
};

class CheckPoints : public PlayTest, public ::testing::WithParamInterface<CarLayout> {
protected:
    // Along +z: a ground piece, three score gates, the last point, all trigger boxes 8 x 4 x 1.
    void load_course() {
        json course = json::array();
        const std::pair<const char*, int> gates[] = {
            {"CityGround", 5}, {"Score", 10}, {"Score", 20}, {"Score", 30}, {"LastPoint", 40}};
        int i = 0;
        for (const auto& [type, z] : gates)
            course.push_back({{"name", "Gate" + std::to_string(i++)},
                              {"position", {0, 0, z}},
                              {"components",
                               {{{"$type", "BoxCollider"}, {"is_trigger", true}, {"size", {8, 4, 1}}},
                                {{"$type", "CheckPoint"}, {"type", type}}}}});
        content.build({"Course"});
        content.write(
            "scenes/Course.json",
            json{{"kind", "scene"}, {"objects", {{{"name", "Course"}, {"children", course}}, GetParam().car}}}
                .dump());
        start(content.root());
        ASSERT_TRUE(world->load_scene_now("Course"));
    }
    /// Moves the car to `z` in steps of half a unit, one physics step each.
    void drive_to(float z) {
        rw::Transform& car = object("/Car").transform();
        const float step = z > car.position().z ? 0.5f : -0.5f;
        while (std::abs(car.position().z - z) > 0.25f) {
            car.set_position(car.position() + rw::Vec3{0.0f, 0.0f, step});
            seconds(0.02);
        }
    }
};

TEST_P(CheckPoints, PayAndBankForThePlayersOwnCollidersOnEveryEntry) {
    load_course();
    drive_to(45.0f);
    EXPECT_EQ(store.get_int(keys::Currency, 0), GetParam().banked_after_one_pass);
    drive_to(35.0f);  // back through the last point
    EXPECT_EQ(store.get_int(keys::Currency, 0), 2 * GetParam().banked_after_one_pass);
    if (GetParam().banked_after_one_pass == 0)
        EXPECT_FALSE(store.has_key(keys::SessionCurrency));
    else
        EXPECT_EQ(stored(keys::SessionCurrency), 300);
}

json car(const char* tag, json components, json children = json::array()) {
    return {{"name", "Car"}, {"tag", tag}, {"components", components}, {"children", children}};
}
const json k_kinematic = {{"$type", "RigidBody"}, {"is_kinematic", true}, {"use_gravity", false}};
const json k_box = {{"$type", "BoxCollider"}, {"size", {2, 1, 2}}};

INSTANTIATE_TEST_SUITE_P(Cars, CheckPoints,
                         ::testing::Values(CarLayout{"PlayerCar", car("Player", {k_kinematic, k_box}), 300},
                                           CarLayout{"UntaggedCar", car("Untagged", {k_kinematic, k_box}), 0},
                                           CarLayout{"PlayerBodyWithUntaggedChildCollider",
                                                     car("Player", json::array({k_kinematic}),
                                                         {{{"name", "Bumper"}, {"components", {k_box}}}}),
                                                     0}),
                         [](const ::testing::TestParamInfo<CarLayout>& layout) {
                             return std::string(layout.param.name);
                         });

}  // namespace
}  // namespace play::test
