// The caustics full-screen pass and the ocean camera's depth mode.

#include <cmath>

#include "ocean/caustics_image_effect.h"
#include "ocean/ocean_camera.h"
#include "ocean_fixture.h"

namespace ocean::test {
namespace {

using Tidewright::CausticsImageEffect;
using Tidewright::OceanCamera;

// Checks two camera components by letting frames run and reading back what the camera rendered.
// For the caustics effect that means its scrolling offsets, the values on its material, the blit
// it issues and the shader globals it sets. For the ocean camera it means the depth mode left on
// the camera and recorded with the render. Tests attach a component to a camera, advance at least
// one frame and then inspect the result; those with several cases call start() again to begin
// clean.
class CausticsTest : public OceanTest {
protected:
    /// A camera carrying the effect, with a material that has both patterns (tilings 2 and 0.5).
    CausticsImageEffect& effect_on(rw::Camera& cam, bool with_material = true) {
        auto& effect = cam.object().add_component<CausticsImageEffect>();
        if (with_material) {
            rw::Material& m = material("Tidewright/Caustics");
            // The two tilings differ, so mixing up the patterns or leaving out the scaling gives a
            // wrong offset.
            m.set_texture_scale("tw_Pattern0", {2.0f, 2.0f});
            m.set_texture_scale("tw_Pattern1", {0.5f, 0.5f});
            effect.mat = &m;
        }
        return effect;
    }
};

TEST_F(CausticsTest, PatternsScrollFromTheirDefaultsAndReachTheMaterialTiled) {
    rw::Camera& cam = make_camera({0, 5, 0});
    CausticsImageEffect& effect = effect_on(cam);
    frames(60);
    const float t = static_cast<float>(world->game_time());
    EXPECT_NEAR(effect.patternOffset0.x, t, 1e-5f);
    EXPECT_NEAR(effect.patternOffset0.y, 0.0f, 1e-6f);
    // The first pattern moves along +x at speed 1. The second moves at speed 0.5 in the direction
    // (-sin 10°, cos 10°), so at t = 1 its offset is about (-0.087, 0.492).
    EXPECT_NEAR(effect.patternOffset1.x, -0.173648f * 0.5f * t, 1e-5f);
    EXPECT_NEAR(effect.patternOffset1.y, 0.984808f * 0.5f * t, 1e-5f);
    // The material receives the offset multiplied by the tiling: with tiling 0.5, a second offset
    // of (-0.087, 0.492) arrives as about (-0.043, 0.246).
    EXPECT_EQ(effect.mat->get_texture_offset("tw_Pattern0"), effect.patternOffset0 * 2.0f);
    EXPECT_EQ(effect.mat->get_texture_offset("tw_Pattern1"), effect.patternOffset1 * 0.5f);
    const auto& blits = render_of(cam).blits;
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].material.get(), effect.mat.get());
    EXPECT_EQ(blits[0].destination, "screen");
}

TEST_F(CausticsTest, WithoutAMaterialTheImagePassesThroughAndNothingIsWritten) {
    rw::Camera& cam = make_camera({0, 5, 0});
    CausticsImageEffect& effect = effect_on(cam, false);
    frames(3);
    // Scrolling goes on without a material; just the output to shaders is left out.
    EXPECT_GT(effect.patternOffset0.x, 0.0f);
    ASSERT_EQ(render_of(cam).blits.size(), 1u);
    EXPECT_FALSE(render_of(cam).blits[0].material);
    EXPECT_TRUE(world->shader_values.empty());

    // A material without "tw_Pattern0" still draws the image, but gets no values.
    effect.mat = &material("Plain");
    // The material was swapped after the last render, so another frame is needed before the blit
    // shows it.
    frames(1);
    EXPECT_EQ(render_of(cam).blits[0].material.get(), effect.mat.get());
    EXPECT_TRUE(world->shader_values.empty());
}

