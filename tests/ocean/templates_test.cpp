// The shipped ocean templates load, spawn and run on their own and together.

#include "ocean/caustics_image_effect.h"
#include "ocean_fixture.h"

namespace ocean::test {
namespace {

using Tidewright::Ocean;

// Spawns the shipped templates straight into a started world, with no scene file, and lets a few
// frames run so that they set themselves up. Each is first tried alone, where nothing it might
// look for is present, and then all together, where the material, mesh, camera values and image
// effect must fit each other. Any error line in the captured log fails a test.
class Templates : public OceanTest {
protected:
    void SetUp() override {
        OceanTest::SetUp();
        start(RAMWAVE_CONTENT_DIR);
    }
    rw::SceneObject& spawn(const std::string& path) {
        // The cast is unchecked, so the path must name a template asset.
        return rw::spawn(static_cast<rw::Template&>(world->content().load_asset(path)));
    }
    void expect_no_errors() const {
        for (const auto& line : capture->lines())
            EXPECT_NE(line.level, rw::runtime::LogLevel::Error) << line.text;
    }
};

TEST_F(Templates, EachRunsAlone) {
    for (const char* path : {"templates/Ocean.json", "templates/Sun.json", "templates/MainCamera.json"}) {
        SCOPED_TRACE(path);
        // Starts again for each template, so that none finds an object left by the one before.
        start(RAMWAVE_CONTENT_DIR);
        spawn(path);
        frames(3);
        expect_no_errors();
    }
}

TEST_F(Templates, TogetherTheyDrawTheOceanThroughTheMainCameraWithCaustics) {
    // The full grid and the caustics from High up (Medium draws the cheaper sea).
    rw::quality::set_level(3);
    rw::SceneObject& sea = spawn("templates/Ocean.json");
    rw::SceneObject& sun = spawn("templates/Sun.json");
    spawn("templates/MainCamera.json");
    frames(3);
    expect_no_errors();

    Ocean* ocean = sea.get_component<Ocean>();
    ASSERT_NE(ocean, nullptr);
    ASSERT_TRUE(ocean->mat);
    for (const char* property :
         {"tw_NormalMap0", "tw_NormalMap1", "tw_FoamMap", "tw_DeepWaterColorUnlit",
          "tw_DeepWaterIntensityZenith", "tw_DeepWaterIntensityHorizon", "tw_DeepWaterIntensityDark"})
        EXPECT_TRUE(ocean->mat->has_property(property)) << property;
    // A grid of 200 by 150 points; halved both ways, as on the lower quality levels, it would have
    // 7500.
    EXPECT_EQ(ocean->meshFilter->mesh->positions.size(), 30000u);
    EXPECT_EQ(ocean->meshRenderer->shared_material(), ocean->mat.get());
    EXPECT_TRUE(written("tw_DeepWaterColor"));
    // The sun shines straight down, matching the overhead light the ocean assumes without a sun link.
    expect_near(-sun.transform().forward(), {0, 1, 0}, 1e-6f);
    EXPECT_NE(sun.get_component<rw::Light>(), nullptr);

    rw::Camera* cam = rw::Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->depth_texture_mode, rw::DepthTextureMode::DepthNormals);
    for (const char* value :
         {"tw_Proj", "tw_InvView", "tw_ViewCorner0", "tw_ViewCorner3", "tw_ViewSpaceUpDir", "tw_InvViewProj"})
        EXPECT_TRUE(written(value)) << value;
    auto* caustics = cam->get_component<Tidewright::CausticsImageEffect>();
    ASSERT_TRUE(caustics && caustics->mat);
    EXPECT_TRUE(caustics->mat->has_property("tw_Pattern0") && caustics->mat->has_property("tw_Pattern1"));
    // Exactly one blit, and it must exist before the next line reads its material.
    ASSERT_EQ(render_of(*cam).blits.size(), 1u);
    EXPECT_EQ(render_of(*cam).blits[0].material.get(), caustics->mat.get());
}

}  // namespace
}  // namespace ocean::test
