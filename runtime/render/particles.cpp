/*
 * Simulates particles in a fixed pool and paints their greyscale sprites from formulas. An update
 * first lets each active emitter add births, then ages and moves the whole pool once; births are
 * set back in time to suit that one step, so the order matters. Live particles fill the front of
 * the array, the first m_live entries, and a death moves the last one into the gap. Every emitter
 * holds a record, found by index and serial, that counts its live particles; the particles keep
 * the index, so a record is handed on only once its count is zero. The budget caps the pool, the
 * births of an update and each emitter's share.
 */
#include "runtime/render/particles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/math.h"

namespace rw {

void ParticleEmitter::on_enable() {
    // Switched on again (or a fresh copy of a live emitter): a new emission with a new burst. The
    // random stream and the record stay with the particles already out.
    live.started = -1.0;
    // A fraction of a particle left from the last emission must not leak into the new one.
    live.owed = 0.0f;
    live.waited = 0.0f;
    // Forces claim_slot to find a new record. A copied emitter would otherwise carry the same
    // index and serial as its source, and both would count against one cap.
    live.slot = -1;
}

void ParticleEmitter::reflect(Reflect<ParticleEmitter>& r) {
    r.field("rate", &ParticleEmitter::rate).min(0).max(10000);
    r.field("burst", &ParticleEmitter::burst).min(0).max(4096);
    // 0 means no end: emit checks the duration only when it is above zero.
    r.field("duration", &ParticleEmitter::duration).min(0);
    r.field("lifetime", &ParticleEmitter::lifetime).min(0.001).max(600);
    r.field("lifetime_spread", &ParticleEmitter::lifetime_spread).min(0).max(1);
    r.field("speed", &ParticleEmitter::speed).min(0).max(1000);
    r.field("speed_spread", &ParticleEmitter::speed_spread).min(0).max(1);
    r.field("cone", &ParticleEmitter::cone).min(0).max(180);
    r.field("radius", &ParticleEmitter::radius).min(0).max(100);
    r.field("size_start", &ParticleEmitter::size_start).min(0).max(100);
    r.field("size_end", &ParticleEmitter::size_end).min(0).max(100);
    r.field("color_start", &ParticleEmitter::color_start);
    r.field("color_end", &ParticleEmitter::color_end);
    // Added to the y velocity as it is, so a negative value pulls down and a positive one makes
    // particles rise.
    r.field("gravity", &ParticleEmitter::gravity).min(-1000).max(1000);
    r.field("drag", &ParticleEmitter::drag).min(0).max(100);
    // A negative value turns the floor off. 0 still collides, but keeps no upward speed.
    r.field("bounce", &ParticleEmitter::bounce).min(-1).max(1);
    r.field("stretch", &ParticleEmitter::stretch).min(0).max(10);
    r.field("spin", &ParticleEmitter::spin).min(0).max(3600);
    r.field("texture", &ParticleEmitter::texture);
    r.field("blend", &ParticleEmitter::blend);
    r.field("shape", &ParticleEmitter::shape);
    // 0 skips the speed test in emit, so the emitter releases even when it stands still.
    r.field("min_speed", &ParticleEmitter::min_speed).min(0).max(10000);
    r.field("max_particles", &ParticleEmitter::max_particles).min(1).max(4096);
    r.field("emitting", &ParticleEmitter::emitting);
}

}  // namespace rw

