// The lock-on overlay: which targets get a marker (the locator's cone and distance, the camera's view),
// where the markers and the crosshair are drawn as recorded overlay commands, the crosshair's glide, the
// lock after a target has been held, the switches, missing textures and the camera picked again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "combat/ra_cast_in.h"
#include "combat/target_locator.h"
#include "combat_fixture.h"
#include "tests/support/near.h"

namespace combat::test {
namespace {

// Checks the overlay by placing a camera, a locator and targets, running frames and reading back
// the recorded draw commands as text. The fixture writes the textures and templates, spawns the
// camera and sets up the locator before running one frame, so every test starts with one overlay
// pass already done. Tests then move or switch things and run another frame, since the drawn
// output describes the last pass only. The lead point calculation is tested apart from the scene,
// as it needs no world.
class LockOn : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        content.write("textures/LockOn.json", R"({"kind":"texture","width":64,"height":64})");
        content.write("textures/Locked.json", R"({"kind":"texture","width":80,"height":40})");
        // The odd height shows how half the size is rounded when the crosshair is centred: 31 / 2
        // counts as 15.
        content.write("textures/Crosshair.json", R"({"kind":"texture","width":32,"height":31})");
        content.write("textures/HitMarker.json", R"({"kind":"texture","width":20,"height":20})");
        content.write("templates/Camera.json",
                      R"({"kind":"template","root":{"name":"Camera","tag":"MainCamera",
                          "components":[{"$type":"Camera"}]}})");
        content.write("templates/Rattler.json",
                      R"({"kind":"template","root":{"name":"Rattler","tag":"Enemy"}})");
        camera = &spawn("Camera", {0, 0, 0});
        rw::SceneObject& holder = world->create_object("Locator");
        locator = &holder.add_component<TargetLocator>();
        locator->OnActive = locator->Seeker = locator->ShowCrosshair = true;
        locator->TargetLockOnTexture = &texture("LockOn");
        locator->TargetLockedTexture = &texture("Locked");
        locator->CrosshairTexture = &texture("Crosshair");
        locator->HitTexture = &texture("HitMarker");
        locator->AimPoint = {0, 0, 100};
        // This first pass already moves the crosshair a fifth of its way, which the glide test
        // counts on.
        frames(1);
    }
    rw::Texture& texture(const std::string& name) {
        return dynamic_cast<rw::Texture&>(world->content().load_asset("textures/" + name + ".json"));
    }
    // The frame after spawning gives the locator a pass in which to see the target before the
    // caller looks at the drawing.
    rw::SceneObject& target(rw::Vec3 at) {
        rw::SceneObject& t = spawn("Rattler", at);
        frames(1);
        return t;
    }
    /// The commands of the last overlay pass that contain `text`.
    std::vector<std::string> drawn(std::string_view text = "") const {
        // Commands are matched by substring, so a texture's name selects its draws. "LockOn" does
        // not occur in "Locked", which keeps the two markers apart.
        std::vector<std::string> lines;
        for (const auto& d : world->overlay_draws())
            if (const std::string line = rw::runtime::overlay_line(d); line.find(text) != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    rw::SceneObject* camera = nullptr;
    TargetLocator* locator = nullptr;
};

struct Placement {
    const char* what;
    rw::Vec3 locator;
    rw::Vec3 target;
    bool marked;
};

// The fixture already derives from a test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second test base.
class LockOnCone : public LockOn, public ::testing::WithParamInterface<Placement> {};

TEST_P(LockOnCone, MarkedOnlyInsideTheConeAndDistanceAndInView) {
    const Placement& p = GetParam();
    // The locator moves before the target is spawned, because the helper's frame is the pass being
    // judged. The camera stays at the origin, so the cone and the view can disagree.
    locator->transform().set_position(p.locator);
    target(p.target);
    EXPECT_EQ(drawn("LockOn").size(), p.marked ? 1u : 0u) << testing::PrintToString(drawn());
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, LockOnCone,
    ::testing::Values(Placement{"cosine exactly 0.8", {0, 0, 0}, {6, 0, 8}, true},
                      Placement{"just outside the cone", {0, 0, 0}, {6.1f, 0, 8}, false},
                      Placement{"just inside the distance", {0, 0, 0}, {0, 0, 199.9f}, true},
                      Placement{"exactly at the distance", {0, 0, 0}, {0, 0, 200}, false},
                      Placement{"ahead of the locator, behind the camera", {0, 0, -50}, {0, 0, -10}, false}),
    [](const auto& case_info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so spaces and
        // punctuation are replaced. The cast to unsigned char is needed because isalnum is
        // undefined for negative values.
        std::string name = case_info.param.what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; },
            '_');
        return name;
    });