TEST_F(CausticsTest, ZenithScalarIsTheSunsHeightAboveTheHorizon) {
    struct Case {
        const char* sun;
        bool has_sun;
        rw::Quat rotation;
        float zenith;
    };
    // The value is the sine of the sun's height, cut off at 0. At 30 degrees it is 0.5; at -20
    // degrees the sine is about -0.34 and becomes 0. Without a sun it is 1.
    const Case cases[] = {
        {"overhead", true, rw::math::euler(90, 0, 0), 1.0f},
        {"30 degrees up", true, rw::math::euler(30, 0, 0), 0.5f},
        {"below the horizon", true, rw::math::euler(-20, 0, 0), 0.0f},
        {"none", false, {}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sun);
        // Removes the previous case's camera and effect, which would otherwise set the same
        // global.
        start();
        CausticsImageEffect& effect = effect_on(make_camera({0, 5, 0}));
        if (c.has_sun) effect.sun = &make_sun(c.rotation);
        frames(1);
        ASSERT_TRUE(rw::shader_globals::get_float("tw_ZenithScalar"));
        EXPECT_NEAR(*rw::shader_globals::get_float("tw_ZenithScalar"), c.zenith, 1e-6f);
    }
}

TEST_F(CausticsTest, ViewSpaceUpAndInverseViewProjectionComeFromTheRenderingCamera) {
    rw::Camera& level = make_camera({3, 5, -2}, {0, 37, 0}, "Level");
    effect_on(level);
    frames(1);
    // Turning about the vertical axis and moving the camera leave up unchanged. The w of 0 marks a
    // direction, so the camera's position must not leak in.
    expect_near(*vector("tw_ViewSpaceUpDir"), {0, 1, 0, 0}, 1e-6f);

    // Pitched 30 degrees down: world up leans back towards the viewer (+z in view space).
    start();
    rw::Camera& pitched = make_camera({3, 5, -2}, {30, 0, 0}, "Pitched");
    effect_on(pitched);
    frames(1);
    // cos 30° is about 0.866 and sin 30° is 0.5, the upright and backward parts of world up.
    expect_near(*vector("tw_ViewSpaceUpDir"), {0, std::cos(glm::radians(30.0f)), 0.5f, 0}, 1e-6f);
    // The matrix takes a point's clip position back to the point.
    const Vec3 point = pitched.transform().position() + pitched.transform().forward() * 40.0f + Vec3(2, 1, 0);
    const Vec4 clip = pitched.projection_matrix() * pitched.world_to_camera_matrix() * Vec4(point, 1.0f);
    const Vec4 back = *matrix("tw_InvViewProj") * clip;
    // Dividing by w makes the comparison independent of the overall scale of the matrix.
    expect_near(Vec3(back) / back.w, point, 1e-3f);
}

TEST_F(CausticsTest, OceanCameraReducesAnyDepthModeToDepthAndNormalsAlone) {
    using Mode = rw::DepthTextureMode;
    // Includes modes that lack the wanted flag, modes with extra flags to remove, and the wanted
    // mode itself, which must stay as it is.
    const Mode cases[] = {Mode::None,
                          Mode::Depth,
                          Mode::MotionVectors,
                          Mode::DepthNormals | Mode::MotionVectors,
                          Mode::Depth | Mode::DepthNormals,
                          Mode::DepthNormals};
    for (const Mode mode : cases) {
        SCOPED_TRACE(static_cast<int>(mode));
        start();
        rw::Camera& cam = make_camera({0, 5, 0});
        cam.object().add_component<OceanCamera>();
        // Set after the component was added, so the reduction has to happen during the frame and
        // not just on creation.
        cam.depth_texture_mode = mode;
        frames(1);
        EXPECT_EQ(cam.depth_texture_mode, Mode::DepthNormals);
        // The render's own record must agree, so the mode has to be changed before the camera
        // renders.
        EXPECT_EQ(render_of(cam).depth_texture_mode, Mode::DepthNormals);
    }
}

TEST_F(CausticsTest, CameraEffectsAddTheirCameraWhenMissing) {
    rw::SceneObject& bare = world->create_object("Bare");
    bare.add_component<OceanCamera>();
    bare.add_component<CausticsImageEffect>();
    // The second component must reuse the camera that the first one brought in.
    EXPECT_EQ(bare.get_components<rw::Camera>().size(), 1u);
}

}  // namespace
}  // namespace ocean::test
