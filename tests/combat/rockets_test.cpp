// Rockets: the aim and its crosshair, the launch, the slow motion of a shot on target, and the hit with
// its real-time freeze and game-time report, through a pause and through two enemies.

#include <gtest/gtest.h>

#include "combat/ra_cast_in.h"
#include "combat/rocket_fire.h"
#include "combat_fixture.h"
#include "platform/render.h"
#include "tests/support/near.h"

namespace combat::test {
namespace {

const rw::Color k_red{1.0f, 0.0f, 0.0f, 1.0f};
const rw::Color k_white{1.0f, 1.0f, 1.0f, 1.0f};

class Rockets : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        car = &player();
        frames(2);  // started, and the physics has seen every body
        aim = car->find_child("Aim")->get_component<RaCastIn>();
        launcher = RocketFire::instance.get();
        ASSERT_EQ(launcher, car->get_component<RocketFire>());
    }
    rw::Color crosshair(const char* name) const {
        return car->find_child(std::string("Aim/") + name)->get_component<rw::SpriteRenderer>()->color;
    }
    void face(float yaw) {
        car->transform().set_rotation(rw::math::euler(0.0f, yaw, 0.0f));
        frames(1);
    }
    std::vector<rw::SceneObject*> explosions() const {
        std::vector<rw::SceneObject*> found;
        for (rw::SceneObject* root : world->scene_roots())
            if (root->name() == "Explosion(Clone)") found.push_back(root);
        return found;
    }
    /// Runs frames until a rocket hit slows the game to the hit speed; false if none came within 5 s.
    bool until_hit() {
        for (int i = 0; i < 300; ++i) {
            if (rw::time::scale() == 0.007f) return true;
            frames(1);
        }
        return false;
    }

    rw::SceneObject* car = nullptr;
    RaCastIn* aim = nullptr;
    RocketFire* launcher = nullptr;
};

TEST_F(Rockets, TheCrosshairTurnsRedOnATargetAndWhiteOnlyOnEmptySpace) {
    spawn("Enemy", {0.0f, 0.0f, 40.0f});
    rw::SceneObject& wall = world->create_object("Wall");
    wall.transform().set_position({40.0f, 2.0f, 0.0f});
    wall.add_component<rw::BoxCollider>().size = {1.0f, 4.0f, 20.0f};
    frames(1);

    struct Step {
        float yaw;
        rw::Color color;
        bool on_target;
    };
    // Target, other scenery (still red, no longer on target), target, empty space (white, still on).
    for (const Step& s :
         {Step{0, k_red, true}, Step{90, k_red, false}, Step{0, k_red, true}, Step{180, k_white, true}}) {
        SCOPED_TRACE("facing " + std::to_string(s.yaw));
        face(s.yaw);
        EXPECT_EQ(crosshair("Crosshair"), s.color);
        EXPECT_EQ(crosshair("Crosshair1"), s.color);
        EXPECT_EQ(aim->ForTrigger, s.on_target);
    }

    launcher->fire = true;
    face(0);
    EXPECT_FALSE(launcher->fire) << "the aim consumes the fire flag on a target";
    EXPECT_EQ(capture->count("Blast"), 1u);
}

TEST_F(Rockets, AShotOffTargetLaunchesFromTheMuzzleAtNormalSpeed) {
    face(30);
    capture->clear();
    launcher->FireButton();
    ASSERT_EQ(capture->lines().size(), 2u);
    EXPECT_EQ(capture->lines()[0].text, "Timer.instance.Shoots");
    EXPECT_EQ(capture->lines()[1].text, "fire");
    EXPECT_EQ(rw::time::scale(), 1.0f);
    rw::SceneObject* rocket = rw::find_object("Rocket(Clone)");
    ASSERT_NE(rocket, nullptr);
    const rw::Transform& muzzle = car->find_child("Muzzle")->transform();
    rw::test::expect_near(rocket->transform().position(), muzzle.position());
    rw::test::expect_near(rocket->get_component<rw::RigidBody>()->velocity(), muzzle.forward() * 200.0f);
}

class RocketHit : public Rockets, public ::testing::WithParamInterface<bool> {};

TEST_P(RocketHit, FreezesHalfARealSecondThenDestroysTheEnemyAndReportsTwoGameSecondsLater) {
    const bool paused_in_freeze = GetParam();
    rw::SceneObject& enemy = spawn("Enemy", {0.0f, 0.0f, 20.0f});
    frames(2);
    ASSERT_TRUE(aim->ForTrigger);
    launcher->FireButton();
    EXPECT_FLOAT_EQ(rw::time::scale(), 0.07f) << "a shot on target starts the slow motion";
    EXPECT_TRUE(launcher->fire);

    ASSERT_TRUE(until_hit());
    const rw::Vec3 where = enemy.transform().position();
    seconds(0.2);
    if (paused_in_freeze) rw::time::set_scale(0.0f);
    seconds(0.25);
    EXPECT_TRUE(enemy.active_self());
    EXPECT_TRUE(explosions().empty());
    seconds(0.1);
    // The half second is real time: it ends even while paused, and normal speed comes back regardless.
    EXPECT_FALSE(enemy.active_self());
    ASSERT_EQ(explosions().size(), 1u);
    rw::test::expect_near(explosions()[0]->transform().position(), where, 0.05f);
    EXPECT_EQ(rw::time::scale(), 1.0f);

    seconds(1.9);
    EXPECT_TRUE(reports().empty());
    seconds(0.2);
    EXPECT_EQ(reports(), std::vector<std::string>{"kill"});
    EXPECT_EQ(rw::time::scale(), 1.0f) << "the slow motion's own end found the scale changed and kept it";
}

INSTANTIATE_TEST_SUITE_P(Pause, RocketHit, ::testing::Bool());

// Two hits inside one freeze: each keeps its own enemy, so both go and both count; an enemy that is
// already gone when its hit's freeze ends is not counted again.
TEST_F(Rockets, OneRocketThroughTwoEnemiesDestroysBothAndCountsEachOnce) {
    rw::SceneObject& first = spawn("Enemy", {30.0f, 0.0f, 0.0f});
    rw::SceneObject& second = spawn("Enemy", {-30.0f, 0.0f, 0.0f});
    rw::SceneObject& rocket = spawn("Rocket", {0.0f, 20.0f, 0.0f});
    rw::SceneObject& another = spawn("Rocket", {0.0f, 30.0f, 0.0f});
    frames(1);
    contact(rocket, first, 200.0f);
    contact(rocket, second, 200.0f);
    contact(another, first, 200.0f);
    seconds(0.6);
    EXPECT_FALSE(first.active_self());
    EXPECT_FALSE(second.active_self());
    EXPECT_EQ(explosions().size(), 2u);
    EXPECT_EQ(rw::time::scale(), 1.0f);
    seconds(2.1);
    EXPECT_EQ(reports(), (std::vector<std::string>{"kill", "kill"}));
}

}  // namespace
}  // namespace combat::test
