// The health bar: clamped value with its bar and label refreshed; death of the owner.

#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "platform/health_bar.h"
#include "platform/math.h"
#include "platform/ui.h"
#include "runtime/content/content.h"

namespace rw::test {
namespace {

class HealthBars : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        content.build({"Main"});
        content.write("scenes/Main.json", R"({"kind":"scene","objects":[]})");
        content.write("templates/Smoke.json", R"({"kind":"template","root":{"name":"Smoke"}})");
        start(content.root());
    }
    /// A vehicle carrying a health bar of maximum 80, with its bar and label on a child.
    HealthBar& vehicle(const std::string& name, Vec3 position, SceneObject* parent = nullptr) {
        SceneObject& car = object(name, position, parent);
        car.transform().set_rotation(math::euler(0.0f, 30.0f, 0.0f));
        SceneObject& widget = object("Widget", {0.0f, 2.0f, 0.0f}, &car);
        auto& bar = car.add_component<HealthBar>();
        bar.maximum = 80;
        bar.fill = &widget.add_component<Image>();
        bar.value_text = &widget.add_component<Text>();
        bar.death_effect = dynamic_cast<Template*>(&world->content().load_asset("templates/Smoke.json"));
        return bar;
    }
    ContentDir content;
};

TEST_F(HealthBars, ValueIsClampedToZeroAndTheMaximumAndShownOnTheBarAndLabel) {
    HealthBar& bar = vehicle("Car", Vec3{0.0f});
    const struct {
        std::int32_t written, stored;
    } cases[] = {{50, 50}, {80, 80}, {81, 80}, {1000, 80}, {0, 0}, {-5, 0}, {20, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        bar.SetValue(c.written);
        EXPECT_EQ(bar.Value(), c.stored);
        EXPECT_FLOAT_EQ(bar.fill->fill_amount(), static_cast<float>(c.stored) / 80.0f);
        EXPECT_EQ(bar.value_text->text, std::to_string(c.stored));
    }
    // A subtraction below zero reads back as 0, through the reflected property as scripts use it.
    const PropertyInfo* value = bar.class_info().find_property("Value");
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(value->set(&bar, Value(std::int64_t{bar.Value() - 35})));
    EXPECT_EQ(value->get(&bar).as_int(), 0);
}

TEST_F(HealthBars, DeathShowsTheEffectAboveTheOwnerAndDestroysItAtTheEndOfTheFrame) {
    SceneObject& convoy = object("Convoy");
    HealthBar& bar = vehicle("Car", {4.0f, 1.0f, -2.0f}, &convoy);
    SceneObject& car = bar.object();
    const Quat rotation = car.transform().rotation();
    const Ref<SceneObject> car_ref(car);
    bar.death();
    // Still there for the rest of the frame.
    EXPECT_TRUE(car_ref);
    SceneObject* smoke = find_object("Smoke(Clone)");
    ASSERT_NE(smoke, nullptr);
    EXPECT_NEAR(glm::distance(smoke->transform().position(), Vec3(4.0f, 4.0f, -2.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::abs(glm::dot(smoke->transform().rotation(), rotation)), 1.0f, 1e-5f);
    EXPECT_EQ(smoke->parent(), nullptr);
    step();
    EXPECT_FALSE(car_ref);
    // The owner is the vehicle, not the object it happens to be parented under.
    EXPECT_NE(find_object("Convoy"), nullptr);
    EXPECT_NE(find_object("Smoke(Clone)"), nullptr);
}

TEST_F(HealthBars, AnOwnerCanBeNamedForABarAboveTheVehicle) {
    SceneObject& car = object("Car", {1.0f, 0.0f, 0.0f});
    SceneObject& hud = object("Hud", {0.0f, 0.0f, 0.0f});
    auto& bar = hud.add_component<HealthBar>();
    bar.owner = &car;
    bar.death();
    step();
    EXPECT_EQ(find_object("Car"), nullptr);
    EXPECT_NE(find_object("Hud"), nullptr);
}

}  // namespace
}  // namespace rw::test
