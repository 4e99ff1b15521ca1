// Bombs: which tags light which fuse, the 10-frame burn on the HUD bar, the blast destroying whatever is
// inside it (the player who lit it included) for 5 s and no longer, and the re-arming of the fire button.

#include <gtest/gtest.h>

#include "combat/bomb_detection.h"
#include "combat/bomb_detection1.h"
#include "combat_fixture.h"
#include "tests/support/tag.h"

namespace combat::test {
namespace {

// Each helper looks its object up by path again at every call, and the lookup reaches inactive
// objects too, so a fuse or blast that has switched itself off can still be read.
class Bombs : public CombatTest {
protected:
    bool shown(std::string_view path) const { return object(path).active_self(); }
    rw::Image& bar() const { return *object("/HUD/FuseBar").get_component<rw::Image>(); }
    BombDetection& fuse() const { return *object("/Bombs/Fuse").get_component<BombDetection>(); }
    /// Runs frames until the fuse is lit; false if it is not within a second.
    bool until_lit() {
        // The flag is tested before each frame, so the loop stops on the very frame that lit the
        // fuse and later frame counts start from there.
        for (int i = 0; i < 60 && !fuse().bombActivate; ++i) frames(1);
        return fuse().bombActivate;
    }
};

struct Lighting {
    const char* fuse;
    const char* tag;
    bool lights;
};

class FuseTags : public Bombs, public ::testing::WithParamInterface<Lighting> {};

// The event is handed straight to the volume, so no physics step runs and the visitor needs
// neither a body nor a place inside the volume.
TEST_P(FuseTags, LightTheFuseOrNot) {
    const Lighting l = GetParam();
    rw::SceneObject& car = world->create_object("Visitor");
    rw::test::tag(car, l.tag);
    car.add_component<rw::BoxCollider>();
    rw::SceneObject& volume = object(l.fuse);
    enter(volume, car);
    // The two volumes carry different component types, so whichever one is present supplies the
    // flag.
    const bool lit = volume.get_component<BombDetection>() != nullptr
                         ? volume.get_component<BombDetection>()->bombActivate
                         : volume.get_component<BombDetection1>()->bombActivate;
    EXPECT_EQ(lit, l.lights);
}

// The tag "Bomb" tells the two fuses apart: it lights the re-arming one and leaves the other
// unlit.
INSTANTIATE_TEST_SUITE_P(
    Tags, FuseTags,
    ::testing::Values(Lighting{"/Bombs/Fuse", "Player", true}, Lighting{"/Bombs/Fuse", "EnemyCollider", true},
                      Lighting{"/Bombs/Fuse", "Bomb", false}, Lighting{"/Bombs/Fuse", "tank", false},
                      Lighting{"/Bombs/Rearm", "Player", true},
                      Lighting{"/Bombs/Rearm", "EnemyCollider", true}, Lighting{"/Bombs/Rearm", "Bomb", true},
                      Lighting{"/Bombs/Rearm", "Untagged", false}));

TEST_F(Bombs, AFuseLitByAnEnemyBurnsTenFramesOnTheHudThenItsBlastDestroysTheEnemy) {
    rw::SceneObject& enemy = spawn("Enemy", {100.0f, 0.0f, 100.0f});
    // The reference turns false once the enemy is destroyed, when the plain C++ reference may no
    // longer be used.
    const rw::Ref<rw::SceneObject> ref(enemy);
    ASSERT_TRUE(until_lit());
    // This drops what was heard up to the lighting frame. That frame already filled the bar to
    // 0.1, so the nine frames below give nine hisses, and the ninth sets off the blast.
    audio.sounds.clear();
    for (int update = 1; update < 10; ++update) {
        SCOPED_TRACE("update " + std::to_string(update));
        EXPECT_TRUE(shown("/HUD/FuseIcon"));
        EXPECT_TRUE(bar().enabled());
        EXPECT_NEAR(bar().fill_amount(), 0.1f * static_cast<float>(update), 1e-5f);
        EXPECT_FALSE(shown("/Bombs/Blast"));
        frames(1);
    }
    EXPECT_TRUE(shown("/Bombs/Blast"));
    EXPECT_FALSE(shown("/Bombs/Fuse")) << "a fuse goes off once";
    EXPECT_FALSE(shown("/HUD/FuseIcon"));
    EXPECT_FALSE(bar().enabled());
    EXPECT_EQ(bar().fill_amount(), 0.0f);
    EXPECT_FALSE(fuse().bombActivate);
    // The fuse hisses while it burns, and the bomb goes off at full size.
    EXPECT_EQ(audio.count("bomb_fuse"), 9u) << "held in every update it burned";
    ASSERT_EQ(audio.count("explosion"), 1u);
    EXPECT_EQ(audio.sounds.back().strength, 1.0f);

    // The blast has only just become active, and physics needs a few frames to find the enemy
    // inside it.
    frames(3);
    EXPECT_FALSE(ref) << "the enemy still inside the blast is destroyed";
    EXPECT_EQ(audio.count("explosion"), 2u) << "the enemy's own death";
    EXPECT_LT(audio.sounds.back().strength, 1.0f) << "a car's death sounds smaller than a bomb";
    // The report is due 3 s after the death. The death fell within the last three frames, at most
    // 0.05 s ago, so 2.9 s is still too early and 3.1 s is late enough.
    seconds(2.9);
    EXPECT_TRUE(reports().empty());
    seconds(0.2);
    EXPECT_EQ(reports(), std::vector<std::string>{"kill"});
}

TEST_F(Bombs, ABlastDestroysThePlayerWhoLitItAndTheLevelHearsThreeSecondsLater) {
    player({100.0f, 0.0f, 100.0f});
    ASSERT_TRUE(until_lit());
    // Nine frames finish the fuse and three more let the blast reach the car.
    frames(12);
    EXPECT_EQ(rw::find_with_tag("Player"), nullptr);
    seconds(3.1);
    EXPECT_EQ(reports(), std::vector<std::string>{"fail"});
}

TEST_F(Bombs, TheBlastActsForFiveSecondsAndACarEnteringLaterIsUnharmed) {
    spawn("Enemy", {100.0f, 0.0f, 100.0f});
    ASSERT_TRUE(until_lit());
    frames(12);
    ASSERT_TRUE(shown("/Bombs/Blast"));
    // The blast covers z from 92 to 108, so cars at 60 and 40 start clear of it, of the fuse and
    // of each other.
    rw::SceneObject& late = spawn("Enemy", {100.0f, 0.0f, 60.0f});
    rw::SceneObject& later = spawn("Enemy", {100.0f, 0.0f, 40.0f});
    const rw::Ref<rw::SceneObject> late_ref(late), later_ref(later);
    seconds(4.5);
    late.transform().set_position({100.0f, 0.0f, 100.0f});
    frames(3);
    EXPECT_FALSE(late_ref) << "still live after 4.5 s";
    // With the frames before it, this comes to about 5.2 s after the blast appeared, while the
    // first car moved in at about 4.6 s.
    seconds(0.6);
    EXPECT_FALSE(shown("/Bombs/Blast"));
    later.transform().set_position({100.0f, 0.0f, 100.0f});
    frames(3);
    EXPECT_TRUE(later_ref);
    EXPECT_EQ(health(later), 100);
}

TEST_F(Bombs, LightingTheRearmingFuseMakesTheFireButtonUsableAtOnceBeforeItsBlast) {
    auto& fire = *object("/HUD/Fire").get_component<rw::Button>();
    // Both switches are turned off and the blast is shown beforehand, so the checks below can only
    // pass if lighting the fuse changes all three.
    fire.interactable = false;
    fire.set_enabled(false);
    object("/Bombs/RearmBlast").set_active(true);
    rw::SceneObject& car = player({-100.0f, 0.0f, 100.0f});
    for (int i = 0; i < 60 && !fire.interactable; ++i) frames(1);
    EXPECT_EQ(BombDetection1::inst.get(), object("/Bombs/Rearm").get_component<BombDetection1>());
    EXPECT_TRUE(fire.interactable);
    EXPECT_TRUE(fire.enabled());
    EXPECT_FALSE(shown("/Bombs/RearmBlast")) << "the blast hides until the fuse has burnt";
    frames(10);
    EXPECT_TRUE(shown("/Bombs/RearmBlast"));
    frames(3);
    // The blast covers z from 135 to 145, while the car at 100 ends at 102.
    EXPECT_EQ(health(car), 100) << "this blast lies away from its fuse";
}

}  // namespace
}  // namespace combat::test
