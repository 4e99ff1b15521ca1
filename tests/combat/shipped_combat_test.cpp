// The shipped combat content: every car aims at and hits the enemy its level starts facing, carries the
// ramming and power-up components and the shield visual at child index 1; every level has the three
// pick-ups and bomb pads wired to the HUD; free drive has none of them.

#include <gtest/gtest.h>

#include "combat/bomb_detection1.h"
#include "combat/double_power_hit.h"
#include "combat/enemy_collision.h"
#include "combat/player_collision.h"
#include "combat/ra_cast_in.h"
#include "combat/rocket_fire.h"
#include "combat_fixture.h"

namespace combat::test {
namespace {

class ShippedCombat : public rw::test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        rw::app::register_all_types();
    }
    void play(int level, int car) {
        store.set_int("SelectedLevelIndex", level);
        store.set_int("SelectedPlayerCarIndex", car);
        start(RAMWAVE_CONTENT_DIR);
        ASSERT_TRUE(world->load_scene_now("GamePlay")) << capture->last();
        frames(2);
    }
    rw::SceneObject& object(std::string_view path) const {
        rw::SceneObject* found = world->find_path(path);
        if (found == nullptr) throw std::runtime_error("no object " + std::string(path));
        return *found;
    }
};

class EveryCar : public ShippedCombat, public ::testing::WithParamInterface<int> {};

TEST_P(EveryCar, CarriesItsCombatPartsAndItsRocketHitsTheEnemyItsAimIsOn) {
    play(1, GetParam());
    rw::SceneObject& car = *rw::find_with_tag("Player");
    EXPECT_NE(car.get_component<EnemyCollision>(), nullptr);
    EXPECT_NE(car.get_component<rw::HealthBar>(), nullptr) << "on the collision object";
    auto* powers = car.get_component<DoublePowerHit>();
    ASSERT_NE(powers, nullptr);
    EXPECT_EQ(DoublePowerHit::instance.get(), powers);
    EXPECT_TRUE(powers->power && powers->powerBar && powers->shield && powers->shieldBar)
        << "handed the HUD bars";
    const rw::SceneObject& shield = car.transform().child(1).object();
    EXPECT_EQ(shield.name(), "Shield");
    EXPECT_FALSE(shield.active_self());
    ASSERT_EQ(RocketFire::instance.get(), car.get_component<RocketFire>());

    rw::SceneObject* ahead = nullptr;
    for (rw::SceneObject* enemy : rw::find_all_with_tag("EnemyCollider")) {
        EXPECT_NE(enemy->get_component<PlayerCollision>(), nullptr) << enemy->name();
        const rw::Vec3 local = car.transform().inverse_transform_point(enemy->transform().position());
        if (std::abs(local.x) < 1.0f && local.z > 0.0f) ahead = enemy;
    }
    ASSERT_NE(ahead, nullptr) << "the level starts facing an enemy";
    EXPECT_TRUE(RocketFire::instance->cast->ForTrigger) << "the aim reports the enemy ahead as a target";
    const rw::Ref<rw::SceneObject> target(ahead);
    ASSERT_TRUE(object("/Canvas/HUD/Fire").get_component<rw::Button>()->click());
    seconds(2.5);
    EXPECT_FALSE(target->active_self()) << "the rocket hits what the aim is on";
}

INSTANTIATE_TEST_SUITE_P(Cars, EveryCar, ::testing::Range(0, 5));

class EveryLevel : public ShippedCombat, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, HasThePickUpsAndBombPadsThatReloadTheFireButton) {
    const std::string level = "/Levels/Level" + std::to_string(GetParam());
    play(GetParam(), 0);
    for (const char* pickup : {"/PowerUp", "/Shield", "/BoostPower"}) {
        const rw::SceneObject& o = object(level + pickup);
        EXPECT_TRUE(o.active_in_hierarchy()) << pickup;
        EXPECT_EQ(o.tag(), std::string(pickup).substr(1));
    }
    ASSERT_TRUE(BombDetection1::inst);
    EXPECT_EQ(BombDetection1::inst->firebutton.get(), &object("/Canvas/HUD/Fire"));
    EXPECT_EQ(BombDetection1::inst->bombBar.get(), object("/Canvas/HUD/FuseBar").get_component<rw::Image>());
    EXPECT_TRUE(BombDetection1::inst->bombObj);
    EXPECT_FALSE(BombDetection1::inst->bombObj->active_self()) << "a blast waits for its fuse";
    EXPECT_GE(rw::find_all<BombDetection1>().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(0, 10));

TEST_F(ShippedCombat, FreeDriveHasNoCombatHudNorPickUps) {
    start(RAMWAVE_CONTENT_DIR);
    ASSERT_TRUE(world->load_scene_now("FreeModeScene"));
    frames(2);
    EXPECT_TRUE(rw::find_all<BombDetection1>().empty());
    for (const char* tag : {"PowerUp", "Shield", "BoostPower"})
        EXPECT_EQ(rw::find_with_tag(tag), nullptr) << tag;
    ASSERT_TRUE(DoublePowerHit::instance);
    EXPECT_FALSE(DoublePowerHit::instance->power);
    EXPECT_TRUE(game::LevelHost::instance) << "ramming reports reach free drive";
}

}  // namespace
}  // namespace combat::test
