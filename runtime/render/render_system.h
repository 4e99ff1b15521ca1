#pragma once
// The headless render step: for every active, enabled camera in render order it runs the pre-cull
// hooks, draws (nothing, headless), runs the post-render hooks and the camera's full-screen passes on
// stand-in images, and records what happened so tests and tools can read it.

#include <cstdint>
#include <string>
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
    const std::vector<CameraRender>& last_frame() const { return m_last_frame; }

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
        CameraHook call;  // empty once removed
    };

    void render_camera(Camera& camera);
    void run_hooks(std::vector<Hook>& hooks, Camera& camera, const char* what);
    void run_image_effects(Camera& camera);

    World& m_world;
    RenderBackend* m_backend = nullptr;
    std::vector<Ref<Camera>> m_cameras;  // enabled cameras, in creation order
    std::vector<Hook> m_pre_cull;
    std::vector<Hook> m_post_render;
    std::uint64_t m_next_hook = 1;
    int m_hooks_running = 0;
    bool m_hooks_dirty = false;
    Camera* m_current = nullptr;
    std::vector<CameraRender> m_frame;
    std::vector<CameraRender> m_last_frame;

public:
    explicit RenderSystem(World& world) : m_world(world) {}
};

}  // namespace rw::runtime
