// Set dressing: the crowd's sprite-sheet cycle on its own material copy, the billboards' turns towards
// and away from the camera, and the spinner's turn per frame.

#include <gtest/gtest.h>

#include "combat/animate_crowd.h"
#include "combat/look_at_camera.h"
#include "combat/rotation.h"
#include "combat_fixture.h"
#include "platform/render.h"
#include "tests/support/near.h"

namespace combat::test {
namespace {

// Checks three kinds of scenery by running frames and reading back texture offsets and transform
// directions. The fixture only writes the crowd and camera templates; each test builds its own
// objects, so no order between tests matters. The crowd is stepped both by direct calls to Anim
// and by the clock, on two separate instances so that the counts do not mix.
class SetPieces : public CombatTest {
protected:
    // A scale of 0.5 by 0.25 divides the sheet into two columns and four rows, the eight cells of
    // the cycle. The template names one material asset for every crowd, which is what makes the
    // later check for separate copies meaningful.
    void SetUp() override {
        CombatTest::SetUp();
        content.write("materials/Crowd.json", R"({"kind":"material","shader":"Standard",
                          "textures":{"_MainTex":{"scale":[0.5,0.25]}}})");
        content.write("templates/Crowd.json", R"({"kind":"template","root":{"name":"Crowd","components":[
                          {"$type":"MeshRenderer","materials":["asset:materials/Crowd.json"]},
                          {"$type":"Animate_Crowd"}]}})");
        content.write("templates/Camera.json", R"({"kind":"template","root":{"name":"Camera",
                          "tag":"MainCamera","components":[{"$type":"Camera"}]}})");
    }
    static rw::Vec2 cell(const rw::SceneObject& crowd) {
        return crowd.get_component<rw::MeshRenderer>()->shared_material()->get_texture_offset("_MainTex");
    }
};

TEST_F(SetPieces, TheCrowdShowsTheEightCellsInTurnOnItsOwnMaterial) {
    rw::SceneObject& crowd = spawn("Crowd", {0, 0, 0});
    rw::SceneObject& neighbour = spawn("Crowd", {2, 0, 0});
    frames(1);
    auto& animation = *crowd.get_component<Animate_Crowd>();
    EXPECT_GE(animation.StartDelay, 0.1f);
    EXPECT_LE(animation.StartDelay, 0.75f);

    const rw::Vec2 cells[] = {{0, 0},       {0.5f, 0},  {0, 0.25f},    {0.5f, 0.25f}, {0, 0.5f},
                              {0.5f, 0.5f}, {0, 0.75f}, {0.5f, 0.75f}, {0, 0}};
    // Anim shows the cell for the current step and then moves on, so the first call shows {0, 0}.
    // The ninth call wraps round to that cell again and leaves step at 1.
    for (const rw::Vec2 expected : cells) {
        animation.Anim();
        EXPECT_EQ(cell(crowd), expected);
    }
    EXPECT_EQ(animation.step, 1);
    EXPECT_NE(crowd.get_component<rw::MeshRenderer>()->shared_material(),
              neighbour.get_component<rw::MeshRenderer>()->shared_material())
        << "each crowd animates a copy of the shared material";

    // Run by the clock: the first cell after the start delay, then one every TimeDiff.
    const auto& clocked = *neighbour.get_component<Animate_Crowd>();
    // The samples lie 0.05 s before the first change, then 0.05 s and 0.15 s after it, so a frame
    // more or less does not matter. The delay is at least 0.1, which keeps this wait positive.
    seconds(clocked.StartDelay - 0.05);
    EXPECT_EQ(clocked.step, 0);
    seconds(0.1);
    EXPECT_EQ(clocked.step, 1);
    seconds(0.1);
    EXPECT_EQ(clocked.step, 2);
}

TEST_F(SetPieces, BillboardsFaceTheCameraOrTurnTheirBackToIt) {
    spawn("Camera", {0, 10, -20});
    rw::SceneObject& sign = world->create_object("Sign");
    sign.add_component<LookAtCamera>();
    rw::SceneObject& bar = world->create_object("Bar");
    bar.transform().set_position({4, 0, 0});
    bar.add_component<BarLookAtCamera>();
    frames(1);
    // The sign is at the origin, so the direction to the camera is the camera's own position. For
    // the bar it is (-4, 10, -20), and its forward must be the exact opposite.
    rw::test::expect_near(sign.transform().forward(), rw::math::normalized({0, 10, -20}), 1e-5f);
    rw::test::expect_near(bar.transform().forward(), rw::math::normalized({4, -10, 20}), 1e-5f);
}

TEST_F(SetPieces, TheSpinnerTurnsADegreeEachFrameWhateverTheFrameRate) {
    for (const float fps : {60.0f, 30.0f}) {
        SCOPED_TRACE(fps);
        rw::SceneObject& spinner = world->create_object("Spinner");
        spinner.add_component<rotation>();
        // The frame time is set before the spinner's first frame, so all its frames have the same
        // length.
        driver->set_frame_time(1.0f / fps);
        frames(1);
        // The reference direction is taken after the first frame, so a turn made in it is not part
        // of the measured angle.
        const rw::Vec3 up = spinner.transform().up();
        seconds(0.5);
        // Half a second: 30 or 15 frames, so 30° or 15° about the x axis.
        const float degrees = glm::degrees(std::acos(glm::dot(up, spinner.transform().up())));
        // The angle from acos has no sign, so this tests how far the spinner turned, not which
        // way. The next check, with right still along x, fixes the axis.
        EXPECT_NEAR(degrees, fps / 2.0f, 1e-2f);
        EXPECT_NEAR(spinner.transform().right().x, 1.0f, 1e-6f);
        rw::destroy(spinner);
    }
}

}  // namespace
}  // namespace combat::test
