/*
 * Draws the world through OpenGL 3.3 as the render system's backend. A frame runs from
 * begin_frame() through draw_camera() for each camera and blit() for its full-screen effects to
 * end_frame(); the overlay follows on the finished screen. For each camera, collect_draws() builds
 * the draw lists that the shadow, opaque and ocean passes consume, so it has to run first. Meshes
 * and textures are uploaded when first drawn, cached by object handle and dropped after a spell
 * without use. The passes share one OpenGL state, so each restores the depth mask and similar
 * settings that it changes.
 */
#include "runtime/window/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "runtime/render/render_system.h"
#include "runtime/render/texture_pixels.h"
#include "runtime/window/gl_context.h"
#include "runtime/window/particle_pass.h"

namespace rw::window {

namespace {

// The uniform blocks as the shaders declare them (std140: every member a vec4 or a mat4).
struct CameraBlock {
    Mat4 view{1.0f};
    Mat4 proj{1.0f};
    Mat4 view_proj{1.0f};
    Mat4 inv_view_proj{1.0f};
    Vec4 camera_pos{0.0f};
    // Near plane, far plane, then the width and height of the target in pixels.
    Vec4 clip{0.0f};
    // Points towards the sun; w becomes 1 only when a directional light filled it in.
    Vec4 sun_dir{0.0f, 1.0f, 0.0f, 0.0f};
    Vec4 sun_color{1.0f};
    // Only the first misc.y entries hold lights; misc.x is the time in seconds.
    Vec4 point_pos[4]{};
    Vec4 point_color[4]{};
    Vec4 misc{0.0f};
    // Takes world positions to shadow map texture coordinates and depth.
    Mat4 shadow{1.0f};
    // x is 1 while the shadow map is valid and z is the size of one of its texels; all zero
    // selects the blobs instead.
    Vec4 shadow_params{0.0f};
    // Centre in xyz and radius in w; unused entries keep radius 0.
    Vec4 blobs[8]{};
};

// Made of floats without gaps, which lets upload_globals() compare two blocks byte by byte.
struct GlobalsBlock {
    Mat4 matrices[4]{Mat4(1.0f), Mat4(1.0f), Mat4(1.0f), Mat4(1.0f)};
    Vec4 vectors[15]{};
    Vec4 scalars{0.0f};
};

// The global shader values the shaders read, in block order. The fourth matrix is the renderer's own
// (the inverse of tw_Proj).
constexpr std::array<const char*, 3> k_global_matrices{"tw_Proj", "tw_InvView", "tw_InvViewProj"};
// A name's position here is its index in GlobalsBlock::vectors. upload_globals() also sets
// defaults for entries 12 and 14 by number, so inserting a name before them means changing those
// numbers.
constexpr std::array<const char*, 15> k_global_vectors{
    "tw_ViewCorner0",     "tw_ViewCorner1",     "tw_ViewCorner2",   "tw_ViewCorner3",
    "tw_WaveScales",      "tw_WaveLengths",     "tw_WaveExponents", "tw_WaveOffsets",
    "tw_WaveDirection01", "tw_WaveDirection23", "tw_WaveConstants", "tw_WaveDerivativeConstants",
    "tw_LightDir",        "tw_DeepWaterColor",  "tw_ViewSpaceUpDir"};
// The first goes to scalars.x and the second to scalars.y.
constexpr std::array<const char*, 2> k_global_floats{"tw_OceanPosition", "tw_ZenithScalar"};

// Packs the index above the generation: index 5, generation 2 gives 0x0000000500000002. Objects
// that share an index but differ in generation therefore get separate cache entries.
std::uint64_t key_of(const Object& object) {
    const Handle h = object.handle();
    return (std::uint64_t{h.index} << 32) | h.generation;
}

/// Every component of type T on active objects, in scene order, into `out` (whose room is kept).
template <class T>
void gather(std::vector<T*>& out) {
    out.clear();
    runtime::World::get().walk(
        [&out](SceneObject& o) {
            // The cast also accepts types derived from T. Disabled components are collected too,
            // so the users of these lists test is_active_and_enabled() themselves.
            for (const auto& c : o.components())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            return true;
        },
        true);
}

bool has_image_effects(const Camera& camera) {
    for (const auto& c : camera.object().components())
        if (dynamic_cast<const ImageEffect*>(c.get()) != nullptr && c->is_active_and_enabled()) return true;
    return false;
}

/// Whether the box of `bounds` moved by `model` lies wholly outside one plane of the view volume.
bool outside_view(const Bounds& bounds, const Mat4& view_proj_model) {
    const Vec3 lo = bounds.min();
    const Vec3 hi = bounds.max();
    int out[6] = {0, 0, 0, 0, 0, 0};
    // The three low bits of i choose the corner: i = 5 takes hi.x, lo.y and hi.z.
    for (int i = 0; i < 8; ++i) {
        const Vec4 c = view_proj_model * Vec4((i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y,
                                              (i & 4) != 0 ? hi.z : lo.z, 1.0f);
        // Compares in clip space, before any division by w, so corners behind the camera need no
        // special case.
        out[0] += c.x < -c.w;
        out[1] += c.x > c.w;
        out[2] += c.y < -c.w;
        out[3] += c.y > c.w;
        out[4] += c.z < -c.w;
        out[5] += c.z > c.w;
    }
    // All eight corners must be beyond the same plane. A large box near a corner of the view may
    // be kept although it is not visible, but one that reaches into the view is not rejected.
    return std::any_of(std::begin(out), std::end(out), [](int n) { return n == 8; });
}

/// The sun's shadow map: a depth texture compared against (sampler2DShadow), white outside.
void make_shadow_depth(GLuint texture, int size) {
    // Giving the same texture new storage keeps its name, so the shadow framebuffer's attachment
    // survives a change of size.
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A sample yields 1 where the tested depth is no farther than the stored one, which means lit;
    // linear filtering softens the edge between the two results.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

// Allocates storage without contents; it must be cleared or drawn over before anything reads it.
// The texture stays bound to the active unit.
GLuint make_texture(GLenum internal, GLenum format, GLenum type, int w, int h) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Targets.

void RenderTarget::create(int w, int h, bool with_normals) {
    // Releases the old objects first, so calling this again with another size does not leak them.
    destroy();
    width = w;
    height = h;
    color = make_texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, h);
    if (with_normals) normals = make_texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, h);
    depth = make_texture(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, w, h);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (with_normals) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, normals, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // With normals, fragment output 1 is written as well; without them only the colour is.
    glDrawBuffers(with_normals ? 2 : 1, buffers);
    // Leaves the window's framebuffer bound, so callers bind their target after creating it, not
    // before.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Zeroing the names makes a second call harmless. Width and height stay as they were, which is why
// callers test the framebuffer as well as the size before reusing a target.
void RenderTarget::destroy() {
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    for (GLuint* t : {&color, &normals, &depth})
        if (*t != 0) glDeleteTextures(1, t);
    framebuffer = color = normals = depth = 0;
}

// ---------------------------------------------------------------------------------------------------
// Set-up.

GlRenderer::GlRenderer(runtime::World& world) : m_world(world) {}

std::unique_ptr<GlRenderer> GlRenderer::create(runtime::World& world, std::string& error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer(world));
    if (!r->m_shaders.build(error)) return nullptr;
    glGenBuffers(1, &r->m_camera_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, r->m_camera_ubo);
    // Reserves the size only; the contents are written later with glBufferSubData().
    glBufferData(GL_UNIFORM_BUFFER, sizeof(CameraBlock), nullptr, GL_DYNAMIC_DRAW);
    glGenBuffers(1, &r->m_globals_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, r->m_globals_ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(GlobalsBlock), nullptr, GL_DYNAMIC_DRAW);
    // The buffers stay attached to these binding points, so later updates only have to replace
    // their contents.
    glBindBufferBase(GL_UNIFORM_BUFFER, k_camera_block, r->m_camera_ubo);
    glBindBufferBase(GL_UNIFORM_BUFFER, k_globals_block, r->m_globals_ubo);
    // A core profile context draws nothing without a vertex array bound, even when the shader
    // reads no attributes.
    glGenVertexArrays(1, &r->m_empty_vao);
    // Used where a material lacks a texture. A single texel is its own complete mipmap chain, so
    // the default filter works on it.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &r->m_white);
    glBindTexture(GL_TEXTURE_2D, r->m_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glGenTextures(1, &r->m_shadow_depth);
    // One texel is enough to attach now; draw_shadow_map() sets the size that the quality level
    // calls for.
    make_shadow_depth(r->m_shadow_depth, 1);
    glGenFramebuffers(1, &r->m_shadow_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, r->m_shadow_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, r->m_shadow_depth, 0);
    // The framebuffer has no colour attachment, so drawing and reading colour are both turned off
    // to make it complete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    r->m_particles = ParticlePass::create(world, error);
    if (r->m_particles == nullptr) return nullptr;
    // Registered last, so the render system is only ever handed a fully built renderer.
    runtime::RenderSystem::of(world).set_backend(r.get());
    return r;
}

GlRenderer::~GlRenderer() {
    // Unregisters before anything is released, so the render system does not keep a pointer to a
    // dying backend. The OpenGL context must still be current for the deletions below.
    if (auto* system = runtime::RenderSystem::find(m_world)) system->set_backend(nullptr);
    for (auto& [key, m] : m_meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    for (auto& [key, t] : m_textures) glDeleteTextures(1, &t.id);
    for (auto& [name, target] : m_pass_images) target.destroy();
    m_camera_image.destroy();
    m_scene.destroy();
    if (m_offscreen) m_screen.destroy();
    glDeleteTextures(1, &m_white);
    glDeleteFramebuffers(1, &m_shadow_framebuffer);
    glDeleteTextures(1, &m_shadow_depth);
    glDeleteVertexArrays(1, &m_empty_vao);
    glDeleteBuffers(1, &m_camera_ubo);
    glDeleteBuffers(1, &m_globals_ubo);
}

// Switches to the window's own framebuffer: the target then carries just a size and owns no
// textures. Call it again when the window's size changes, so that the world sees the new size too.
void GlRenderer::use_window(int width, int height) {
    if (m_offscreen) m_screen.destroy();
    m_offscreen = false;
    m_screen = RenderTarget{};
    m_screen.width = width;
    m_screen.height = height;
    m_world.screen_width = width;
    m_world.screen_height = height;
}

void GlRenderer::use_offscreen(int width, int height) {
    // Keeps the image when neither the mode nor the size changed, so repeated calls cost nothing.
    if (!m_offscreen || m_screen.width != width || m_screen.height != height)
        m_screen.create(width, height, false);
    m_offscreen = true;
    m_world.screen_width = width;
    m_world.screen_height = height;
}

void GlRenderer::finish() const {
    glFinish();
}

void GlRenderer::present_to_window(const GlContext& context) {
    int w = 0;
    int h = 0;
    context.drawable_size(w, h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_screen.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    // Stretches the image over the whole drawable, without keeping its aspect ratio if the two
    // differ. Only colour is copied.
    glBlitFramebuffer(0, 0, m_screen.width, m_screen.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Pixels GlRenderer::read_screen() const {
    Pixels p;
    p.width = m_screen.width;
    p.height = m_screen.height;
    p.rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, m_screen.framebuffer);
    // For the window this reads the back buffer, whose contents are undefined once it has been
    // swapped, so read before swapping.
    if (m_screen.framebuffer == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    // OpenGL's rows run from the bottom; files' from the top.
    const std::size_t row = static_cast<std::size_t>(p.width) * 4;
    std::vector<std::uint8_t> swap(row);
    // Swaps rows from both ends inwards; with 5 rows it swaps 0 with 4 and 1 with 3, and row 2
    // stays.
    for (int y = 0; y < p.height / 2; ++y) {
        std::uint8_t* a = p.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = p.rgba.data() + static_cast<std::size_t>(p.height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    // Forces full opacity, since the alpha left by drawing has no meaning in a saved picture.
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

std::vector<float> GlRenderer::read_screen_depth() const {
    std::vector<float> depth;
    // Window mode has no depth to offer here, so the result is empty and callers must check for
    // that.
    if (!m_offscreen) return depth;
    const RenderTarget& scene = scene_target();
    // One value per pixel of the scene's target, which is smaller than the screen when the
    // resolution is scaled. Unlike read_screen(), the rows stay in OpenGL's order, bottom first.
    depth.resize(static_cast<std::size_t>(scene.width) * static_cast<std::size_t>(scene.height));
    glBindFramebuffer(GL_FRAMEBUFFER, scene.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, scene.width, scene.height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

float GlRenderer::resolution_scale_for(int quality_level) {
    constexpr std::array<float, 6> k_scales{0.5f, 0.6f, 0.75f, 0.75f, 1.0f, 1.0f};
    // Level 1 renders at 0.6 of the screen's width and height, levels 4 and 5 at full size. Levels
    // out of range use the nearest end of the table.
    return k_scales[static_cast<std::size_t>(std::clamp(quality_level, 0, 5))];
}

float GlRenderer::resolution_scale() const {
    // A fixed scale of 0 or less means that the quality level decides. The cap at 1 keeps the
    // scene from being drawn larger than the screen.
    return m_fixed_scale > 0.0f ? std::min(m_fixed_scale, 1.0f) : resolution_scale_for(m_world.quality_level);
}

void GlRenderer::draw_bare_pass() {
    glBindFramebuffer(GL_FRAMEBUFFER, m_screen.framebuffer);
    glViewport(0, 0, m_screen.width, m_screen.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(m_shaders.find("rw/Flat")->id);
    full_screen_triangle();
    // Waits until the drawing is done, so a clock around this call measures the fill and not just
    // its submission.
    glFinish();
}

void GlRenderer::upscale() {
    // One tap a pixel, moved towards the middle of its source texel so that edges stay sharp and only
    // the last fraction of a texel blends.
    begin_pass(Pass::Upscale);
    glBindFramebuffer(GL_FRAMEBUFFER, m_screen.framebuffer);
    glViewport(0, 0, m_screen.width, m_screen.height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    const Program* up = m_shaders.find("rw/Upscale");
    glUseProgram(up->id);
    glActiveTexture(GL_TEXTURE0 + k_source_unit);
    glBindTexture(GL_TEXTURE_2D, m_scene.color);
    glActiveTexture(GL_TEXTURE0);
    full_screen_triangle();
    glDepthMask(GL_TRUE);
    end_pass(Pass::Upscale);
}

// ---------------------------------------------------------------------------------------------------
// Resources.

GlRenderer::GpuMesh& GlRenderer::mesh_of(const Mesh& mesh) {
    // Creates an empty entry on first sight. collect_draws() holds pointers to entries while it
    // adds others, so the container must not move its elements.
    GpuMesh& g = m_meshes[key_of(mesh)];
    g.used = m_frame;
    std::size_t indices = 0;
    for (const auto& s : mesh.submeshes) indices += s.size();
    const std::size_t n = mesh.positions.size();
    // Reuses the upload while the address of the positions, both counts and the first and last
    // positions match, which avoids comparing whole meshes every frame.
    const bool same = g.vao != 0 && g.positions == mesh.positions.data() && g.vertices == n &&
                      g.indices == indices &&
                      (n == 0 || (g.first == mesh.positions.front() && g.last == mesh.positions.back()));
    if (same) return g;

    if (g.vao == 0) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    // Interleaved position, normal, texture coordinates; what a mesh lacks is filled in.
    std::vector<float> vertices;
    vertices.reserve(n * 8);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 p = mesh.positions[i];
        const Vec3 nn = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0.0f, 1.0f, 0.0f);
        const Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0.0f);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y});
    }
    std::vector<std::uint32_t> all;
    all.reserve(indices);
    g.submeshes.clear();
    for (const auto& s : mesh.submeshes) {
        // Records the first index and the count within the joined list: sub-meshes of 6 and 9
        // indices become (0, 6) and (6, 9).
        g.submeshes.emplace_back(all.size(), static_cast<GLsizei>(s.size()));
        // An index past the vertices is replaced by 0, so the GPU does not fetch outside the
        // buffer.
        for (std::uint32_t i : s) all.push_back(i < n ? i : 0);
    }
    // Bound before the buffers because the vertex array records the element buffer and the
    // attribute layout.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(std::uint32_t)),
                 all.data(), GL_STATIC_DRAW);
    // 32 bytes per vertex: position at 0, normal at 12, texture coordinates at 24.
    constexpr GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, buffer_offset(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, buffer_offset(6 * sizeof(float)));
    glBindVertexArray(0);
    g.positions = mesh.positions.data();
    g.vertices = n;
    g.indices = indices;
    g.first = n > 0 ? mesh.positions.front() : Vec3(0.0f);
    g.last = n > 0 ? mesh.positions.back() : Vec3(0.0f);
    return g;
}

GLuint GlRenderer::texture_of(const Texture& texture) {
    GpuTexture& t = m_textures[key_of(texture)];
    t.used = m_frame;
    // Size, generator and seed identify the pixels; a change in one of them causes a new upload
    // into the same texture name.
    if (t.id != 0 && t.width == texture.width && t.height == texture.height &&
        t.generator == texture.generator && t.seed == texture.seed)
        return t.id;
    if (t.id == 0) glGenTextures(1, &t.id);
    const std::vector<std::uint8_t> pixels = runtime::texture_pixels(texture);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A grey image (a pattern, foam) is kept as one channel read back as grey: a quarter of the memory,
    // and quicker for a software renderer to sample.
    bool grey = true;
    // Stops at the first pixel that is coloured or not fully opaque; either one needs all four
    // channels.
    for (std::size_t i = 0; grey && i + 3 < pixels.size(); i += 4)
        grey = pixels[i] == pixels[i + 1] && pixels[i] == pixels[i + 2] && pixels[i + 3] == 255;
    const int w = std::max(texture.width, 1);
    const int h = std::max(texture.height, 1);
    if (grey) {
        std::vector<std::uint8_t> red(pixels.size() / 4);
        for (std::size_t i = 0; i < red.size(); ++i) red[i] = pixels[i * 4];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    const GLint grey_swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    const GLint colour_swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    // Set in both cases because the same texture may have held the other kind of image before.
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, grey ? grey_swizzle : colour_swizzle);
    // Rebuilds the smaller levels from the image just uploaded, so it has to follow
    // glTexImage2D().
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeats so that a material's texture scale above 1 tiles the image.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    t.width = texture.width;
    t.height = texture.height;
    t.generator = texture.generator;
    t.seed = texture.seed;
    return t.id;
}

void GlRenderer::forget_unused() {
    // Meshes and textures not drawn for a while whose assets are gone.
    constexpr std::int64_t k_grace = 120;
    for (auto it = m_meshes.begin(); it != m_meshes.end();) {
        // Only the time since the last use counts: an entry last used in frame 100 goes in frame
        // 221. If its asset is drawn again later, it is simply uploaded afresh.
        if (m_frame - it->second.used > k_grace) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = m_meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (m_frame - it->second.used > k_grace) {
            glDeleteTextures(1, &it->second.id);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Shader values.

void GlRenderer::upload_camera_block(const Camera* camera, int width, int height) {
    // Starts from the defaults each time, so nothing from the previous camera remains. Without a
    // camera the matrices stay identity and only the target's size and the time carry information.
    CameraBlock b;
    b.clip = {0.3f, 1000.0f, static_cast<float>(width), static_cast<float>(height)};
    if (camera != nullptr) {
        b.view = camera->world_to_camera_matrix();
        b.proj = camera->projection_matrix();
        b.view_proj = b.proj * b.view;
        b.inv_view_proj = glm::inverse(b.view_proj);
        b.camera_pos = Vec4(camera->transform().position(), 1.0f);
        b.clip.x = camera->near_clip_plane;
        b.clip.y = camera->far_clip_plane;
    }
    // The sun: the first directional light; then up to four point or spot lights.
    int points = 0;
    bool sun = false;
    if (camera == nullptr) m_lights.clear();  // screen-space drawing is not lit
    for (Light* light : m_lights) {
        if (!light->is_active_and_enabled()) continue;
        const Vec3 color = Vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
        if (light->type == Light::Type::Directional) {
            // Further directional lights are ignored; the first active one in scene order is the
            // sun, the same choice as in draw_shadow_map().
            if (sun) continue;
            sun = true;
            // The light shines along its forward axis, so the negated axis points back at the sun.
            b.sun_dir = Vec4(-light->transform().forward(), 1.0f);
            b.sun_color = Vec4(color, 1.0f);
        } else if (points < 4) {
            b.point_pos[points] = Vec4(light->transform().position(), 1.0f);
            b.point_color[points] = Vec4(color, 1.0f);
            ++points;
        }
    }
    b.misc.x = static_cast<float>(m_world.real_time());
    b.misc.y = static_cast<float>(points);
    // Relies on draw_shadow_map() having run for this camera: it sets both the flag and the
    // matrix.
    if (camera != nullptr && m_shadows) {
        b.shadow = m_shadow_matrix;
        b.shadow_params = {1.0f, 0.05f, 1.0f / static_cast<float>(m_shadow_size), 0.0f};
    } else if (camera != nullptr) {
        // No shadow map: a blob under each car, as wide as its wheels reach.
        std::size_t n = 0;
        for (const VehicleController* car : m_cars) {
            // Stops at the block's eight entries; further cars get no blob.
            if (n == std::size(b.blobs)) break;
            if (!car->is_active_and_enabled()) continue;
            // The radius is at least 1. A wheel at x 0.8, z 1.5 with radius 0.4 reaches hypot(0.8,
            // 1.5) + 0.4 = 2.1.
            float reach = 1.0f;
            for (const VehicleWheel& w : car->wheels)
                reach = std::max(reach, std::hypot(w.position.x, w.position.z) + car->wheel_radius);
            b.blobs[n++] = Vec4(car->transform().position(), reach);
        }
    }
    glBindBuffer(GL_UNIFORM_BUFFER, m_camera_ubo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof b, &b);
}

void GlRenderer::upload_globals() {
    GlobalsBlock b;
    for (std::size_t i = 0; i < k_global_matrices.size(); ++i)
        if (auto m = shader_globals::get_matrix(k_global_matrices[i])) b.matrices[i] = *m;
    // Derived here and not read from a global; it is the identity while tw_Proj is unset.
    b.matrices[3] = glm::inverse(b.matrices[0]);
    // The defaults go in before the loop, which overwrites them with whatever values exist.
    b.vectors[12] = {0.0f, 1.0f, 0.0f, 0.0f};  // tw_LightDir until the ocean writes it
    b.vectors[14] = {0.0f, 1.0f, 0.0f, 0.0f};  // tw_ViewSpaceUpDir
    for (std::size_t i = 0; i < k_global_vectors.size(); ++i)
        if (auto v = shader_globals::get_vector(k_global_vectors[i])) b.vectors[i] = *v;
    b.scalars.y = 1.0f;
    if (auto f = shader_globals::get_float(k_global_floats[0])) b.scalars.x = *f;
    if (auto f = shader_globals::get_float(k_global_floats[1])) b.scalars.y = *f;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&b);
    // Skips the upload when nothing changed since the last one; this runs for each camera and
    // again for each full-screen pass.
    if (m_globals_uploaded.size() == sizeof b && std::memcmp(m_globals_uploaded.data(), bytes, sizeof b) == 0)
        return;
    m_globals_uploaded.assign(bytes, bytes + sizeof b);
    glBindBuffer(GL_UNIFORM_BUFFER, m_globals_ubo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof b, &b);
}

const Program* GlRenderer::program_for(const Material& material) {
    const Program* program = m_shaders.find(material.shader);
    // Insertion succeeds only the first time, so a bad material is logged once and not every
    // frame. The newline keeps the name and the shader apart in the key.
    if (program == nullptr && m_reported.insert(material.name() + "\n" + material.shader).second) {
        std::string known;
        for (std::string_view n : ShaderLibrary::material_shader_names())
            known += (known.empty() ? "" : ", ") + std::string(n);
        m_world.log().write(runtime::LogLevel::Error, "material " + material.name() + " (" + material.path() +
                                                          "): unknown shader \"" + material.shader +
                                                          "\" (known: " + known + "); not drawn");
    }
    return program;
}

void GlRenderer::apply_material(const Program& program, const Material& material) {
    // The program must already be in use, since glUniform calls act on the current one. Each value
    // the shader declares is set, with a default when the material lacks it, so nothing leaks over
    // from the previous material.
    for (const MaterialUniform& u : program.material) {
        switch (u.kind) {
            case MaterialUniform::Kind::Float: {
                auto it = material.floats.find(u.property);
                glUniform1f(u.location, it != material.floats.end() ? it->second : 0.0f);
                break;
            }
            case MaterialUniform::Kind::Vector: {
                // A colour or a vector of that name; white when the material has neither.
                Vec4 v{1.0f};
                // A colour wins over a vector of the same name.
                if (auto c = material.colors.find(u.property); c != material.colors.end())
                    v = {c->second.r, c->second.g, c->second.b, c->second.a};
                else if (auto w = material.vectors.find(u.property); w != material.vectors.end())
                    v = w->second;
                glUniform4f(u.location, v.x, v.y, v.z, v.w);
                break;
            }
            case MaterialUniform::Kind::Texture: {
                auto it = material.textures.find(u.property);
                const Texture* t = it != material.textures.end() ? it->second.texture.get() : nullptr;
                // The unit is selected before texture_of(), which may upload and binds to the
                // active unit; selected later, it would replace another unit's texture.
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
                glBindTexture(GL_TEXTURE_2D, t != nullptr ? texture_of(*t) : m_white);
                break;
            }
            case MaterialUniform::Kind::TextureTransform: {
                auto it = material.textures.find(u.property);
                const Vec2 scale = it != material.textures.end() ? it->second.scale : Vec2(1.0f);
                const Vec2 offset = it != material.textures.end() ? it->second.offset : Vec2(0.0f);
                glUniform4f(u.location, scale.x, scale.y, offset.x, offset.y);
                break;
            }
        }
    }
    // Returns to unit 0 so that later uploads, which bind to the active unit, do not disturb the
    // material's other textures.
    glActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------------------------------------------
// The render step.

void GlRenderer::attach(Pass slot, std::unique_ptr<ScenePass> pass) {
    // Takes ownership and ignores null. Passes in one slot are drawn in the order in which they
    // were attached.
    if (pass != nullptr) m_attached[static_cast<std::size_t>(slot)].push_back(std::move(pass));
}

void GlRenderer::begin_pass(Pass pass) {
    if (!m_pass_timing) return;
    // Waits for earlier work so that it is not charged to this pass. These waits slow the frame,
    // so they happen only while timing is on.
    glFinish();
    m_pass_start[static_cast<std::size_t>(pass)] = std::chrono::steady_clock::now();
}

void GlRenderer::end_pass(Pass pass) {
    if (!m_pass_timing) return;
    glFinish();
    const auto i = static_cast<std::size_t>(pass);
    // Added to the pass's total, because a pass can run several times in a frame, once for each
    // camera or effect.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_pass_start[i]).count();
    // The UI is drawn after the render step, into the frame whose times are already closed.
    (pass == Pass::Ui ? m_last_times : m_times).ms[i] += ms;
}

void GlRenderer::begin_frame() {
    ++m_frame;
    m_stats = Stats{};
    m_times = PassTimes{};
    m_frame_start = std::chrono::steady_clock::now();
    m_cameras_this_frame = 0;
    // The world at the internal resolution: an image of its own, scaled up onto the screen at the end.
    const float scale = resolution_scale();
    m_scaled = scale < 1.0f;
    if (m_scaled) {
        // A 1280 by 720 screen at scale 0.6 gives 768 by 432; the max keeps tiny windows from
        // producing an empty image.
        const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(m_screen.width) * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(m_screen.height) * scale)));
        if (m_scene.width != w || m_scene.height != h || m_scene.framebuffer == 0)
            m_scene.create(w, h, false);
    }
    const RenderTarget& scene = scene_target();
    glBindFramebuffer(GL_FRAMEBUFFER, scene.framebuffer);
    glViewport(0, 0, scene.width, scene.height);
    // glClear() obeys the depth mask; with the mask off, the depth of the last frame would stay.
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Done here and not in draw_camera(), so that several cameras do not advance the particles
    // several times.
    m_particles->simulate();
}

void GlRenderer::draw_camera(Camera& camera) {
    const RenderTarget& scene = scene_target();
    const int w = scene.width;
    const int h = scene.height;
    // First, because the shadow map draws these lists and the camera block reads the lights and
    // cars gathered here.
    collect_draws(camera);
    begin_pass(Pass::Shadow);
    draw_shadow_map(camera);
    end_pass(Pass::Shadow);
    // A camera with full-screen passes draws into its own image (with normals), which the passes carry
    // to the screen; one without draws straight onto the screen.
    m_drew_camera_image = has_image_effects(camera);
    const bool normals = m_drew_camera_image;
    if (m_drew_camera_image) {
        if (m_camera_image.width != w || m_camera_image.height != h || m_camera_image.framebuffer == 0)
            m_camera_image.create(w, h, true);
        glBindFramebuffer(GL_FRAMEBUFFER, m_camera_image.framebuffer);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, scene.framebuffer);
    }
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    // Clears depth but not colour: a later camera draws over the picture of the earlier ones
    // without being hidden by their depth.
    glClear(GL_DEPTH_BUFFER_BIT);

    // Has to follow the shadow map, which fills the same buffer with the sun's view and decides
    // whether the block carries shadows or blobs.
    upload_camera_block(&camera, w, h);
    upload_globals();
    // The first camera of the frame (and any with an image of its own) has the sky behind everything;
    // it is drawn last, only where nothing else was.
    const bool sky = m_cameras_this_frame == 0 || m_drew_camera_image;
    if (sky && normals) {
        // Clears only draw buffer 1, the normals; pixels that no surface covers would otherwise
        // keep the normals of an earlier frame. The colour needs no clear because the sky fills
        // what is left.
        const float none[4] = {0.5f, 0.5f, 0.5f, 0.0f};
        glClearBufferfv(GL_COLOR, 1, none);
    }
    ++m_cameras_this_frame;
    ++m_stats.cameras;
    // The passes in their order (render_passes.h): the water after the solid things and the sky last,
    // where nothing else was, so that neither hidden water nor hidden sky is shaded.
    begin_pass(Pass::Opaque);
    draw_items(m_draws);
    draw_attached(Pass::Opaque, camera);
    end_pass(Pass::Opaque);
    begin_pass(Pass::Ocean);
    // Hand the solid things to the rasteriser now: a software renderer (Mesa's llvmpipe) then shades
    // them on its worker threads while this thread sets up the ocean's many triangles.
    if (!m_water_draws.empty()) glFlush();
    draw_items(m_water_draws);
    draw_attached(Pass::Ocean, camera);
    end_pass(Pass::Ocean);
    if (sky) {
        begin_pass(Pass::Sky);
        draw_sky();
        end_pass(Pass::Sky);
    }
    begin_pass(Pass::Transparent);
    m_particles->draw(camera);  // the particles first, then what other systems attached to the slot
    draw_attached(Pass::Transparent, camera);
    end_pass(Pass::Transparent);
}

void GlRenderer::draw_attached(Pass slot, const Camera& camera) {
    const auto& passes = m_attached[static_cast<std::size_t>(slot)];
    if (passes.empty()) return;
    PassContext context{camera};
    context.view = camera.world_to_camera_matrix();
    context.proj = camera.projection_matrix();
    context.view_proj = context.proj * context.view;
    context.width = scene_target().width;
    context.height = scene_target().height;
    // The depth texture is offered only when the camera has its own image; an attached pass must
    // handle 0.
    context.depth = m_drew_camera_image ? m_camera_image.depth : 0;
    context.quality = m_world.quality_level;
    // Draw buffer 1 holds the surfaces' normals, which the full-screen passes read: what an attached
    // pass draws leaves them alone.
    if (m_drew_camera_image) glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // The state a pass can count on: tested against the scene's depth, without writing to it and
    // without blending.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    for (const auto& pass : passes) pass->draw(context);
    // Put back after the passes, which are free to change these settings; the mask on buffer 1
    // must open again or the next normals would not be written.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    if (m_drew_camera_image) glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(0);
}

void GlRenderer::draw_sky() {
    // At the far plane: it passes where the depth is still clear.
    const Program* sky = m_shaders.find("rw/Sky");
    glEnable(GL_DEPTH_TEST);
    // The cleared depth equals that of the far plane, so the usual strict comparison would reject
    // the sky everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(sky->id);
    full_screen_triangle();
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void GlRenderer::full_screen_triangle() {
    // The three vertices carry no attributes, so the vertex shader has to work out their positions
    // itself.
    glBindVertexArray(m_empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void GlRenderer::collect_draws(const Camera& camera) {
    // What this camera sees, one item per sub-mesh with a material of our set.
    const Mat4 view_proj = camera.projection_matrix() * camera.world_to_camera_matrix();
    m_draws.clear();
    m_water_draws.clear();
    gather(m_lights);
    gather(m_renderers);
    gather(m_cars);
    for (MeshRenderer* renderer : m_renderers) {
        if (!renderer->is_active_and_enabled()) continue;
        const MeshFilter* filter = renderer->get_component<MeshFilter>();
        // A renderer without a filter, mesh or vertices is skipped without a message.
        const Mesh* mesh = filter != nullptr ? filter->mesh.get() : nullptr;
        if (mesh == nullptr || mesh->positions.empty()) continue;
        const Mat4 model = renderer->transform().local_to_world();
        // The shadow map draws from the same lists, so this test against the camera's view also
        // decides what casts a shadow.
        if (outside_view(mesh->bounds, view_proj * model)) continue;
        GpuMesh& gpu = mesh_of(*mesh);
        // Pairs sub-meshes with materials by index; with 3 sub-meshes and 2 materials, the third
        // is not drawn.
        for (std::size_t s = 0; s < gpu.submeshes.size() && s < renderer->materials.size(); ++s) {
            const Material* material = renderer->materials[s].get();
            if (material == nullptr || gpu.submeshes[s].second == 0) continue;
            const Program* program = program_for(*material);
            // Programs made for full-screen passes cannot draw a mesh. Two-sided ones go to the
            // water list, which is drawn after the solid one and left out of the shadow map.
            if (program == nullptr || program->full_screen) continue;
            (program->two_sided ? m_water_draws : m_draws)
                .push_back(
                    DrawItem{program, material, &gpu, s, model, std::clamp(renderer->fade, 0.0f, 1.0f)});
        }
    }
}

void GlRenderer::draw_shadow_map(const Camera& camera) {
    // Medium and up; a finer map from Very High.
    const int level = m_world.quality_level;
    // Stays false on the early return below, which makes upload_camera_block() fall back to blobs.
    m_shadows = false;
    const Light* sun = nullptr;
    for (Light* light : m_lights)
        if (light->is_active_and_enabled() && light->type == Light::Type::Directional) {
            sun = light;
            break;
        }
    if (level < 2 || sun == nullptr) return;
    const int size = level >= 4 ? 2048 : 1024;
    // Storage is replaced only when the quality level crosses the limit between the two sizes, not
    // every frame.
    if (m_shadow_size != size) {
        make_shadow_depth(m_shadow_depth, size);
        m_shadow_size = size;
    }
    // A square of the ground around the part of the view nearest the camera, seen from the sun.
    constexpr float k_half = 30.0f;
    constexpr float k_depth = 200.0f;
    const Vec3 toward_sun = -sun->transform().forward();
    // The centre lies 30 * 0.6 = 18 units ahead of the camera, so the 60-unit square covers mostly
    // what is in front and a little behind.
    const Vec3 focus = camera.transform().position() + camera.transform().forward() * (k_half * 0.6f);
    // With the sun almost straight overhead or below, the usual up vector would be parallel to the
    // view direction and lookAt() would break down.
    const Vec3 up = std::abs(toward_sun.y) > 0.99f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
    // The eye sits 100 units from the centre towards the sun, half of the 200-unit depth range, so
    // casters on both sides of the centre fit.
    const Mat4 view = glm::lookAt(focus + toward_sun * (k_depth * 0.5f), focus, up);
    const Mat4 proj = glm::ortho(-k_half, k_half, -k_half, k_half, 0.0f, k_depth);
    // Maps clip coordinates from -1..1 to the 0..1 of texture coordinates and stored depth: -1
    // becomes 0 and 1 becomes 1.
    const Mat4 to_texture = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    m_shadow_matrix = to_texture * proj * view;

    // Borrows the camera's uniform block for the sun's view; draw_camera() writes the real camera
    // afterwards.
    CameraBlock b;
    b.view = view;
    b.proj = proj;
    b.view_proj = proj * view;
    glBindBuffer(GL_UNIFORM_BUFFER, m_camera_ubo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof b, &b);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadow_framebuffer);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Both sides of a surface cast, so open or thin meshes leave no holes in their shadow.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the sun so that lit surfaces do not shadow themselves
    // through rounding.
    glPolygonOffset(2.0f, 4.0f);
    const Program* depth = m_shaders.find("rw/Depth");
    glUseProgram(depth->id);
    for (const DrawItem& d : m_draws) {  // the water casts none
        glUniformMatrix4fv(depth->model, 1, GL_FALSE, glm::value_ptr(d.model));
        const auto [first, count] = d.mesh->submeshes[d.submesh];
        glBindVertexArray(d.mesh->vao);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, buffer_offset(first * sizeof(std::uint32_t)));
        m_stats.triangles += count / 3;
    }
    glBindVertexArray(0);
    // Must be off again, or the opaque pass would draw with shifted depths.
    glDisable(GL_POLYGON_OFFSET_FILL);
    m_shadows = true;
}

void GlRenderer::draw_items(const std::vector<DrawItem>& items) {
    // Sets its whole state anew because the shadow pass and the attached passes leave their own
    // behind.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0 + k_shadow_unit);
    glBindTexture(GL_TEXTURE_2D, m_shadow_depth);
    glActiveTexture(GL_TEXTURE0);
    for (const DrawItem& d : items) {
        const Program& program = *d.program;
        glUseProgram(program.id);
        if (program.two_sided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        // A location below 0 means that the program has no such uniform, so the work for it is
        // skipped.
        if (program.model >= 0) glUniformMatrix4fv(program.model, 1, GL_FALSE, glm::value_ptr(d.model));
        if (program.fade >= 0) glUniform1f(program.fade, d.fade);
        if (program.normal_matrix >= 0) {
            // The inverse transpose keeps normals perpendicular under uneven scale: a model
            // stretched by 2 along x shrinks the normal's x by half, where the model matrix would
            // double it.
            const Mat4 normal_matrix = glm::transpose(glm::inverse(d.model));
            glUniformMatrix4fv(program.normal_matrix, 1, GL_FALSE, glm::value_ptr(normal_matrix));
        }
        apply_material(program, *d.material);
        const auto [first, count] = d.mesh->submeshes[d.submesh];
        glBindVertexArray(d.mesh->vao);
        // OpenGL takes the start as a byte offset: a first index of 6 becomes 24.
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, buffer_offset(first * sizeof(std::uint32_t)));
        ++m_stats.draws;
        m_stats.triangles += count / 3;
    }
    glBindVertexArray(0);
    // Culling stays off outside this method, so full-screen triangles are drawn whichever way they
    // wind.
    glDisable(GL_CULL_FACE);
}

// Images live under their name from frame to frame and are remade when the size differs. That
// remake changes the bound framebuffer, so fetch the target before binding it.
RenderTarget& GlRenderer::pass_target(const std::string& name, int width, int height) {
    auto it = m_pass_images.find(name);
    if (it == m_pass_images.end()) it = m_pass_images.emplace(name, RenderTarget{}).first;
    if (it->second.width != width || it->second.height != height || it->second.framebuffer == 0)
        it->second.create(width, height, false);
    return it->second;
}

void GlRenderer::blit(const RenderImage& source, RenderImage& destination, const Material* material) {
    // The source is an earlier pass's output, or else the camera's own image; the destination is the
    // screen or an image between passes.
    GLuint from = m_camera_image.color;
    if (auto it = m_pass_images.find(source.name); it != m_pass_images.end()) from = it->second.color;
    // Without a camera image from this frame there is nothing valid to read, so the pass is
    // dropped.
    if (!m_drew_camera_image && from == m_camera_image.color) return;
    const bool to_screen = destination.name == "screen";
    // The name "screen" stands for the scene's target, which is the smaller internal image while
    // the resolution is scaled; upscale() carries it to the real screen.
    const RenderTarget& scene = scene_target();
    const RenderTarget& to = to_screen ? scene : pass_target(destination.name, scene.width, scene.height);

    const Program* program = material != nullptr ? program_for(*material) : m_shaders.find("rw/Copy");
    // A material with an unknown shader draws nothing, and program_for() has logged it.
    if (program == nullptr) return;
    // A shader meant for meshes cannot fill the screen, so the picture is copied unchanged and the
    // chain of passes continues.
    if (!program->full_screen) program = m_shaders.find("rw/Copy");
    begin_pass(Pass::Effects);
    glBindFramebuffer(GL_FRAMEBUFFER, to.framebuffer);
    glViewport(0, 0, to.width, to.height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    // A pass may have written global values (the caustics write theirs at its start).
    upload_globals();
    glUseProgram(program->id);
    if (material != nullptr) apply_material(*program, *material);
    // Bound after the material, so the source, depth and normals hold their own units whatever the
    // material set.
    glActiveTexture(GL_TEXTURE0 + k_source_unit);
    glBindTexture(GL_TEXTURE_2D, from);
    glActiveTexture(GL_TEXTURE0 + k_depth_unit);
    glBindTexture(GL_TEXTURE_2D, m_camera_image.depth);
    glActiveTexture(GL_TEXTURE0 + k_normals_unit);
    glBindTexture(GL_TEXTURE_2D, m_camera_image.normals != 0 ? m_camera_image.normals : m_white);
    glActiveTexture(GL_TEXTURE0);
    full_screen_triangle();
    glDepthMask(GL_TRUE);
    ++m_stats.draws;
    end_pass(Pass::Effects);
}

void GlRenderer::end_frame() {
    // Comes before the overlay, so that the interface is drawn at full resolution over the
    // enlarged scene.
    if (m_scaled) upscale();
    // Time spent on this thread since begin_frame(); it includes waiting for the GPU only where
    // pass timing forces that.
    m_stats.submit_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_frame_start).count();
    m_last_stats = m_stats;
    if (m_pass_timing) m_last_times = m_times;
    // Safe for the draw lists only here: they hold pointers into the mesh cache, and the frame has
    // finished with them.
    forget_unused();
}

// Call after end_frame(), since scaling up overwrites the screen. The block uploaded without a
// camera gives overlay shaders the screen's size in pixels, and it also empties the light list,
// which the next collect_draws() fills again.
void GlRenderer::bind_screen_for_overlay() {
    glBindFramebuffer(GL_FRAMEBUFFER, m_screen.framebuffer);
    glViewport(0, 0, m_screen.width, m_screen.height);
    upload_camera_block(nullptr, m_screen.width, m_screen.height);
}

}  // namespace rw::window
