/*
 * Turns a world's particles into textured quads and draws them with one program, one sprite atlas
 * and one fixed index buffer. create makes the GL objects, simulate gathers the emitters and steps
 * the simulation, and draw culls, sorts and expands the particles on the CPU before one upload and
 * at most two draw calls. draw reads the simulation without advancing it, so several cameras drawn
 * after one simulate show the same moment. The scratch vectors are shared by draw and write_quad
 * and overwritten for each camera.
 */
#include "runtime/window/particle_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

#include "platform/physics.h"

namespace rw::window {

namespace {

constexpr int k_sprite_size = 64;
constexpr int k_sprites = 8;
// One limit for the simulation, the vertex store and the index buffer, which have to agree: 8192
// quads take 32768 vertices and 49152 indices.
constexpr std::size_t k_capacity = 8192;

constexpr const char* k_vertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

// Colours above 1 in the emitter (a fireball's core) reach the picture through the vertex colour's
// range: the vertex carries colour / 4, the shader scales it back.
constexpr const char* k_fragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_sprites;
out vec4 o_color;
void main() {
    vec4 t = texture(u_sprites, v_uv);
    o_color = vec4(v_color.rgb * 4.0 * t.rgb, v_color.a * t.a);
}
)";

// Returns 0 with error filled and the shader object deleted when compilation fails, so the caller
// owns only nonzero names.
GLuint compile(GLenum stage, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        std::array<char, 2048> text{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
        error = std::string("the particle shader does not compile: ") + text.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

/// Below the point, the first thing that does not move (a car's body is no ground for a scorch mark).
float ground_below(void* /*context*/, Vec3 point) {
    // Starting half a unit up lets a point resting on the ground, or slightly sunk into it, still
    // find that ground.
    Vec3 from = point + Vec3(0.0f, 0.5f, 0.0f);
    for (int tries = 0; tries < 4; ++tries) {
        const auto hit = physics::raycast(from, Vec3(0.0f, -1.0f, 0.0f), 50.0f);
        // Nothing within 50 units counts as ground at height 0, as do four moving bodies in a row.
        if (!hit) return 0.0f;
        const SceneObject* owner = hit->body_object;
        if (owner == nullptr || owner->get_component<RigidBody>() == nullptr) return hit->point.y;
        // The hit body moves, so the next ray starts just under the struck surface to look past
        // it.
        from = hit->point - Vec3(0.0f, 0.05f, 0.0f);
    }
    return 0.0f;
}

std::uint8_t byte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

ParticlePass::ParticlePass(runtime::World& world) : m_world(world), m_simulation(k_capacity) {
    m_simulation.set_seed(world.options().seed);
    m_simulation.set_ground(ground_below, nullptr);
    m_emitters.reserve(1024);
    m_order.reserve(k_capacity);
    m_additive.reserve(k_capacity);
    m_vertices.resize(k_capacity * 4);
}

std::unique_ptr<ParticlePass> ParticlePass::create(runtime::World& world, std::string& error) {
    // The constructor is private, so std::make_unique cannot call it. It makes no GL objects; a
    // later failure returns null and the destructor frees what create has made by then.
    std::unique_ptr<ParticlePass> pass(new ParticlePass(world));
    const GLuint vs = compile(GL_VERTEX_SHADER, k_vertex, error);
    const GLuint fs = vs != 0 ? compile(GL_FRAGMENT_SHADER, k_fragment, error) : 0;
    if (vs == 0 || fs == 0) {
        if (vs != 0) glDeleteShader(vs);
        return nullptr;
    }
    pass->m_program = glCreateProgram();
    glAttachShader(pass->m_program, vs);
    glAttachShader(pass->m_program, fs);
    glLinkProgram(pass->m_program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(pass->m_program, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        error = "the particle shader does not link";
        return nullptr;
    }
    pass->m_view_proj = glGetUniformLocation(pass->m_program, "u_view_proj");
    pass->m_sprites_uniform = glGetUniformLocation(pass->m_program, "u_sprites");

    // The sprites side by side in one texture, so that one draw takes every kind.
    std::vector<std::uint8_t> atlas(static_cast<std::size_t>(k_sprite_size * k_sprite_size * k_sprites * 4));
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(k_sprite_size * k_sprite_size * 4));
    for (int s = 0; s < k_sprites; ++s) {
        runtime::particle_sprite_pixels(static_cast<ParticleSprite>(s), k_sprite_size, tile);
        // Atlas rows are eight tiles wide, so a tile cannot be copied in one piece: row 1 of
        // sprite 2 starts at texel 512 + 128 = 640, byte 2560.
        for (int y = 0; y < k_sprite_size; ++y)
            std::copy_n(
                tile.begin() + std::ptrdiff_t{y} * k_sprite_size * 4, k_sprite_size * 4,
                atlas.begin() +
                    (std::ptrdiff_t{y} * k_sprite_size * k_sprites + std::ptrdiff_t{s} * k_sprite_size) * 4);
    }
    glGenTextures(1, &pass->m_atlas);
    glBindTexture(GL_TEXTURE_2D, pass->m_atlas);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, k_sprite_size * k_sprites, k_sprite_size, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, atlas.data());
    // Set before the mipmaps are generated, so that smaller levels, where neighbouring sprites
    // would run together, are not made.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 4);  // tiles of 4 pixels at the smallest
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Quads as two triangles each, every index fixed up front.
    std::vector<std::uint32_t> indices(k_capacity * 6);
    // Quad 1 gets 4, 5, 6, 4, 6, 7: two triangles sharing a diagonal, following the corner order
    // of write_quad.
    for (std::uint32_t q = 0; q < k_capacity; ++q) {
        const std::uint32_t v = q * 4;
        const std::array<std::uint32_t, 6> quad{v, v + 1, v + 2, v, v + 2, v + 3};
        std::copy(quad.begin(), quad.end(), indices.begin() + static_cast<std::ptrdiff_t>(q) * 6);
    }
    glGenVertexArrays(1, &pass->m_vao);
    glBindVertexArray(pass->m_vao);
    glGenBuffers(1, &pass->m_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, pass->m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pass->m_vertices.size() * sizeof(Vertex)), nullptr,
                 GL_STREAM_DRAW);
    glGenBuffers(1, &pass->m_ebo);
    // This binding is recorded in the vertex array, so draw gets its indices by binding m_vao
    // alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pass->m_ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), buffer_offset(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), buffer_offset(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          buffer_offset(offsetof(Vertex, r)));
    glBindVertexArray(0);
    return pass;
}

// Needs the GL context current. Names still 0 after a failed create are ignored by the delete
// calls.
ParticlePass::~ParticlePass() {
    glDeleteBuffers(1, &m_vbo);
    glDeleteBuffers(1, &m_ebo);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteTextures(1, &m_atlas);
    if (m_program != 0) glDeleteProgram(m_program);
}

void ParticlePass::simulate() {
    const std::int64_t frame = m_world.frame_count();
    // A second camera in the same frame must not advance time again; the starting -1 lets frame 0
    // through.
    if (frame == m_simulated_frame) return;
    m_simulated_frame = frame;
    // Gathered afresh because these are raw pointers to components that may be gone by the next
    // frame.
    m_emitters.clear();
    m_world.walk(
        [this](SceneObject& o) {
            for (const auto& c : o.components())
                if (auto* e = dynamic_cast<ParticleEmitter*>(c.get())) m_emitters.push_back(e);
            return true;
        },
        true);
    m_simulation.set_budget(runtime::particle_budget(m_world.quality_level));
    m_simulation.update(m_emitters, m_world.game_time(), m_world.delta());
}

// Fills the four vertices from at * 4 in m_vertices and makes no GL call; right and up are the
// camera's unit axes in the world.
void ParticlePass::write_quad(const runtime::Particle& p, Vec3 right, Vec3 up, Vec3 eye, std::size_t at) {
    const float t = std::clamp(p.life_fraction(), 0.0f, 1.0f);
    const float half = 0.5f * (p.size_start + p.size_delta * t);
    const Vec4 c = p.color_start + p.color_delta * t;
    Vec3 a{0.0f};  // half extents of the quad's two axes
    Vec3 b{0.0f};
    switch (p.shape) {
        case ParticleShape::Billboard: {
            const float cs = std::cos(p.rotation);
            const float sn = std::sin(p.rotation);
            // Turns the camera's axes within the picture plane: at 90 degrees a points along up
            // and b along minus right.
            a = (right * cs + up * sn) * half;
            b = (up * cs - right * sn) * half;
            break;
        }
        case ParticleShape::Stretched: {
            const float speed = glm::length(p.velocity);
            // A particle nearly at rest has no direction to divide out, so up stands in.
            const Vec3 along = speed > 1e-4f ? p.velocity / speed : up;
            Vec3 side = glm::cross(along, eye - p.position);
            const float side_length = glm::length(side);
            side = side_length > 1e-5f ? side / side_length : right;
            a = side * half;
            // Size 0.2, speed 10 and stretch 0.04 give 0.1 + 0.2 = 0.3, a quad 0.6 long.
            b = along * (half + 0.5f * speed * p.stretch);
            break;
        }
        case ParticleShape::Ground: {
            const float cs = std::cos(p.rotation);
            const float sn = std::sin(p.rotation);
            a = Vec3(cs, 0.0f, sn) * half;
            b = Vec3(-sn, 0.0f, cs) * half;
            break;
        }
    }
    // Sprite 3 spans 0.375 to 0.5.
    const float u0 = static_cast<float>(static_cast<int>(p.sprite)) / static_cast<float>(k_sprites);
    const float u1 = u0 + 1.0f / static_cast<float>(k_sprites);
    // The fragment shader multiplies by 4: a channel of 2 is stored as 128 and comes back as about
    // 2.01, and anything above 4 is cut to 4.
    const std::uint8_t r = byte(c.x * 0.25f);
    const std::uint8_t g = byte(c.y * 0.25f);
    const std::uint8_t bl = byte(c.z * 0.25f);
    const std::uint8_t al = byte(c.w);
    const std::array<Vec3, 4> corners{p.position - a - b, p.position + a - b, p.position + a + b,
                                      p.position - a + b};
    const std::array<float, 4> us{u0, u1, u1, u0};
    const std::array<float, 4> vs{0.0f, 0.0f, 1.0f, 1.0f};
    for (std::size_t k = 0; k < 4; ++k)
        m_vertices[at * 4 + k] = Vertex{corners[k].x, corners[k].y, corners[k].z, us[k], vs[k], r, g, bl, al};
}

void ParticlePass::draw(const Camera& camera) {
    m_drawn = 0;
    const auto particles = m_simulation.particles();
    if (particles.empty()) return;
    const Mat4 view = camera.world_to_camera_matrix();
    const Mat4 view_proj = camera.projection_matrix() * view;
    // The camera's axes in the world: rows of the view matrix (its z is flipped, the view looks down -z).
    const Vec3 right(view[0][0], view[1][0], view[2][0]);
    // glm indexes the column first, so running over the first index reads a row, and the rows of a
    // pure rotation are its axes in the world.
    const Vec3 up(view[0][1], view[1][1], view[2][1]);
    const Vec3 back(view[0][2], view[1][2], view[2][2]);
    const Vec3 eye = camera.transform().position();

    m_order.clear();
    m_additive.clear();
    for (std::uint32_t i = 0; i < particles.size(); ++i) {
        const runtime::Particle& p = particles[i];
        const float depth = glm::dot(eye - p.position, back);  // distance in front of the camera
        // Tests the centre alone; at a depth of 5 a particle lies 5 units ahead, while negative
        // values are behind the camera.
        if (depth < camera.near_clip_plane) continue;
        if (p.blend == ParticleBlend::Additive)
            m_additive.push_back(i);
        else
            m_order.emplace_back(depth, i);
    }
    // Ordinary blending depends on order, farthest first; additive sums do not, so m_additive
    // stays unsorted.
    std::sort(m_order.begin(), m_order.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
    std::size_t at = 0;
    for (const auto& [depth, i] : m_order) write_quad(particles[i], right, up, eye, at++);
    // Alpha quads fill the front of m_vertices and additive ones follow: with 3 and 2 of them the
    // second draw starts at index 18, byte 72.
    const std::size_t alpha_quads = at;
    for (std::uint32_t i : m_additive) write_quad(particles[i], right, up, eye, at++);
    if (at == 0) return;

    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // A fresh store each time: writing into the one an earlier draw still reads would make the driver
    // wait for that draw to finish (on llvmpipe, for the whole previous frame's rasterising).
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(at * 4 * sizeof(Vertex)), m_vertices.data());
    glUseProgram(m_program);
    glUniformMatrix4fv(m_view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_atlas);
    glUniform1i(m_sprites_uniform, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Without depth writes, one particle cannot hide another one behind it through the depth test.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // A camera image's second attachment holds the scene's normals for its passes: particles leave it.
    glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    if (alpha_quads > 0) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(alpha_quads * 6), GL_UNSIGNED_INT, nullptr);
    }
    if (at > alpha_quads) {
        // The picture keeps its full value and the particle's colour, weighted by its alpha, is
        // added.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((at - alpha_quads) * 6), GL_UNSIGNED_INT,
                       buffer_offset(alpha_quads * 6 * sizeof(std::uint32_t)));
    }
    // The mask is context state that outlives this draw; left off, later normals would not reach
    // the second attachment.
    glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glBindVertexArray(0);
    m_drawn = at;
}

}  // namespace rw::window
