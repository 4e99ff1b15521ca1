// Physics classes authored in content: a car template with its body, colliders, wheels and health bar,
// spawned and driven; the wheel drawn turns with the road and with the steering.

#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"
#include "platform/health_bar.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "runtime/content/content.h"

namespace rw::test {
namespace {

class PhysicsContent : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        content.build({"Main"});
        content.write("scenes/Main.json", R"({"kind":"scene","objects":[
          {"name":"Ground","position":[0,-0.5,0],"components":[{"$type":"BoxCollider","size":[200,1,200]}]}]})");
        content.write("meshes/Hull.json", R"({"kind":"mesh","primitive":"cube","size":[1.6,0.5,3.6]})");
        content.write("templates/Jeep.json", R"({"kind":"template","root":{"name":"Jeep","tag":"Player",
          "components":[
            {"$type":"RigidBody","mass":1200,"drag":0.05},
            {"$type":"MeshFilter","mesh":"asset:meshes/Hull.json"},
            {"$type":"BoxCollider","size":[1.8,0.6,4],"center":[0,0.6,0]},
            {"$type":"VehicleController","max_speed":20,"wheel_radius":0.35,
             "wheels":[{"position":[-0.8,0.2,1.3],"steer":true,"visual":"/Jeep/WheelFL"},
                       {"position":[0.8,0.2,1.3],"steer":true},
                       {"position":[-0.8,0.2,-1.3]},{"position":[0.8,0.2,-1.3]}]},
            {"$type":"HealthBar","maximum":120,"start_value":150,"fill":"/Jeep/Bar:Image","value_text":"/Jeep/Bar:Text"}],
          "children":[
            {"name":"Bar","position":[0,2,0],"components":[{"$type":"Image"},{"$type":"Text"}]},
            {"name":"WheelFL"},
            {"name":"Roof","position":[0,1.2,0],"components":[
              {"$type":"MeshFilter","mesh":"asset:meshes/Hull.json"},{"$type":"BoxCollider","is_trigger":true}]}]}})");
        start(content.root());
        ASSERT_TRUE(world->load_scene_now("Main"));
    }
    ContentDir content;
};

TEST_F(PhysicsContent, SpawnedCarTemplateDrivesWithItsAuthoredValues) {
    auto* jeep_template = dynamic_cast<Template*>(&world->content().load_asset("templates/Jeep.json"));
    ASSERT_NE(jeep_template, nullptr);
    SceneObject& jeep = spawn(*jeep_template, {0.0f, 0.6f, 0.0f}, Quat{1.0f, 0.0f, 0.0f, 0.0f});

    auto& bar = *jeep.get_component<HealthBar>();
    EXPECT_EQ(bar.Value(), 120);
    EXPECT_EQ(bar.value_text->text, "120");
    EXPECT_EQ(&bar.fill->object(), jeep.find_child("Bar"));
    // A given size is kept even on a mesh object; a box without one fits the mesh.
    EXPECT_EQ(jeep.get_component<BoxCollider>()->size, Vec3(1.8f, 0.6f, 4.0f));
    auto& roof = *jeep.find_child("Roof")->get_component<BoxCollider>();
    EXPECT_NEAR(glm::distance(roof.size, Vec3(1.6f, 0.5f, 3.6f)), 0.0f, 1e-5f);
    EXPECT_EQ(&roof.reported_object(), &jeep);

    auto& car = *jeep.get_component<VehicleController>();
    ASSERT_EQ(car.wheels.size(), 4u);
    EXPECT_EQ(car.wheels[0].visual.get(), &jeep.find_child("WheelFL")->transform());
    car.set_input(1.0f, 0.0f, 0.0f);
    step(300);
    EXPECT_EQ(car.wheels_on_ground(), 4);
    EXPECT_NEAR(car.forward_speed(), 20.0f, 0.5f);
    // The wheel's visual rides at the wheel: beside the car's front, hanging below its suspension mount.
    const Vec3 wheel =
        jeep.transform().inverse_transform_point(jeep.find_child("WheelFL")->transform().position());
    EXPECT_NEAR(wheel.x, -0.8f, 0.02f);
    EXPECT_NEAR(wheel.z, 1.3f, 0.02f);
    EXPECT_LT(wheel.y, 0.2f);
    EXPECT_GT(wheel.y, 0.2f - 0.3f - 0.35f);

    // A scene change takes the car and its bodies away; the new scene's ground alone remains.
    ASSERT_TRUE(world->load_scene_now("Main"));
    step(5);
    EXPECT_EQ(physics().stats().bodies, 0u);
    EXPECT_EQ(physics().stats().colliders, 1u);
    EXPECT_EQ(physics().stats().vehicles, 0u);
}

TEST_F(PhysicsContent, TheWheelDrawnTurnsWithTheRoadAndWithTheSteering) {
    auto& jeep_template = dynamic_cast<Template&>(world->content().load_asset("templates/Jeep.json"));
    SceneObject& jeep = spawn(jeep_template, {0.0f, 0.6f, 0.0f}, Quat{1.0f, 0.0f, 0.0f, 0.0f});
    auto& car = *jeep.get_component<VehicleController>();
    const Transform& wheel = jeep.find_child("WheelFL")->transform();
    // The wheel's turn in the car's own axes.
    auto local = [&] { return glm::inverse(jeep.transform().rotation()) * wheel.rotation(); };
    car.set_input(1.0f, 0.0f, 0.0f);
    step(240);
    const Quat before = local();
    const Vec3 from = jeep.transform().position();
    step(2);
    const Quat after = local();
    const float rolled = glm::distance(jeep.transform().position(), from);
    ASSERT_GT(rolled, 0.2f);
    // Straight ahead the axle stays across the car, and the tyre has rolled the way the car went.
    EXPECT_GT(std::fabs((after * Vec3{1, 0, 0}).x), 0.999f);
    const Vec3 up0 = before * Vec3{0, 1, 0};
    const Vec3 up1 = after * Vec3{0, 1, 0};
    const float turned = std::atan2(glm::dot(glm::cross(up0, up1), Vec3{1, 0, 0}), glm::dot(up0, up1));
    EXPECT_NEAR(std::fabs(turned), rolled / car.wheel_radius, 0.05f) << "turned " << turned;
    // Full steering turns the front wheel by the steering angle about the car's up axis.
    car.set_input(0.2f, 1.0f, 0.0f);
    step(30);
    const Vec3 axle = local() * Vec3{1, 0, 0};
    EXPECT_NEAR(glm::degrees(std::atan2(std::fabs(axle.z), std::fabs(axle.x))), car.max_steer_angle, 1.0f);
    EXPECT_NEAR(axle.y, 0.0f, 0.02f);
}

}  // namespace
}  // namespace rw::test
