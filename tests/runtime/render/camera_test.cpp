// Cameras and the headless render step: projections, the main and current camera, hooks, full-screen
// passes and their order.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"
#include "runtime/content/content.h"
#include "runtime/core/fixture.h"
#include "runtime/render/render_system.h"
#include "tests/support/near.h"
#include "tests/support/tag.h"

namespace rw::test {
namespace {

using runtime::RenderSystem;

// The list is a function-local static, so it outlives each test and has to be cleared in SetUp.
// Hooks and passes write to the same list, which lets a test compare their order relative to each
// other as well as within each kind.
std::vector<std::string>& events() {
    static std::vector<std::string> list;
    return list;
}

/// Registers a pre-cull and a post-render hook while enabled; each records "<label>.<moment>:<camera>".
class HookProbe : public Component {
public:
    std::string label = "h";
    // Makes the pre-cull hook throw after it has recorded its event; the post-render hook ignores
    // it.
    bool fail = false;
    void on_enable() override {
        // The lambdas capture this, so the ids are kept and on_disable gives both hooks back
        // before the component can go away. Enabling again registers a new pair.
        pre = Camera::add_pre_cull_hook(*this, [this](Camera& c) {
            // The suffix appears only when Camera::current() is not the camera handed to the hook.
            // An expected entry such as "h.pre:B" therefore also checks that B was current at that
            // moment.
            events().push_back(label + ".pre:" + c.name() +
                               (Camera::current() == &c ? "" : " (not current)"));
            // Thrown after the push, so a failing hook still leaves its ".pre" entry in the list.
            if (fail) throw std::runtime_error("hook failed");
        });
        post = Camera::add_post_render_hook(
            *this, [this](Camera& c) { events().push_back(label + ".post:" + c.name()); });
    }
    void on_disable() override {
        Camera::remove_hook(pre);
        Camera::remove_hook(post);
    }
    CameraHookId pre{};
    CameraHookId post{};
};

/// A full-screen pass: through `material` when set, else a copy.
class PassProbe : public Component, public ImageEffect {
public:
    Ref<Material> material;
    // Logs the names of both images, so a test can follow which image each pass reads and which it
    // writes. The blit goes into the frame's record with its material, or with none for a plain
    // copy.
    void on_render_image(const RenderImage& source, RenderImage& destination) override {
        events().push_back("pass:" + source.name + "->" + destination.name);
        if (material)
            graphics::blit(source, destination, *material);
        else
            graphics::blit(source, destination);
    }
};

class CameraTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // SetUp runs for every test but the registry is one per process, so the static initialiser
        // makes the registration happen once.
        static const bool registered = [] {
            TypeRegistry::instance().component<HookProbe>("HookProbe");
            TypeRegistry::instance().component<PassProbe>("PassProbe");
            return true;
        }();
        (void)registered;
        // Entries from the previous test would otherwise still be at the front of the list.
        events().clear();
        start();
    }

    // Each call makes a new object, so the order of calls in a test is the creation order that
    // breaks ties between cameras.
    Camera& camera(const std::string& name, Vec3 position = Vec3(0.0f), Vec3 euler = Vec3(0.0f)) {
        SceneObject& o = world->create_object(name);
        o.transform().set_position(position);
        o.transform().set_rotation(math::euler(euler));
        return o.add_component<Camera>();
    }
    // Camera names in the order the last frame rendered them, taken from the render system's own
    // record rather than from the hooks.
    std::vector<std::string> rendered() const {
        std::vector<std::string> names;
        for (const auto& r : RenderSystem::of(*world).last_frame()) names.push_back(r.camera_name);
        return names;
    }
};

TEST_F(CameraTest, MatricesFollowTheOpenGlConventionForAnyPose) {
    // The pose is off the origin and turned about all three axes, so a swapped axis or a wrong
    // sign cannot cancel out.
    Camera& cam = camera("Cam", {3.0f, 4.0f, -5.0f}, {20.0f, 135.0f, 10.0f});
    cam.near_clip_plane = 0.5f;
    cam.far_clip_plane = 200.0f;
    const Vec3 forward = cam.transform().forward();
    const Mat4 view = cam.world_to_camera_matrix();
    const Mat4 clip = cam.projection_matrix() * view;

    // Straight ahead at depth d: view space (0, 0, -d); the near plane at clip z -1, the far at +1.
    expect_near(Vec3(view * Vec4(cam.transform().position() + forward * 7.0f, 1.0f)), {0.0f, 0.0f, -7.0f},
                1e-4f);
    // Clip coordinates are homogeneous: z has to be divided by w before it can be compared with -1
    // and +1. The two points lie exactly on the planes set above, 0.5 and 200 ahead.
    const Vec4 near = clip * Vec4(cam.transform().position() + forward * 0.5f, 1.0f);
    const Vec4 far = clip * Vec4(cam.transform().position() + forward * 200.0f, 1.0f);
    EXPECT_NEAR(near.z / near.w, -1.0f, 1e-4f);
    EXPECT_NEAR(far.z / far.w, 1.0f, 1e-3f);
    // The camera's right and up axes stay right and up in view space.
    EXPECT_NEAR((view * Vec4(cam.transform().right(), 0.0f)).x, 1.0f, 1e-5f);
    EXPECT_NEAR((view * Vec4(cam.transform().up(), 0.0f)).y, 1.0f, 1e-5f);
    // The two matrices must undo each other, so an arbitrary point such as (1, 2, 3) comes back
    // unchanged.
    expect_near(Vec3(cam.camera_to_world_matrix() * view * Vec4(1.0f, 2.0f, 3.0f, 1.0f)), {1.0f, 2.0f, 3.0f},
                1e-4f);
}

