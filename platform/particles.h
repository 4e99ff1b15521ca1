#pragma once
// Particle emitters: designer fields of smoke, fire, sparks and marks. The window backend simulates
// and draws them in game time (a paused game holds them); headless nothing is simulated or drawn.
// Emitters draw from a random stream of their own, never the game's, and never touch physics, so a run
// is the same with effects on, off or at any quality.

#include <cstdint>

#include "platform/engine.h"

namespace rw {

/// How a particle's colour meets the picture behind it.
enum class ParticleBlend : std::int32_t { Alpha = 0, Additive = 1 };

/// The sprite a particle is drawn with, each made by a generator of its own (docs/effects.md shows
/// them).
enum class ParticleSprite : std::int32_t { Soft = 0, Smoke, Spark, Flame, Ring, Scorch, Chunk, Streak };

/// How a particle's quad is laid out.
enum class ParticleShape : std::int32_t {
    Billboard = 0,  ///< faces the camera
    Stretched = 1,  ///< long along its velocity on screen (sparks, tails)
    Ground = 2,     ///< lies flat on the ground below where it was emitted (scorch marks, skid marks)
};

/// Emits particles along its object's forward axis. Emission starts when the emitter becomes active
/// and enabled (its `burst` then) and runs for `duration` seconds (0: while it stays on); particles
/// already emitted live out their lifetime after the emitter is gone.
class ParticleEmitter final : public Component {
public:
    /// Particles a second while emitting (at least 0).
    float rate = 10.0f;
    /// Particles emitted at once when emission starts (at least 0).
    std::int32_t burst = 0;
    /// Seconds of emission; 0 emits for as long as the emitter is on.
    float duration = 0.0f;
    /// Seconds a particle lives (more than 0), varied by up to `lifetime_spread` of it either way.
    float lifetime = 1.0f;
    float lifetime_spread = 0.0f;
    /// Launch speed in units a second along a direction within `cone` degrees of forward (180: any).
    float speed = 1.0f;
    float speed_spread = 0.0f;
    float cone = 15.0f;
    /// Particles start anywhere within this radius of the emitter.
    float radius = 0.0f;
    /// Size (the quad's width in units) at birth and at death, and the colour at birth and death; both
    /// blend linearly over the particle's life (a colour's alpha fades it).
    float size_start = 0.5f;
    float size_end = 1.0f;
    Color color_start{1.0f, 1.0f, 1.0f, 1.0f};
    Color color_end{1.0f, 1.0f, 1.0f, 0.0f};
    /// Acceleration along world up in units a second squared (negative falls, positive rises).
    float gravity = 0.0f;
    /// Fraction of speed lost per second (at least 0).
    float drag = 0.0f;
    /// Particles meet the ground below the emitter and bounce back with this share of their speed
    /// (0 to 1); a negative value lets them fall through.
    float bounce = -1.0f;
    /// Stretched particles: length along the velocity per unit of speed.
    float stretch = 0.05f;
    /// Random spin in degrees a second, either way.
    float spin = 0.0f;
    /// The sprite's generator: "soft", "smoke", "spark", "flame", "ring", "scorch", "chunk", "streak".
    ParticleSprite texture = ParticleSprite::Soft;
    ParticleBlend blend = ParticleBlend::Alpha;
    ParticleShape shape = ParticleShape::Billboard;
    /// Emits by `rate` only while the emitter moves at least this fast, in units a second (a trail
    /// behind a rocket, dust behind a wheel); 0 emits standing still too.
    float min_speed = 0.0f;
    /// The most particles of this emitter alive at once (1 to 4096); Low quality halves it.
    std::int32_t max_particles = 256;
    /// Whether it emits now; game logic switches smoke and flames by this.
    bool emitting = true;

    /// Emission state, owned by the particle system.
    struct Live {
        std::uint64_t random = 0;       ///< the emitter's random stream (0: not yet seeded)
        double started = -1.0;          ///< game time emission started (negative: not yet)
        float owed = 0.0f;              ///< fractional particles carried to the next frame
        float waited = 0.0f;            ///< game seconds since it last moved
        std::int32_t slot = -1;         ///< the system's per-emitter record
        std::uint32_t slot_serial = 0;  ///< which use of that record is this emitter's
        Vec3 last_position{0.0f};       ///< where it was last frame (a moving emitter lays a trail)
    };
    Live live;

    void on_enable() override;

    static void reflect(Reflect<ParticleEmitter>& r);
};

}  // namespace rw
