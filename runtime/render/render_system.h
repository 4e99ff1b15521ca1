#pragma once
// The headless render step: for every active, enabled camera in render order it runs the pre-cull
// hooks, draws (nothing, headless), runs the post-render hooks and the camera's full-screen passes on
// stand-in images, and records what happened so tests and tools can read it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render.h"
#include "runtime/core/world.h"
#include "runtime/render/render_backend.h"

namespace rw::runtime {

class RenderSystem final : public FrameSystem {
public:
    /// The world's render system, created the first time something needs it (a camera enables, a hook
    /// is added), so no set-up is needed.
    static RenderSystem& of(World& world);
    /// The world's render system, or null when nothing has needed one yet.
    static RenderSystem* find(World& world) { return world.system<RenderSystem>(); }

    /// One full-screen pass or copy: from which image to which, through which material (empty: a copy).
    struct Blit {
        std::string source;
        std::string destination;
        Ref<Material> material;
    };
    /// One camera's render step.
    struct CameraRender {
        Ref<Camera> camera;
        std::string camera_name;
        /// The camera's far clip distance and depth mode while it was drawn (after its pre-cull hooks).
        float far_clip_plane = 0.0f;
        DepthTextureMode depth_texture_mode = DepthTextureMode::None;
        std::vector<Blit> blits;
    };

    void render() override;

    /// Where the cameras are drawn; null (the default) draws nothing. The backend outlives its use.
    void set_backend(RenderBackend* backend) { m_backend = backend; }

    /// The cameras rendered in the last completed render step, in order.
    const std::vector<CameraRender>& last_frame() const { return m_frames[1 - m_building]; }

    // Served to platform/render.h.
    void add_camera(Camera& camera);
    void remove_camera(Camera& camera);
    Camera* main_camera() const;
    Camera* current_camera() const { return m_current; }
    enum class Moment { PreCull, PostRender };
    CameraHookId add_hook(Moment moment, Component& owner, CameraHook hook);
    void remove_hook(CameraHookId id);
    void record_blit(const RenderImage& source, RenderImage& destination, const Material* material);

private:
    struct Hook {
        CameraHookId id = CameraHookId::None;
        Ref<Component> owner;
        CameraHook call;
        bool removed = false;
    };
    /// The images one camera's passes run on, kept from frame to frame.
    struct PassImages {
        Ref<Camera> camera;
        std::string named_for;  // the camera name the images are named after
        RenderImage source;
        RenderImage screen;
        std::vector<RenderImage> between;  // "<camera> pass N", from one pass to the next
    };

    void render_camera(Camera& camera);
    void run_hooks(std::vector<std::unique_ptr<Hook>>& hooks, Camera& camera, const char* what);
    void run_image_effects(Camera& camera);
    PassImages& images_of(Camera& camera, std::size_t passes);

    World& m_world;
    RenderBackend* m_backend = nullptr;
    std::vector<Ref<Camera>> m_cameras;  // enabled cameras, in creation order
    // Hooks live in their own blocks, so a hook runs in place while others are added or removed.
    std::vector<std::unique_ptr<Hook>> m_pre_cull;
    std::vector<std::unique_ptr<Hook>> m_post_render;
    std::uint64_t m_next_hook = 1;
    int m_hooks_running = 0;
    bool m_hooks_dirty = false;
    Camera* m_current = nullptr;
    // Two frames of records, filled in place by turns so that a steady frame allocates nothing.
    std::vector<CameraRender> m_frames[2];
    int m_building = 0;
    std::size_t m_records = 0;  // records of the frame being built
    std::size_t m_blits = 0;    // blits of its last record
    // Scratch kept from frame to frame.
    std::vector<Ref<Camera>> m_order;
    std::vector<std::pair<Ref<Component>, ImageEffect*>> m_effects;
    std::vector<PassImages> m_images;

public:
    explicit RenderSystem(World& world) : m_world(world) {}
};

}  // namespace rw::runtime
