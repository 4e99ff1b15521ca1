#pragma once
// The particle pass: once a frame it advances the world's particles in game time, and for each camera
// it draws them after the opaque scene and the ocean, before the UI: depth-tested against the scene but
// not writing depth, alpha-blended ones sorted back to front, then additive ones. Every buffer is made
// when the pass is, so a frame allocates nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/particles.h"
#include "platform/render.h"
#include "runtime/core/world.h"
#include "runtime/render/particles.h"
#include "runtime/window/gl.h"

namespace rw::window {

class ParticlePass {
public:
    /// A pass for `world` on the current GL context; null and `error` set when its shader does not
    /// build. The simulation's streams derive from the world's seed.
    static std::unique_ptr<ParticlePass> create(runtime::World& world, std::string& error);
    ~ParticlePass();
    ParticlePass(const ParticlePass&) = delete;
    ParticlePass& operator=(const ParticlePass&) = delete;

    /// Advances the particles by the world's frame time (scaled: slow motion slows them, a pause holds
    /// them), once per world frame however often it is called.
    void simulate();
    /// Draws what `camera` sees of the particles into the bound framebuffer.
    void draw(const Camera& camera);

    const runtime::ParticleSimulation& simulation() const { return m_simulation; }
    /// Quads drawn by the last `draw`.
    std::size_t drawn() const { return m_drawn; }

private:
    struct Vertex {
        float x, y, z;
        float u, v;
        std::uint8_t r, g, b, a;
    };

    explicit ParticlePass(runtime::World& world);
    void write_quad(const runtime::Particle& p, Vec3 right, Vec3 up, Vec3 eye, std::size_t at);

    runtime::World& m_world;
    runtime::ParticleSimulation m_simulation;
    std::vector<ParticleEmitter*> m_emitters;
    std::vector<std::pair<float, std::uint32_t>> m_order;  // alpha particles by distance, far first
    std::vector<std::uint32_t> m_additive;
    std::vector<Vertex> m_vertices;
    std::int64_t m_simulated_frame = -1;
    std::size_t m_drawn = 0;
    GLuint m_program = 0;
    GLint m_view_proj = -1;
    GLint m_sprites_uniform = -1;
    GLuint m_vao = 0;
    GLuint m_vbo = 0;
    GLuint m_ebo = 0;
    GLuint m_atlas = 0;
};

}  // namespace rw::window
