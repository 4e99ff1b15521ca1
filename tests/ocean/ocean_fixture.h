/*
 * Gives the ocean tests a running world that knows the game's types, builders that place objects
 * in it, and readers for what a frame produced. The builders work on the current world, so a test
 * that calls start() again has to build its objects anew. The readers report results of rendering,
 * so at least one frame must run before they have anything to show.
 */
#pragma once
// A headless world with the game's types, and small builders for oceans, cameras, suns and materials.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/register_all_types.h"
#include "ocean/ocean.h"
#include "platform/math.h"
#include "platform/render.h"
#include "runtime/content/content.h"
#include "runtime/core/fixture.h"
#include "runtime/render/render_system.h"
#include "tests/support/near.h"
#include "tests/support/tag.h"

namespace ocean::test {

using rw::Vec2;
using rw::Vec3;
using rw::Vec4;
using rw::test::expect_near;
using rw::test::tag;

class OceanTest : public rw::test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Done before the world starts; tests that start again later do not repeat it.
        rw::app::register_all_types();
        start();
    }

    /// An ocean object at height `y` (its renderer and mesh holder are added with it).
    Tidewright::Ocean& make_ocean(float y = 0.0f) {
        rw::SceneObject& o = world->create_object("Ocean");
        // The height is set before the component is added, yet height queries ignore it until the
        // first update.
        o.transform().set_position({0.0f, y, 0.0f});
        return o.add_component<Tidewright::Ocean>();
    }
    /// A material with every property the ocean reads.
    rw::Material& ocean_material() {
        rw::Material& m = material("Tidewright/Ocean");
        // The normal maps have different scales on each axis, so swapped axes or swapped maps
        // change the result.
        m.set_texture_scale("tw_NormalMap0", {2.0f, 3.0f});
        m.set_texture_scale("tw_NormalMap1", {0.5f, 0.25f});
        m.set_texture_scale("tw_FoamMap", {4.0f, 4.0f});
        m.set_color("tw_DeepWaterColorUnlit", {0.2f, 0.4f, 0.6f, 0.8f});
        m.set_float("tw_DeepWaterIntensityZenith", 1.5f);
        m.set_float("tw_DeepWaterIntensityHorizon", 0.5f);
        m.set_float("tw_DeepWaterIntensityDark", 0.1f);
        return m;
    }
    rw::Material& material(const std::string& shader) {
        // The world's content takes ownership, so the caller gets a plain reference and must not
        // delete it.
        auto& m = static_cast<rw::Material&>(world->content().adopt(std::make_unique<rw::Material>()));
        m.shader = shader;
        return m;
    }
    rw::Camera& make_camera(Vec3 position, Vec3 euler = Vec3(0.0f), const std::string& name = "Camera") {
        rw::SceneObject& o = world->create_object(name);
        o.transform().set_position(position);
        // Angles are in degrees, and a positive x tilts the view downwards.
        o.transform().set_rotation(rw::math::euler(euler));
        return o.add_component<rw::Camera>();
    }
    /// A light shining along the forward axis of the rotation.
    rw::Light& make_sun(rw::Quat rotation) {
        rw::SceneObject& o = world->create_object("Sun");
        // A rotation of 90 degrees about x makes the light shine straight down, which is a sun
        // overhead.
        o.transform().set_rotation(rotation);
        return o.add_component<rw::Light>();
    }

    std::optional<Vec4> vector(const std::string& name) const { return rw::shader_globals::get_vector(name); }
    std::optional<rw::Mat4> matrix(const std::string& name) const {
        return rw::shader_globals::get_matrix(name);
    }
    bool written(const std::string& name) const { return world->shader_values.contains(name); }
    const rw::runtime::RenderSystem::CameraRender& render_of(const rw::Camera& cam) const {
        for (const auto& r : rw::runtime::RenderSystem::of(*world).last_frame())
            if (r.camera.get() == &cam) return r;
        // Reached when the camera did not take part in the last frame, for example because no
        // frame has run since it was made. The exception fails the test.
        throw std::runtime_error("camera not rendered");
    }
};

}  // namespace ocean::test
