#pragma once
// The particle simulation behind platform/particles.h: one pool of particles for the whole world,
// filled by the emitters it is handed each frame and advanced in game time. It allocates only when it
// is made; a frame moves, ages and removes particles in place. Nothing here reads the game's random
// source or the physics: each emitter draws from a stream seeded from the run's seed and its order of
// first emission, so the same run gives the same particles. The window backend owns one and draws it;
// headless there is none.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/particles.h"
#include "platform/types.h"

namespace rw::runtime {

/// One live particle. Sizes and colours are stored as start and change over life.
struct Particle {
    Vec3 position{0.0f};
    float age = 0.0f;
    Vec3 velocity{0.0f};
    float inverse_life = 1.0f;
    Vec4 color_start{1.0f};
    Vec4 color_delta{0.0f};
    float size_start = 1.0f;
    float size_delta = 0.0f;
    float gravity = 0.0f;
    float drag = 0.0f;
    float bounce = -1.0f;
    float floor = 0.0f;
    float rotation = 0.0f;
    float spin = 0.0f;
    float stretch = 0.0f;
    std::int32_t slot = 0;
    ParticleSprite sprite = ParticleSprite::Soft;
    ParticleBlend blend = ParticleBlend::Alpha;
    ParticleShape shape = ParticleShape::Billboard;

    /// 0 at birth, 1 at death.
    float life_fraction() const { return age * inverse_life; }
};

/// How many particles may live and be born: the whole pool, the births of one frame, and the share of
/// each emitter's own cap. Lower quality levels get less of each.
struct ParticleBudget {
    std::size_t total = 4096;
    std::size_t births_per_frame = 1024;
    float emitter_share = 1.0f;
};
/// The budget at a quality level (0 = Very Low .. 5 = Ultra).
ParticleBudget particle_budget(int quality_level);

/// The sprites' names as content writes them, in ParticleSprite order.
std::span<const std::string_view> particle_sprite_names();
/// One sprite's pixels: `size` x `size` RGBA, 8 bits a channel, rows from v = 0 up; white with the
/// shape in alpha, except where a sprite has colour of its own (chunks, scorch marks).
void particle_sprite_pixels(ParticleSprite sprite, int size, std::span<std::uint8_t> rgba);

class ParticleSimulation {
public:
    /// The ground height below a point (for bouncing and flat particles); the simulation asks once per
    /// particle born to an emitter that needs it. Without one the ground is at height 0.
    using GroundQuery = float (*)(void* context, Vec3 point);

    /// Room for `capacity` particles and `emitter_slots` emitters with particles alive at once.
    explicit ParticleSimulation(std::size_t capacity = 8192, std::size_t emitter_slots = 1024);

    /// The run's seed, from which every emitter's stream derives.
    void set_seed(std::uint64_t seed) { m_seed = seed; }
    void set_budget(ParticleBudget budget);
    const ParticleBudget& budget() const { return m_budget; }
    void set_ground(GroundQuery query, void* context) {
        m_ground = query;
        m_ground_context = context;
    }

    /// One frame of `dt` game seconds ending at `game_time`: each active, enabled emitter emits (in the
    /// order given), then every particle moves and ages, and those past their life are removed. A dt of
    /// 0 (a paused game) changes nothing.
    void update(std::span<ParticleEmitter* const> emitters, double game_time, float dt);
    /// Removes every particle (a scene load).
    void clear();

    std::span<const Particle> particles() const { return {m_particles.data(), m_live}; }
    /// Particles born in the last update, and births refused by a cap in it.
    std::size_t births() const { return m_births; }
    std::size_t refused() const { return m_refused; }

private:
    struct Slot {
        std::uint32_t serial = 0;
        std::int32_t live = 0;
        std::int64_t seen = -1;  // the last update an emitter used it
    };

    void emit(ParticleEmitter& emitter, double game_time, float dt);
    bool claim_slot(ParticleEmitter& emitter);
    void spawn(ParticleEmitter& emitter, Vec3 position, Vec3 forward, float pre_age, float frame);
    void step(float dt);

    std::vector<Particle> m_particles;
    std::size_t m_live = 0;
    std::vector<Slot> m_slots;
    ParticleBudget m_budget;
    std::uint64_t m_seed = 0;
    std::uint64_t m_streams = 0;  // emitters seeded so far
    std::int64_t m_updates = 0;
    std::size_t m_births = 0;
    std::size_t m_refused = 0;
    std::size_t m_next_slot = 0;
    GroundQuery m_ground = nullptr;
    void* m_ground_context = nullptr;
};

}  // namespace rw::runtime
