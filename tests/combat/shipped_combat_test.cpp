// The shipped combat content: every car aims at and hits the enemy its level starts facing, carries the
// ramming and power-up components and the shield visual at child index 1; every level has the three
// pick-ups and bomb pads wired to the HUD; free drive has none of them.

#include <gtest/gtest.h>

#include "combat/animate_crowd.h"
#include "combat/bomb_detection1.h"
#include "combat/contact_event.h"
#include "combat/double_power_hit.h"
#include "combat/enemy_collision.h"
#include "combat/explode_mesh.h"
#include "combat/explosion_control.h"
#include "combat/my_barrier_effecter.h"
#include "combat/player_collision.h"
#include "combat/ra_cast_in.h"
#include "combat/rocket_fire.h"
#include "combat/rotation.h"
#include "combat/target_locator.h"
#include "combat_fixture.h"
#include "platform/render.h"

namespace combat::test {
namespace {

// Loads the shipped game scenes and inspects the live objects they produce. A test calls play, or
// in free drive starts the world and loads the scene itself; object then resolves paths in that
// world, and expect_hazards checks one hazard folder against a list of spawn points. EveryCar
// varies the car on level 1, while EveryLevel varies the level with car 0. Order matters: types
// are registered before a load, the selection is stored before the start, and lookups come after
// the load, since they read the current world.
class ShippedCombat : public rw::test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        rw::app::register_all_types();
    }
    void play(int level, int car) {
        // Both indexes are in the store before the world starts, so whatever reads them during
        // start or load sees the chosen level and car.
        store.set_int("SelectedLevelIndex", level);
        store.set_int("SelectedPlayerCarIndex", car);
        start(RAMWAVE_CONTENT_DIR);
        ASSERT_TRUE(world->load_scene_now("GamePlay")) << capture->last();
        frames(2);
    }
    // Throws instead of returning null, so callers can chain on the reference; GoogleTest reports
    // the exception, with the path, as a failure of that test.
    rw::SceneObject& object(std::string_view path) const {
        rw::SceneObject* found = world->find_path(path);
        if (found == nullptr) throw std::runtime_error("no object " + std::string(path));
        return *found;
    }
    /// The hazards under `root`: a push field, props that explode, a crate that shatters on a hit (small,
    /// since its debris never goes away), a crowd and a spinner, none of them near where a car spawns.
    void expect_hazards(const rw::SceneObject& root, std::span<rw::SceneObject* const> spawns) const {
        EXPECT_NE(root.get_component_in_children<MyBarrierEffecter>(), nullptr);
        EXPECT_NE(root.get_component_in_children<Animate_Crowd>(), nullptr);
        EXPECT_NE(root.get_component_in_children<rotation>(), nullptr);
        int shatterables = 0;
        int explosives = 0;
        // Depth matters here: distance and shattering are checked on direct children only, and
        // explosives are counted one level below them. The three lookups above search the whole
        // subtree.
        for (rw::SceneObject* child : root.children()) {
            // The limit is strict, so a hazard exactly 12 units from a spawn point fails.
            for (const rw::SceneObject* spawn : spawns)
                EXPECT_GT(glm::distance(child->transform().position(), spawn->transform().position()), 12.0f)
                    << child->name() << " is near the spawn point " << spawn->name();
            if (child->get_component<ExplodeMesh>() != nullptr) {
                ++shatterables;
                const rw::Mesh& mesh = *child->get_component<rw::MeshFilter>()->mesh;
                std::size_t indices = 0;
                // Three indices make a triangle, summed over the submeshes: two lists of 300 give
                // 600 / 3 = 200, which still passes, while 603 indices give 201 and fail.
                for (const auto& list : mesh.submeshes) indices += list.size();
                EXPECT_LE(indices / 3, 200u) << child->name();
                EXPECT_EQ(ExplodeMesh::shatter_fault(mesh), "") << child->name();
                const auto* trigger = child->get_component<ContactEvent>();
                ASSERT_NE(trigger, nullptr) << child->name() << " shatters on a hit";
                EXPECT_EQ(trigger->on_contact.size(), 1u);
            }
            for (const rw::SceneObject* prop : child->children())
                if (prop->compare_tag("CanDestroy")) ++explosives;
        }
        // Without these minimums a folder with no shatterable child would pass, because the checks
        // inside the loop would never run.
        EXPECT_GE(shatterables, 1);
        EXPECT_GE(explosives, 3);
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
    // Fetched by position and then checked by name, so a child inserted ahead of the shield in a
    // car fails here.
    const rw::SceneObject& shield = car.transform().child(1).object();
    EXPECT_EQ(shield.name(), "Shield");
    EXPECT_FALSE(shield.active_self());
    ASSERT_EQ(RocketFire::instance.get(), car.get_component<RocketFire>());

    rw::SceneObject* ahead = nullptr;
    for (rw::SceneObject* enemy : rw::find_all_with_tag("EnemyCollider")) {
        EXPECT_NE(enemy->get_component<PlayerCollision>(), nullptr) << enemy->name();
        // In the car's own frame x is sideways and z is forward. An enemy at local (0.4, 0, 30)
        // counts as ahead; x = 1.0 is too far aside and z = -5 is behind. Height is ignored, and
        // if several qualify the last one found is used.
        const rw::Vec3 local = car.transform().inverse_transform_point(enemy->transform().position());
        if (std::abs(local.x) < 1.0f && local.z > 0.0f) ahead = enemy;
    }
    ASSERT_NE(ahead, nullptr) << "the level starts facing an enemy";
    EXPECT_TRUE(RocketFire::instance->cast->ForTrigger) << "the aim reports the enemy ahead as a target";
    // The enemy is chosen before the shot, so the final check is on the one that was ahead at
    // firing time, not on whatever is ahead 2.5 seconds later.
    const rw::Ref<rw::SceneObject> target(ahead);
    // Fires through the HUD button, not by calling RocketFire, so the button's wiring is covered
    // too.
    ASSERT_TRUE(object("/Canvas/HUD/Fire").get_component<rw::Button>()->click());
    seconds(2.5);
    // A hit is read from the enemy's own active flag going off within the time simulated above.
    EXPECT_FALSE(target->active_self()) << "the rocket hits what the aim is on";
}

// Range leaves out its end, so this runs cars 0 to 4; a car with index 5 is covered only once the
// end is raised to 6.
INSTANTIATE_TEST_SUITE_P(Cars, EveryCar, ::testing::Range(0, 5));

class EveryLevel : public ShippedCombat, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, HasThePickUpsAndBombPadsThatReloadTheFireButton) {
    // The parameter is both the stored level index and the number in the object's name, so the two
    // numberings must stay in step.
    const std::string level = "/Levels/Level" + std::to_string(GetParam());
    play(GetParam(), 0);
    for (const char* pickup : {"/PowerUp", "/Shield", "/BoostPower"}) {
        const rw::SceneObject& o = object(level + pickup);
        // Needs each parent to be active as well, so it also shows that the selected level is
        // switched on.
        EXPECT_TRUE(o.active_in_hierarchy()) << pickup;
        // The path suffix doubles as the expected tag: "/Shield" without its slash is "Shield".
        EXPECT_EQ(o.tag(), std::string(pickup).substr(1));
    }
    ASSERT_TRUE(BombDetection1::inst);
    EXPECT_EQ(BombDetection1::inst->firebutton.get(), &object("/Canvas/HUD/Fire"));
    EXPECT_EQ(BombDetection1::inst->bombBar.get(), object("/Canvas/HUD/FuseBar").get_component<rw::Image>());
    EXPECT_TRUE(BombDetection1::inst->bombObj);
    EXPECT_FALSE(BombDetection1::inst->bombObj->active_self()) << "a blast waits for its fuse";
    EXPECT_GE(rw::find_all<BombDetection1>().size(), 1u);
}