TEST_F(CameraTest, ViewportAndScreenProjectionsInvertEachOther) {
    // 800 by 400 gives the aspect ratio of 2 checked below; different sides also expose a mix-up
    // of width and height.
    world->screen_width = 800;
    world->screen_height = 400;
    Camera& cam = camera("Cam", {1.0f, 2.0f, 3.0f}, {-30.0f, 40.0f, 0.0f});
    cam.field_of_view = 50.0f;
    EXPECT_FLOAT_EQ(cam.aspect_ratio(), 2.0f);
    // x and y are fractions of the viewport and z is the depth in front of the camera. The set
    // holds the centre, two opposite corners and one uneven point.
    const Vec3 cases[] = {{0.5f, 0.5f, 10.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 100.0f}, {0.25f, 0.9f, 3.5f}};
    for (const Vec3& viewport : cases) {
        const Vec3 world_point = cam.viewport_to_world_point(viewport);
        // The tolerance grows with the depth, because the same relative float error is a larger
        // distance further away. For the last case the screen point expected next is (0.25 × 800,
        // 0.9 × 400, 3.5) = (200, 360, 3.5).
        expect_near(cam.world_to_viewport_point(world_point), viewport, 1e-4f * viewport.z);
        expect_near(cam.world_to_screen_point(world_point),
                    {viewport.x * 800.0f, viewport.y * 400.0f, viewport.z}, 2e-2f);
        expect_near(cam.screen_to_world_point(cam.world_to_screen_point(world_point)), world_point,
                    1e-3f * viewport.z);
    }
    // The viewport centre lies on the forward axis; the top edge is half the field of view above it.
    expect_near(cam.viewport_to_world_point({0.5f, 0.5f, 10.0f}),
                cam.transform().position() + cam.transform().forward() * 10.0f, 1e-4f);
    // The vector from the camera to the middle of the top edge. With a vertical field of view of
    // 50 degrees it must lean 25 degrees from the forward axis.
    const Vec3 top = cam.viewport_to_world_point({0.5f, 1.0f, 1.0f}) - cam.transform().position();
    EXPECT_NEAR(glm::degrees(std::acos(glm::dot(glm::normalize(top), cam.transform().forward()))), 25.0f,
                1e-3f);
    // Behind the camera the depth is negative.
    EXPECT_LT(cam.world_to_screen_point(cam.transform().position() - cam.transform().forward()).z, 0.0f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraOnAnActiveObjectTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& untagged = camera("Untagged");
    Camera& hidden = camera("Hidden");
    Camera& disabled = camera("Disabled");
    Camera& second = camera("Second");
    Camera& third = camera("Third");
    // Every camera but the first gets the tag, so the untagged one must be passed over although it
    // was created earliest.
    for (Camera* c : {&hidden, &disabled, &second, &third}) tag(c->object(), "MainCamera");
    // One candidate is ruled out through its object and the next through the component itself;
    // both were created before "Second", so finding that one proves they were skipped.
    hidden.object().set_active(false);
    disabled.set_enabled(false);
    EXPECT_EQ(Camera::main(), &second);
    // The answer must follow the change at once, with no frame run in between.
    second.object().set_active(false);
    EXPECT_EQ(Camera::main(), &third);
    (void)untagged;
}

TEST_F(CameraTest, RenderStepRunsEveryEnabledCameraByDepthThenCreationWithItsHooksAndPasses) {
    Camera& a = camera("A");
    Camera& b = camera("B");
    camera("C");
    Camera& off = camera("Off");
    // A is created first but has the greater depth, so it must render last; B and C keep equal
    // depths and fall back to creation order.
    a.depth = 1.0f;
    off.set_enabled(false);
    world->create_object("Hooks").add_component<HookProbe>();
    b.object().add_component<PassProbe>();

    frames(1);
    EXPECT_EQ(rendered(), (std::vector<std::string>{"B", "C", "A"}));
    // B's post-render hook comes before its full-screen pass, and one camera is finished
    // completely before the next begins.
    EXPECT_EQ(events(), (std::vector<std::string>{"h.pre:B", "h.post:B", "pass:B image->screen", "h.pre:C",
                                                  "h.post:C", "h.pre:A", "h.post:A"}));
    // The current camera is set only while the step runs.
    EXPECT_EQ(Camera::current(), nullptr);
    // Index 0 is B, the first camera rendered and the only one with a pass.
    const auto& blits = RenderSystem::of(*world).last_frame()[0].blits;
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_FALSE(blits[0].material);
}

TEST_F(CameraTest, PassesOnOneCameraChainThroughTemporaryImagesInComponentOrder) {
    Camera& cam = camera("Cam");
    // The content store takes ownership of the material, so it outlives this statement and the
    // component can refer to it.
    auto& material = static_cast<Material&>(world->content().adopt(std::make_unique<Material>()));
    material.shader = "Tint";
    cam.object().add_component<PassProbe>().material = &material;
    cam.object().add_component<PassProbe>();
    frames(1);
    // With two passes the first cannot write to the screen: it fills "Cam pass 1", which the
    // second then reads. Only the last pass in the chain targets the screen.
    EXPECT_EQ(events(), (std::vector<std::string>{"pass:Cam image->Cam pass 1", "pass:Cam pass 1->screen"}));
    const auto& blits = RenderSystem::of(*world).last_frame()[0].blits;
    ASSERT_EQ(blits.size(), 2u);
    // The material belongs to the first pass alone, so this also shows that the blits are recorded
    // in pass order.
    EXPECT_EQ(blits[0].material.get(), &material);
    EXPECT_FALSE(blits[1].material);
}

TEST_F(CameraTest, HooksStopWithTheirOwnersAndAFailingHookDoesNotStopTheOthers) {
    camera("Cam");
    auto& failing = world->create_object("Failing").add_component<HookProbe>();
    failing.label = "f";
    failing.fail = true;
    auto& removed = world->create_object("Removed").add_component<HookProbe>();
    removed.label = "r";
    auto& destroyed = world->create_object("Destroyed").add_component<HookProbe>();
    destroyed.label = "d";
    // Both probes registered their hooks when added. One loses them by being disabled, the other
    // by its object being destroyed at once, before the frame runs.
    removed.set_enabled(false);
    destroy_now(destroyed.object());

    frames(1);
    // The failing owner's post-render hook still runs after its pre-cull hook threw, and neither
    // "r" nor "d" appears.
    EXPECT_EQ(events(), (std::vector<std::string>{"f.pre:Cam", "f.post:Cam"}));
    EXPECT_TRUE(capture->contains("Failing/HookProbe.on_pre_cull: hook failed"));
}

TEST_F(CameraTest, AHookMayDisableAnotherHooksOwnerWhileTheHooksRun) {
    camera("Cam");
    auto& first = world->create_object("First").add_component<HookProbe>();
    HookProbe* second = nullptr;
    // Registered after the first probe's own hooks and before the second's, so it runs between
    // them. It captures the pointer by reference because second is still null here; the pointer is
    // set before any frame runs.
    const CameraHookId stopper =
        Camera::add_pre_cull_hook(first, [&second](Camera&) { second->set_enabled(false); });
    second = &world->create_object("Second").add_component<HookProbe>();
    second->label = "s";
    frames(1);
    // Disabling the second probe removes its hooks while the pre-cull hooks are being run, so
    // "s.pre" must not run even though its turn had not yet come.
    EXPECT_EQ(events(), (std::vector<std::string>{"h.pre:Cam", "h.post:Cam"}));
    // The stopper has to go first, or it would disable the second probe again in the next frame.
    Camera::remove_hook(stopper);
    second->set_enabled(true);
    events().clear();
    frames(1);
    EXPECT_EQ(events(), (std::vector<std::string>{"h.pre:Cam", "s.pre:Cam", "h.post:Cam", "s.post:Cam"}));
}

TEST_F(CameraTest, DepthTextureModeAndSceneViewFlagLoadFromContent) {
    ContentDir content;
    content.build({"Main"});
    content.write("scenes/Main.json",
                  R"({"kind":"scene","objects":[{"name":"Editor","tag":"MainCamera","components":[
      {"$type":"Camera","field_of_view":45,"far_clip_plane":3000,"depth_texture_mode":"DepthNormals","scene_view":true}]}]})");
    // SetUp has already started a world without this content; starting again replaces it with one
    // that reads from the directory written above.
    start(content.root());
    ASSERT_TRUE(world->load_scene_now("Main"));
    // Found through the "MainCamera" tag in the scene file, so the object's tag must have loaded
    // as well.
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->depth_texture_mode, DepthTextureMode::DepthNormals);
    EXPECT_TRUE(cam->scene_view);
    EXPECT_FLOAT_EQ(cam->far_clip_plane, 3000.0f);
    EXPECT_FLOAT_EQ(cam->field_of_view, 45.0f);
}

}  // namespace
}  // namespace rw::test