namespace rw::runtime {

namespace {

// In the order of the cases in particle_sprite_pixels. A sprite added here without a case there
// comes out fully transparent, as alpha starts at 0.
constexpr std::array<std::string_view, 8> k_sprite_names{"soft", "smoke",  "spark", "flame",
                                                         "ring", "scorch", "chunk", "streak"};

constexpr float k_pi = 3.14159265358979f;

// SplitMix64: the state only moves on by a fixed odd constant and the mixing is done on a copy, so
// any state, even 0, is a valid start.
std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

/// A float in [0, 1) from the emitter's stream.
float unit(std::uint64_t& state) {
    // The shift keeps the top 24 bits, which a float holds exactly, and 16777216 is 2 to the 24th.
    // The largest result is therefore 16777215 / 16777216, and rounding can never produce 1.
    return static_cast<float>(splitmix(state) >> 40) * (1.0f / 16777216.0f);
}

/// A float in [-1, 1).
float signed_unit(std::uint64_t& state) {
    return unit(state) * 2.0f - 1.0f;
}

// Negative coordinates are fine: the cast to unsigned wraps, so each grid point still gets one
// fixed value for a given seed.
std::uint32_t hash2(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
                      static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// Value noise in 0..1: hashes the four grid points around (x, y) and blends them, first along x,
// then along y. The same input gives the same result, so sprites come out alike on each run.
float noise(float x, float y, std::uint32_t seed) {
    // floor, not a plain cast, which rounds towards zero and would put -0.5 and 0.5 in the same
    // cell.
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const float tx = x - std::floor(x);
    const float ty = y - std::floor(y);
    // The eased weight has zero slope at both ends, so no creases show along the cell borders.
    const float sx = tx * tx * (3.0f - 2.0f * tx);
    const float sy = ty * ty * (3.0f - 2.0f * ty);
    const auto at = [&](int dx, int dy) {
        return static_cast<float>(hash2(ix + dx, iy + dy, seed) & 0xFFFFu) / 65535.0f;
    };
    const float a = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const float b = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return a + (b - a) * sy;
}

// The edges may be given in falling order, which turns the ramp round: smooth(1, 0, 0.25) has t =
// 0.75 and gives 0.84, near full at the centre and 0 from 1 outwards. The edges must differ, or
// this divides by zero.
float smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// A unit direction within `cone_degrees` of `forward`, uniform over the cap of the sphere.
Vec3 direction_in_cone(Vec3 forward, float cone_degrees, std::uint64_t& random) {
    // The angle is measured from the axis, so 90 covers a half sphere and 180 all directions.
    const float cos_max = std::cos(cone_degrees * (k_pi / 180.0f));
    // The area of a spherical cap grows evenly with 1 - cos, so it is the cosine that is drawn
    // evenly. Drawing the angle itself would crowd directions around the axis.
    const float cos_theta = 1.0f - unit(random) * (1.0f - cos_max);
    const float sin_theta = std::sqrt(std::max(0.0f, 1.0f - cos_theta * cos_theta));
    const float phi = unit(random) * 2.0f * k_pi;
    // The helper must not be nearly parallel to forward, or the cross product shrinks to nothing
    // and cannot be normalised.
    const Vec3 helper = std::abs(forward.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
    const Vec3 side = glm::normalize(glm::cross(helper, forward));
    const Vec3 up = glm::cross(forward, side);
    return forward * cos_theta + (side * std::cos(phi) + up * std::sin(phi)) * sin_theta;
}

}  // namespace

// Levels outside the tiers fall to the nearest one: 0 or below gets the first, 4 and above the
// last.
ParticleBudget particle_budget(int quality_level) {
    // Low keeps a quarter of the pool and half of each emitter; the look stays, the density thins.
    if (quality_level <= 1) return ParticleBudget{1024, 256, 0.5f};
    if (quality_level <= 3) return ParticleBudget{4096, 1024, 1.0f};
    return ParticleBudget{8192, 2048, 1.0f};
}

// The span points at a constant with static storage, so callers may keep it.
std::span<const std::string_view> particle_sprite_names() {
    return k_sprite_names;
}

// Fills size × size pixels, row by row, four bytes each; rgba must hold size * size * 4 bytes and
// size must be above 0. Colour is one grey value in all three channels and is not multiplied by
// alpha.
void particle_sprite_pixels(ParticleSprite sprite, int size, std::span<std::uint8_t> rgba) {
    const float inv = 1.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples at pixel centres, which keeps the image symmetric: with size 4, dx runs
            // -0.75, -0.25, 0.25, 0.75.
            const float u = (static_cast<float>(x) + 0.5f) * inv;
            const float v = (static_cast<float>(y) + 0.5f) * inv;
            const float dx = u * 2.0f - 1.0f;
            const float dy = v * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            float value = 1.0f;
            float alpha = 0.0f;
            switch (sprite) {
                case ParticleSprite::Soft:
                    alpha = std::pow(std::max(0.0f, 1.0f - r), 1.6f);
                    break;
                case ParticleSprite::Smoke: {
                    // A lumpy puff: the disc's edge pushed in and out by noise, denser to the middle.
                    const float n =
                        noise(u * 5.0f, v * 5.0f, 7u) * 0.6f + noise(u * 11.0f, v * 11.0f, 9u) * 0.4f;
                    // The noise shifts the radius by at most 0.275 either way, which makes the
                    // outline uneven; the last factor also thins the inside where n is low.
                    alpha = smooth(1.0f, 0.35f, r + (n - 0.5f) * 0.55f) * (0.65f + 0.35f * n);
                    value = 0.8f + 0.2f * n;
                    break;
                }
                case ParticleSprite::Spark:
                    alpha = std::max(smooth(1.0f, 0.0f, r * 1.6f), smooth(0.35f, 0.0f, r) * 1.0f);
                    break;
                case ParticleSprite::Flame: {
                    const float n = noise(u * 6.0f, v * 6.0f, 3u);
                    // Distance across counts twice as much as distance along, in squares, so
                    // before the noise the shape is about 1.4 times as tall as it is wide.
                    const float body =
                        smooth(1.0f, 0.2f, std::sqrt(dx * dx * 1.6f + dy * dy * 0.8f) + (n - 0.5f) * 0.5f);
                    alpha = body;
                    value = 0.7f + 0.3f * smooth(0.8f, 0.0f, r);
                    break;
                }
                case ParticleSprite::Ring:
                    // The band peaks at radius 0.75 and is gone at 0.5 and at 1. The next line
                    // lays a faint disc under it, 0.18 at the centre.
                    alpha = smooth(0.25f, 0.0f, std::abs(r - 0.75f)) * (r < 1.0f ? 1.0f : 0.0f);
                    alpha = std::max(alpha, 0.18f * smooth(0.9f, 0.0f, r));
                    break;
                case ParticleSprite::Scorch: {
                    const float n =
                        noise(u * 7.0f, v * 7.0f, 21u) * 0.7f + noise(u * 17.0f, v * 17.0f, 5u) * 0.3f;
                    alpha = smooth(1.0f, 0.3f, r + (n - 0.5f) * 0.6f) * 0.9f;
                    // Close to black, 0.08 to 0.18, so a tint can hardly brighten it.
                    value = 0.08f + 0.1f * n;
                    break;
                }
                case ParticleSprite::Chunk: {
                    // A broken facet: an irregular polygon, shaded across its face.
                    const float a = std::atan2(dy, dx);
                    // The outline lies between 0.4 and 1. The angle is multiplied by whole
                    // numbers, so the sines meet without a step where atan2 jumps from pi to -pi.
                    const float edge = 0.7f + 0.2f * std::sin(a * 3.0f + 1.3f) + 0.1f * std::sin(a * 5.0f);
                    alpha = smooth(edge, edge - 0.08f, r);
                    value = 0.35f + 0.35f * smooth(-1.0f, 1.0f, dx - dy);
                    break;
                }
                case ParticleSprite::Streak:
                    alpha = smooth(1.0f, 0.0f, std::abs(dx)) * smooth(1.0f, 0.2f, std::abs(dy));
                    break;
            }
            const std::size_t i =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) *
                4;
            const auto byte = [](float f) {
                // Rounds to the nearest step after clamping: 0.5 becomes 128 and anything above 1
                // becomes 255, never a wrapped byte.
                return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
            };
            rgba[i + 0] = byte(value);
            rgba[i + 1] = byte(value);
            rgba[i + 2] = byte(value);
            rgba[i + 3] = byte(alpha);
        }
}

ParticleSimulation::ParticleSimulation(std::size_t capacity, std::size_t emitter_slots)
    : m_particles(capacity), m_slots(emitter_slots) {
    // Runs in the body because the clamp in set_budget needs the pool at its full size.
    set_budget(ParticleBudget{});
}

void ParticleSimulation::set_budget(ParticleBudget budget) {
    // emit compares m_live with this total alone, so the clamp is what keeps spawn inside the
    // array. A lowered total removes nothing: births are refused until enough particles have died.
    budget.total = std::min(budget.total, m_particles.size());
    m_budget = budget;
}

void ParticleSimulation::clear() {
    m_live = 0;
    // The record counts must fall together with m_live, or emitters would stay at their cap for
    // particles that are gone. Serials stay, so emitters keep their records.
    for (Slot& s : m_slots) s.live = 0;
}

// Makes sure the emitter has a record and marks it as used in this update; false means none is
// free. An index counts only with its serial: if record 5 was handed on and went from serial 3 to
// 4, the old holder no longer matches and looks for another.
bool ParticleSimulation::claim_slot(ParticleEmitter& emitter) {
    ParticleEmitter::Live& live = emitter.live;
    if (live.slot >= 0 && static_cast<std::size_t>(live.slot) < m_slots.size() &&
        m_slots[static_cast<std::size_t>(live.slot)].serial == live.slot_serial) {
        m_slots[static_cast<std::size_t>(live.slot)].seen = m_updates;
        return true;
    }
    // A record no emitter used last update and with no particles left is free. The walk goes on from
    // the last one handed out, so a frame's new emitters do not rescan the same records.
    for (std::size_t n = 0; n < m_slots.size(); ++n) {
        const std::size_t i = (m_next_slot + n) % m_slots.size();
        Slot& s = m_slots[i];
        if (s.live == 0 && s.seen < m_updates - 1) {
            ++s.serial;
            s.seen = m_updates;
            live.slot = static_cast<std::int32_t>(i);
            live.slot_serial = s.serial;
            // May equal the number of records; the modulo in the walk brings it back to 0.
            m_next_slot = i + 1;
            return true;
        }
    }
    return false;
}

// Emitters are served in the order of the span, so when the pool or the births of the update run
// out, the later ones go without.
void ParticleSimulation::update(std::span<ParticleEmitter* const> emitters, double game_time, float dt) {
    ++m_updates;
    m_births = 0;
    m_refused = 0;
    // Written as a negation so that a NaN is held too.
    if (!(dt > 0.0f)) {
        // Held: emitters keep their places so that a trail does not jump when time runs again, and
        // their records stay claimed.
        for (ParticleEmitter* e : emitters)
            if (e->is_active_and_enabled() && e->live.slot >= 0 &&
                static_cast<std::size_t>(e->live.slot) < m_slots.size() &&
                m_slots[static_cast<std::size_t>(e->live.slot)].serial == e->live.slot_serial)
                m_slots[static_cast<std::size_t>(e->live.slot)].seen = m_updates;
        return;
    }
    for (ParticleEmitter* e : emitters)
        if (e->is_active_and_enabled()) emit(*e, game_time, dt);
    step(dt);
}

// Works out how many particles are due over the frame, from the burst and the rate, then spawns as
// many as the limits allow. What the limits refuse is counted in m_refused and not made up later.
void ParticleSimulation::emit(ParticleEmitter& emitter, double game_time, float dt) {
    ParticleEmitter::Live& live = emitter.live;
    if (!claim_slot(emitter)) {
        ++m_refused;
        return;
    }
    const Transform& t = emitter.transform();
    const Vec3 here = t.position();
    if (live.random == 0) {
        // The stream counter gives each emitter its own sequence. 0 means not seeded yet, so the
        // lowest bit is set to keep the seed from being 0.
        std::uint64_t mix = m_seed ^ (0xD1B54A32D192ED03ull * ++m_streams);
        live.random = splitmix(mix) | 1u;
    }
    int count = 0;
    if (live.started < 0.0) {
        // Emission starts at the beginning of this frame, so the first frame is paid in full.
        live.started = game_time - dt;
        live.last_position = here;
        // The burst has this one chance after enabling, and neither min_speed nor emitter_share
        // reduces it.
        count += emitter.emitting ? emitter.burst : 0;
    }
    const double since = game_time - dt - live.started;
    if (emitter.emitting && (emitter.duration <= 0.0f || since < emitter.duration)) {
        float span = dt;
        // The last frame pays only for the time left: with duration 0.05 and frames of 0.02, the
        // spans are 0.02, 0.02 and 0.01.
        if (emitter.duration > 0.0f) span = std::min(dt, static_cast<float>(emitter.duration - since));
        live.owed += emitter.rate * span * m_budget.emitter_share;
    }
    bool release = true;
    if (emitter.min_speed > 0.0f) {
        // A body moves in physics steps, which in slow motion come only every few frames: the speed is
        // the distance since the emitter last moved over the time since then, and what is owed waits
        // for the move (a tenth of a second's worth at most: physics steps are 0.02 s of game time apart).
        const float moved = glm::length(here - live.last_position);
        live.waited += dt;
        if (moved <= 1e-6f) {
            release = false;
            live.owed = std::min(live.owed, 0.1f * emitter.rate * m_budget.emitter_share);
        } else {
            // Too slow: what is owed is dropped, not saved up for a burst at the next fast move.
            // With min_speed 2 and 0.02 s waited, the move must reach 0.04.
            if (moved < emitter.min_speed * live.waited) live.owed = 0.0f;
            live.waited = 0.0f;
        }
    }
    if (release) {
        const float whole = std::floor(live.owed);
        // The fraction is carried over, so low rates work at any frame rate: 30 a second at 60
        // frames owes 0.5 a frame and releases one every second frame.
        live.owed -= whole;
        // Limited while still a float, since casting a value too large for an int is undefined.
        count += static_cast<int>(std::min(whole, 65536.0f));
    }
    const Vec3 forward = t.forward();
    // A reference, not a copy: spawn raises this record's count, and the cap test in the loop has
    // to see it.
    const Slot& slot = m_slots[static_cast<std::size_t>(live.slot)];
    // At least 1, so a small max_particles cut by the share does not silence the emitter.
    const auto cap = static_cast<std::int32_t>(
        std::max(1.0f, static_cast<float>(emitter.max_particles) * m_budget.emitter_share));
    for (int i = 0; i < count; ++i) {
        if (slot.live >= cap || m_live >= m_budget.total || m_births >= m_budget.births_per_frame) {
            m_refused += static_cast<std::size_t>(count - i);
            break;
        }
        // Births spread along the emitter's path over the frame, each aged by how long ago it was born.
        const float along = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        spawn(emitter, live.last_position + (here - live.last_position) * along, forward, dt * (1.0f - along),
              dt);
    }
    live.last_position = here;
}

// Fills the next free entry of the pool. The caller must hold a claimed record and have checked
// that m_live is below the total, as nothing is checked here.
void ParticleSimulation::spawn(ParticleEmitter& e, Vec3 position, Vec3 forward, float pre_age, float frame) {
    std::uint64_t& random = e.live.random;
    Particle& p = m_particles[m_live++];
    ++m_births;
    ++m_slots[static_cast<std::size_t>(e.live.slot)].live;
    if (e.radius > 0.0f) {
        Vec3 offset;
        // Draws points in a cube until one lies in the unit ball, which spreads them evenly
        // through the volume; about half the tries succeed, so the number of draws varies.
        do {
            // One draw a statement: the order of a call's arguments differs between compilers.
            const float x = signed_unit(random);
            const float y = signed_unit(random);
            const float z = signed_unit(random);
            offset = Vec3(x, y, z);
        } while (glm::dot(offset, offset) > 1.0f);
        position += offset * e.radius;
    }
    const Vec3 direction = direction_in_cone(forward, e.cone, random);
    const float speed = e.speed * (1.0f + e.speed_spread * signed_unit(random));
    // A spread of 1 can bring the lifetime to 0; the minimum keeps the division below finite.
    const float life = std::max(0.001f, e.lifetime * (1.0f + e.lifetime_spread * signed_unit(random)));
    p.position = position;
    p.velocity = direction * speed;
    p.age = 0.0f;
    p.inverse_life = 1.0f / life;
    p.color_start = Vec4(e.color_start.r, e.color_start.g, e.color_start.b, e.color_start.a);
    p.color_delta = Vec4(e.color_end.r, e.color_end.g, e.color_end.b, e.color_end.a) - p.color_start;
    p.size_start = e.size_start;
    p.size_delta = e.size_end - e.size_start;
    p.gravity = e.gravity;
    p.drag = e.drag;
    p.bounce = e.bounce;
    p.rotation = unit(random) * 2.0f * k_pi;
    p.spin = e.spin * (k_pi / 180.0f) * signed_unit(random);
    p.stretch = e.stretch;
    p.slot = e.live.slot;
    p.sprite = e.texture;
    p.blend = e.blend;
    p.shape = e.shape;
    p.floor = 0.0f;
    if (e.bounce >= 0.0f || e.shape == ParticleShape::Ground) {
        // Looked up once, at the birth position. The particle bounces at this height for life,
        // even when it drifts over higher or lower ground.
        p.floor = m_ground != nullptr ? m_ground(m_ground_context, position) : 0.0f;
        if (e.shape == ParticleShape::Ground) {
            // Flat on the ground, a hair above it so it never fights the surface's depth.
            p.position.y = p.floor + 0.04f;
            p.velocity = Vec3(0.0f);
            p.gravity = 0.0f;
            p.bounce = -1.0f;
        }
    }
    // Born `pre_age` before the frame's end: set back so that the frame's step, which ages and moves
    // every particle by the whole frame, leaves it where and how old it should be.
    p.age = pre_age - frame;
    p.position -= p.velocity * (frame - pre_age);
}

// Ages, moves and removes particles in one pass. Removal changes the order of the array, so an
// index does not identify a particle from one update to the next.
void ParticleSimulation::step(float dt) {
    std::size_t i = 0;
    while (i < m_live) {
        Particle& p = m_particles[i];
        p.age += dt;
        if (p.age * p.inverse_life >= 1.0f) {
            // Has to come before the overwrite below, while p still names the dying particle's
            // record.
            --m_slots[static_cast<std::size_t>(p.slot)].live;
            // The last live particle fills the gap and i stays put, so the moved one gets its own
            // step in this pass.
            p = m_particles[--m_live];
            continue;
        }
        p.velocity.y += p.gravity * dt;
        // The floor of 0 stops strong drag from reversing the motion: drag 100 with a step of 0.02
        // would give a factor of -1.
        p.velocity *= std::max(0.0f, 1.0f - p.drag * dt);
        p.position += p.velocity * dt;
        if (p.bounce >= 0.0f && p.position.y < p.floor) {
            p.position.y = p.floor;
            // Falling at 4 with bounce 0.5, it leaves upwards at 2. The sideways loss applies at
            // every contact, so a particle with bounce 0 that is pulled down slides to a halt.
            p.velocity.y = -p.velocity.y * p.bounce;
            p.velocity.x *= 0.7f;
            p.velocity.z *= 0.7f;
            p.spin *= 0.5f;
        }
        p.rotation += p.spin * dt;
        ++i;
    }
}

}  // namespace rw::runtime