TEST_P(EveryLevel, HasHazardsAwayFromTheSpawnPointsAndMarkedEnemies) {
    play(GetParam(), 0);
    const rw::SceneObject& hazards = object("/Levels/Level" + std::to_string(GetParam()) + "/Hazards");
    // Only this level's own player start is measured, Start3 for level 3, but every enemy slot is.
    std::vector<rw::SceneObject*> spawns{&object("/SpawnPoints/Player/Start" + std::to_string(GetParam()))};
    for (rw::SceneObject* slot : object("/SpawnPoints/Enemy").children()) spawns.push_back(slot);
    expect_hazards(hazards, spawns);
    // The camera's lock-on finds every enemy by a child named after it.
    ASSERT_TRUE(TargetLocator::instance);
    EXPECT_TRUE(TargetLocator::instance->OnActive && TargetLocator::instance->Seeker);
    EXPECT_EQ(TargetLocator::instance->object().get_component<rw::Camera>(), rw::Camera::main());
    const auto marked = rw::find_all_with_tag("Enemy");
    EXPECT_EQ(marked.size(), rw::find_all_with_tag("EnemyCollider").size());
    // A marker named Truck, for example, must sit directly under Truck(Clone), so renaming an
    // enemy means renaming its marker child too.
    for (const rw::SceneObject* marker : marked)
        EXPECT_EQ(marker->name() + "(Clone)", marker->parent()->name());
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(0, 10));

// Does not use play: it loads another scene and stores no level or car selection.
TEST_F(ShippedCombat, FreeDriveHasNoCombatHudNorPickUps) {
    start(RAMWAVE_CONTENT_DIR);
    ASSERT_TRUE(world->load_scene_now("FreeModeScene"));
    frames(2);
    EXPECT_TRUE(rw::find_all<BombDetection1>().empty());
    for (const char* tag : {"PowerUp", "Shield", "BoostPower"})
        EXPECT_EQ(rw::find_with_tag(tag), nullptr) << tag;
    ASSERT_TRUE(DoublePowerHit::instance);
    // The component is still on hand in free drive but has no bar to drive, unlike in EveryCar,
    // where all four references are set.
    EXPECT_FALSE(DoublePowerHit::instance->power);
    EXPECT_TRUE(game::LevelHost::instance) << "ramming reports reach free drive";

    const rw::SceneObject& hazards = object("/Hazards");
    std::vector<rw::SceneObject*> spawns{&object("/SpawnPoints/Player/Start0")};
    for (rw::SceneObject* slot : object("/SpawnPoints/Enemy").children()) spawns.push_back(slot);
    expect_hazards(hazards, spawns);
    // Asked for here only; expect_hazards does not require it of the levels.
    EXPECT_NE(hazards.get_component_in_children<ExplosionControl>(), nullptr);
}

}  // namespace
}  // namespace combat::test