TEST_F(LockOn, TheMarkerStandsOnTheTargetsScreenPoint) {
    target({0, 0, 100});  // the middle of the 1920 × 1080 screen
    // The 64 by 64 marker is centred across, 960 - 32 = 928, but its lower edge rests on the
    // point: 540 - 64 = 476.
    EXPECT_EQ(drawn("LockOn"), std::vector<std::string>{"texture LockOn 928 476 64 64"});
}

TEST_F(LockOn, TheCrosshairGlidesInFromTheBottomLeftAFifthPerPass) {
    // After one pass a fifth of the way to the middle (960, 540), after two pass 9/25 of it.
    EXPECT_EQ(drawn("Crosshair"), std::vector<std::string>{"texture Crosshair 176 957 32 31"});
    frames(1);
    // The position is kept with y upwards while drawing counts from the top. After two passes x is
    // 192 + (960 - 192) / 5 = 345.6. The texture's corner is then 345.6 - 16 = 329.6 across and
    // 1080 - 194.4 - 15 = 870.6 down.
    rw::test::expect_near(locator->crosshairPos, {345.6f, 194.4f, locator->crosshairPos.z}, 1e-3f);
    EXPECT_EQ(drawn("Crosshair"), std::vector<std::string>{"texture Crosshair 329.6 870.6 32 31"});
    // An aim point behind the camera has no screen point: the crosshair holds still, undrawn.
    const rw::Vec3 held = locator->crosshairPos;
    locator->AimPoint = {0, 0, -100};
    frames(1);
    EXPECT_EQ(locator->crosshairPos, held);
    EXPECT_TRUE(drawn("Crosshair").empty());
}

TEST_F(LockOn, TheSwitchesAndMissingTexturesLeaveOutTheirPartOnly) {
    target({0, 0, 100});
    struct Case {
        const char* what;
        void (*set)(TargetLocator&);
        std::size_t markers, crosshairs;
    };
    // Each row turns off one thing and gives the number of markers and crosshairs left. ShowHUD
    // and Seeker affect the marker alone, while OnActive removes both.
    for (const Case& c :
         {Case{"paused", [](TargetLocator& t) { t.ShowHUD = false; }, 0, 1},
          Case{"off", [](TargetLocator& t) { t.OnActive = false; }, 0, 0},
          Case{"no seeker", [](TargetLocator& t) { t.Seeker = false; }, 0, 1},
          Case{"no crosshair", [](TargetLocator& t) { t.ShowCrosshair = false; }, 1, 0},
          Case{"no marker texture", [](TargetLocator& t) { t.TargetLockOnTexture = nullptr; }, 0, 1},
          Case{"no crosshair texture", [](TargetLocator& t) { t.CrosshairTexture = nullptr; }, 1, 0}}) {
        SCOPED_TRACE(c.what);
        c.set(*locator);
        frames(1);
        EXPECT_EQ(drawn("LockOn").size(), c.markers);
        EXPECT_EQ(drawn("Crosshair").size(), c.crosshairs);
        // Everything a row can change is put back, so no row inherits the previous one's setting.
        locator->OnActive = locator->Seeker = locator->ShowHUD = locator->ShowCrosshair = true;
        locator->TargetLockOnTexture = &texture("LockOn");
        locator->CrosshairTexture = &texture("Crosshair");
    }
}

TEST_F(LockOn, ATargetHeldInTheConeLocksAndShowsItsNameAndDistance) {
    rw::SceneObject& rattler = target({0, 0, 41.5f});
    // The lock needs about two seconds in the cone: at 1.9 the target is a candidate, at 2.1 it is
    // locked.
    seconds(1.9);
    EXPECT_EQ(locator->locked_target(), nullptr);
    EXPECT_EQ(locator->lock_candidate(), &rattler);
    seconds(0.2);
    ASSERT_EQ(locator->locked_target(), &rattler);
    // Unlike the marker, the lock texture is centred both ways: 960 - 40 = 920 and 540 - 20 = 520.
    // The label starts at its right edge, 1000, and the distance 41.5 is cut to 41.
    EXPECT_EQ(drawn("Locked"), std::vector<std::string>{"texture Locked 920 520 80 40"});
    EXPECT_EQ(drawn("label"), std::vector<std::string>{"label 1000 540 200 30 Rattler(Clone) 41m."});
    EXPECT_EQ(drawn("LockOn").size(), 1u) << "the locked target keeps its marker";

    // Leaving the cone drops the lock and starts the count again.
    rattler.transform().set_position({50, 0, 41.5f});
    // At (50, 0, 41.5) the cosine is about 0.64, well below 0.8, and a single pass is enough to
    // lose the lock.
    frames(1);
    EXPECT_EQ(locator->locked_target(), nullptr);
    EXPECT_TRUE(drawn("label").empty());
    rattler.transform().set_position({0, 0, 41.5f});
    // One second after the return is too short for a new lock, though the target has been in the
    // cone for longer in total.
    seconds(1.0);
    EXPECT_EQ(locator->locked_target(), nullptr);
    // Switched off (as by a rocket hit): no marker, no lock.
    seconds(1.1);
    ASSERT_EQ(locator->locked_target(), &rattler);
    rattler.set_active(false);
    frames(1);
    EXPECT_EQ(locator->locked_target(), nullptr);
    EXPECT_TRUE(drawn("LockOn").empty());
    EXPECT_TRUE(drawn("Locked").empty());
}

