#pragma once
// The OpenGL 3.3 renderer of the rendering data model (platform/render.h): for each camera the sky, the
// meshes with their materials, the sun and point lights, and the camera's depth-and-normals image;
// full-screen passes between images; global shader values uploaded once per camera (and again only
// when a pass changes them). It draws into a window's framebuffer or into an offscreen one.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render.h"
#include "runtime/core/world.h"
#include "runtime/render/render_backend.h"
#include "runtime/window/gl.h"
#include "runtime/window/image_file.h"
#include "runtime/window/shaders.h"

namespace rw::window {

class GlContext;

/// A framebuffer with colour, view-space normals and depth textures (or the window's, id 0).
struct RenderTarget {
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint normals = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;

    void create(int w, int h, bool with_normals);
    void destroy();
};

class GlRenderer final : public runtime::RenderBackend {
public:
    /// A renderer for `world` on the current GL context; null and `error` set when the shaders do not
    /// build. It installs itself as the world's render backend until destroyed.
    static std::unique_ptr<GlRenderer> create(runtime::World& world, std::string& error);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Draws the screen into the window's framebuffer, of this size.
    void use_window(int width, int height);
    /// Draws the screen into an offscreen framebuffer of this size (headless pictures).
    void use_offscreen(int width, int height);
    int width() const { return m_screen.width; }
    int height() const { return m_screen.height; }
    /// Copies the offscreen screen into the window's framebuffer (scaled to its drawable size).
    void present_to_window(const GlContext& context);
    /// The screen as it is now, rows from the top.
    Pixels read_screen() const;
    /// The offscreen screen's depth (0 near .. 1 far), rows from the bottom: what a camera without
    /// full-screen passes left there. Empty when drawing into the window.
    std::vector<float> read_screen_depth() const;

    /// The texture of a content texture (uploaded on first use); for the UI.
    GLuint texture_of(const Texture& texture);
    const ShaderLibrary& shaders() const { return m_shaders; }
    GLuint white_texture() const { return m_white; }
    /// Binds the screen's framebuffer with its full viewport; uploads the camera block for screen-space
    /// drawing (the UI).
    void bind_screen_for_overlay();

    /// Waits until everything drawn so far is finished (for timing frames).
    void finish() const;

    /// What the last frame drew.
    struct Stats {
        int cameras = 0;
        int draws = 0;
        std::int64_t triangles = 0;
        double submit_ms = 0.0;  ///< from the first camera to the end of the render step
    };
    const Stats& stats() const { return m_last_stats; }

    void begin_frame() override;
    void draw_camera(Camera& camera) override;
    void blit(const RenderImage& source, RenderImage& destination, const Material* material) override;
    void end_frame() override;

private:
    struct GpuMesh {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ebo = 0;
        std::vector<std::pair<std::size_t, GLsizei>> submeshes;  // first index, count
        // What the upload was made from; a mesh that changes any of these is uploaded again.
        const void* positions = nullptr;
        std::size_t vertices = 0;
        std::size_t indices = 0;
        Vec3 first{0.0f};
        Vec3 last{0.0f};
        std::int64_t used = 0;
    };
    struct GpuTexture {
        GLuint id = 0;
        int width = 0;
        int height = 0;
        std::string generator;
        std::int32_t seed = 0;
        std::int64_t used = 0;
    };

    struct DrawItem {
        const Program* program;
        const Material* material;
        const GpuMesh* mesh;
        std::size_t submesh;
        Mat4 model;
        float fade;
    };

    explicit GlRenderer(runtime::World& world);
    GpuMesh& mesh_of(const Mesh& mesh);
    void upload_camera_block(const Camera* camera, int width, int height);
    /// Gathers the global shader values into their block and uploads it when it changed.
    void upload_globals();
    void apply_material(const Program& program, const Material& material);
    const Program* program_for(const Material& material);
    void draw_sky();
    /// This camera's draw items: what it sees, solid things first.
    void collect_draws(const Camera& camera);
    void draw_items();
    /// From quality level Medium up, renders the solid draw items' depth as the sun sees them around
    /// `camera` and sets the matrix the lit shaders read it with; below, switches shadows off.
    void draw_shadow_map(const Camera& camera);
    void full_screen_triangle();
    RenderTarget& pass_target(const std::string& name, int width, int height);
    void forget_unused();

    runtime::World& m_world;
    ShaderLibrary m_shaders;
    GLuint m_camera_ubo = 0;
    GLuint m_globals_ubo = 0;
    GLuint m_empty_vao = 0;
    GLuint m_white = 0;
    std::vector<std::uint8_t> m_globals_uploaded;
    RenderTarget m_screen;  // framebuffer 0 for the window
    bool m_offscreen = false;
    RenderTarget m_camera_image;  // the current camera's own image, when it has full-screen passes
    std::map<std::string, RenderTarget, std::less<>> m_pass_images;
    bool m_drew_camera_image = false;
    int m_cameras_this_frame = 0;
    std::unordered_map<std::uint64_t, GpuMesh> m_meshes;
    std::unordered_map<std::uint64_t, GpuTexture> m_textures;
    std::set<std::string, std::less<>> m_reported;
    std::vector<DrawItem> m_draws;  // this camera's, reused
    std::vector<DrawItem> m_late_draws;
    std::vector<Light*> m_lights;
    std::vector<MeshRenderer*> m_renderers;
    GLuint m_shadow_framebuffer = 0;
    GLuint m_shadow_depth = 0;  // 1 x 1 until shadows are drawn
    int m_shadow_size = 1;
    bool m_shadows = false;  // the current camera has them
    Mat4 m_shadow_matrix{1.0f};
    std::int64_t m_frame = 0;
    Stats m_stats;
    std::chrono::steady_clock::time_point m_frame_start;
    Stats m_last_stats;
};

}  // namespace rw::window