TEST_F(LockOn, ADestroyedCameraIsReplacedByTheNextMainCamera) {
    EXPECT_EQ(locator->CurrentCamera.get(), camera->get_component<rw::Camera>());
    rw::destroy(*camera);
    rw::SceneObject& next = spawn("Camera", {0, 0, 0});
    // The new camera carries the same tag. A crosshair drawn afterwards shows that the aim point
    // is projected again.
    frames(2);
    EXPECT_EQ(locator->CurrentCamera.get(), next.get_component<rw::Camera>());
    EXPECT_EQ(drawn("Crosshair").size(), 1u);
}

TEST_F(LockOn, TheCrosshairShowsWhereTheRocketGoes) {
    rw::SceneObject& car = player();
    spawn("Enemy", {0, 0, 40});
    frames(2);
    // Rockets fly straight from the muzzle, 0.4 up and 4.8 ahead of the car: the aim point is where that
    // line meets the enemy's 4-long box, not where the higher aim ray does.
    rw::test::expect_near(locator->AimPoint, {0, 0.4f, 38}, 1e-3f);
    // Facing away from the enemy nothing is hit, so the aim point lies 1000 from the muzzle: -4.8
    // - 1000 = -1004.8.
    car.transform().set_rotation(rw::math::euler(0.0f, 180.0f, 0.0f));
    frames(1);
    rw::test::expect_near(locator->AimPoint, {0, 0.4f, -1004.8f}, 1e-2f);
}

TEST_F(LockOn, AHitFlashesItsMarkerOnTheCrosshairForAMoment) {
    EXPECT_TRUE(drawn("HitMarker").empty());
    TargetLocator::report_hit();
    frames(1);
    EXPECT_EQ(drawn("HitMarker").size(), 1u);
    // Waits slightly longer than the locator's own setting, so the test still holds if that
    // duration changes.
    seconds(locator->HitSeconds + 0.05);
    EXPECT_TRUE(drawn("HitMarker").empty());
}

TEST(LeadPoint, IsWhereAStraightShotMeetsAMovingTarget) {
    struct Case {
        const char* what;
        rw::Vec3 target, velocity;
        bool meets;
    };
    const rw::Vec3 muzzle{0.0f, 0.0f, 0.0f};
    constexpr float speed = 200.0f;
    // For the crossing target 200t must equal the length of (30t, 0, 100), which gives t of about
    // 0.506 and a lead of about 15.2 in x. At 250 the target outruns the shot of 200. At 2000 a
    // meeting point exists after 10 seconds, but that is beyond the time allowed.
    for (const Case& c :
         {Case{"standing", {0, 0, 100}, {0, 0, 0}, true}, Case{"crossing", {0, 0, 100}, {30, 0, 0}, true},
          Case{"closing", {0, 0, 100}, {0, 0, -40}, true},
          Case{"fleeing faster than a rocket", {0, 0, 100}, {0, 0, 250}, false},
          Case{"too far to reach in time", {0, 0, 2000}, {0, 0, 0}, false}}) {
        SCOPED_TRACE(c.what);
        const std::optional<rw::Vec3> lead = lead_point(muzzle, speed, c.target, c.velocity);
        ASSERT_EQ(lead.has_value(), c.meets);
        if (!lead) continue;
        // The target gets there in the time the rocket needs to cover the way.
        const float t = glm::length(*lead - muzzle) / speed;
        rw::test::expect_near(*lead, c.target + c.velocity * t, 1e-3f);
    }
}

}  // namespace
}  // namespace combat::test
