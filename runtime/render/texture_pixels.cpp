#include "runtime/render/texture_pixels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "runtime/content/content.h"
#include "runtime/content/file_reader.h"

namespace rw::runtime {

namespace {

constexpr std::array<std::string_view, 16> k_generators{
    "",     "water_normals", "foam", "caustics", "crosshair", "lock_on",  "locked", "crowd",
    "sand", "planks",        "ribs", "stripes",  "chevrons",  "concrete", "lead",   "hit_marker"};

/// A well-mixed 32-bit hash of a lattice point and a seed (integer arithmetic only, so every machine
/// makes the same image).
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    // A multiplication carries changes only towards higher bits; the shifts bring them back down,
    // so the low bits also depend on the whole input.
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and stays below
// 1. Converting all 32 bits could round up to 1. For example, 0x80000000 gives 0.5.
float unit(std::uint32_t h) {
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// The % of C++ keeps the sign of its left side: -1 % 4 is -1, which the correction turns into 3.
// The period must be above 0.
std::uint32_t wrap(int i, int period) {
    const int m = i % period;
    return static_cast<std::uint32_t>(m < 0 ? m + period : m);
}

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with no slope or curvature at either end, so neighbouring
// noise cells join without a visible crease.
float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

/// Value noise in 0..1 that repeats every `period` lattice cells.
float value_noise(float x, float y, int period, std::uint32_t seed) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = fade(x - fx);
    const float ty = fade(y - fy);
    // Corners wrap around the period: with period 4, the right corner of cell 3 is lattice point
    // 0, the same one cell 0 starts from. This is what makes the two edges of the texture meet.
    auto at = [&](int dx, int dy) { return unit(hash(wrap(ix + dx, period), wrap(iy + dy, period), seed)); };
    const float a = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
    const float b = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
    return a + (b - a) * ty;
}

/// Fractal noise in 0..1 over texture coordinates u, v in 0..1, tileable.
float fbm(float u, float v, int base_period, int octaves, std::uint32_t seed) {
    float sum = 0.0f;
    float amplitude = 0.5f;
    float total = 0.0f;
    int period = base_period;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * value_noise(u * static_cast<float>(period), v * static_cast<float>(period), period,
                                       seed + static_cast<std::uint32_t>(o) * 101u);
        total += amplitude;
        amplitude *= 0.5f;
        // The period doubles together with the coordinates, so each octave still fits a whole
        // number of cells into the texture and stays tileable. From 4 with five octaves the
        // periods are 4, 8, 16, 32 and 64.
        period *= 2;
    }
    // The weights 0.5, 0.25 and so on add up to less than 1; dividing by their sum restores the
    // 0..1 range. At least one octave is needed, or this is 0 / 0.
    return sum / total;
}

/// The distances to the nearest and second-nearest feature point of a tileable cell grid.
std::pair<float, float> cell_distances(float u, float v, int cells, std::uint32_t seed) {
    const float x = u * static_cast<float>(cells);
    const float y = v * static_cast<float>(cells);
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    float f1 = 1e9f;
    float f2 = 1e9f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const std::uint32_t h = hash(wrap(ix + dx, cells), wrap(iy + dy, cells), seed);
            // The hash uses the wrapped cell but the position uses the unwrapped one. A point
            // across the texture's edge is thus the same point as on the far side, yet measured at
            // its true short distance.
            const float px = static_cast<float>(ix + dx) + unit(h);
            const float py = static_cast<float>(iy + dy) + unit(hash(h, 7u, seed));
            const float d = std::hypot(px - x, py - y);
            if (d < f1) {
                // The old nearest distance moves to second place before it is overwritten; the
                // other order would lose it.
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
    return {f1, f2};
}

float smoothstep(float lo, float hi, float x) {
    const float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

std::uint8_t byte(float x) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f));
}

/// A cheering crowd on a stand, as a sheet of 2 × 4 cells (left to right, then up) that play in turn: three
/// rows of spectators, each with a shirt and skin of its own, arms up and a little higher in some cells,
/// the waves going along the rows. Drawn in the units of the stand's face (10 × 3 a cell).
template <typename Put>
void crowd_sheet(int w, int h, std::uint32_t seed, Put& put) {
    static constexpr std::array<std::array<float, 3>, 7> k_shirts{{{0.80f, 0.16f, 0.14f},
                                                                   {0.16f, 0.34f, 0.78f},
                                                                   {0.92f, 0.78f, 0.16f},
                                                                   {0.18f, 0.62f, 0.26f},
                                                                   {0.92f, 0.92f, 0.90f},
                                                                   {0.94f, 0.50f, 0.12f},
                                                                   {0.52f, 0.22f, 0.66f}}};
    static constexpr std::array<std::array<float, 3>, 4> k_skins{
        {{0.96f, 0.80f, 0.66f}, {0.84f, 0.62f, 0.44f}, {0.60f, 0.40f, 0.26f}, {0.38f, 0.24f, 0.16f}}};
    constexpr int k_rows = 3;
    constexpr int k_per_row = 9;
    constexpr float k_width = 10.0f, k_height = 3.0f;
    const int cell_w = std::max(w / 2, 1), cell_h = std::max(h / 4, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The min calls put leftover pixels into the last cell when the size does not divide
            // evenly: at width 5 a cell is 2 wide, and x = 4 would otherwise fall into a third
            // column.
            const int cell = std::min(y / cell_h, 3) * 2 + std::min(x / cell_w, 1);
            const float px = (static_cast<float>(x % cell_w) + 0.5f) / static_cast<float>(cell_w) * k_width;
            const float py = (static_cast<float>(y % cell_h) + 0.5f) / static_cast<float>(cell_h) * k_height;
            // The stand: a seat row's stripe behind each row of people.
            const float stripe = std::fmod(py, 0.9f) < 0.18f ? 0.16f : 0.24f;
            std::array<float, 3> colour{stripe, stripe + 0.02f, stripe + 0.07f};
            // Front rows are lower and drawn over the rows behind them.
            for (int row = 0; row < k_rows; ++row) {
                bool hit = false;
                const float base = 0.35f + 0.9f * static_cast<float>(row);
                const float spacing = k_width / static_cast<float>(k_per_row);
                for (int i = 0; i < k_per_row && !hit; ++i) {
                    // The hash leaves out the cell, so a spectator keeps the same shirt, skin and
                    // hair in all eight pictures and only the pose changes.
                    const std::uint32_t person =
                        hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(row), seed);
                    // Arms go up for three cells of eight, one place along the row per cell.
                    const int phase = (cell - i - row * 3 + 64) % 8;
                    // In row 0 the first spectator has phases 0, 1 and 2 in cells 0 to 2 and
                    // cheers, then rests; the second starts one cell later. Adding 64, a multiple
                    // of 8, changes no phase but keeps the left side of % positive: the lowest sum
                    // is 0 - 8 - 6 + 64 = 50.
                    const bool cheering = phase < 3;
                    const float lift = cheering ? 0.08f + 0.04f * static_cast<float>(phase == 1) : 0.0f;
                    // The middle row is shifted by half a place, so its heads show between those
                    // in front: the first spectator stands at about 0.28 in row 0 and at about
                    // 0.83 in row 1.
                    const float cx =
                        spacing * (static_cast<float>(i) + 0.5f + (row % 2 == 0 ? 0.0f : 0.5f) - 0.25f);
                    const float dx = px - cx;
                    const float dy = py - (base + lift);
                    const auto& skin = k_skins[(person >> 8) % k_skins.size()];
                    const auto& shirt = k_shirts[person % k_shirts.size()];
                    // Head, then body (a rounded block from the waist to the shoulders), then the arms.
                    if (dx * dx + (dy - 0.62f) * (dy - 0.62f) < 0.2f * 0.2f) {
                        colour = (dy - 0.62f > 0.1f && (person >> 12) % 3 == 0)
                                     ? std::array<float, 3>{0.2f, 0.13f, 0.08f}
                                     : skin;
                        hit = true;
                    } else if (std::abs(dx) < 0.3f && dy > -0.3f && dy < 0.4f &&
                               !(std::abs(dx) > 0.2f && dy > 0.3f)) {
                        colour = shirt;
                        hit = true;
                    } else if (cheering && std::abs(std::abs(dx) - 0.34f - 0.12f * (dy - 0.35f)) < 0.06f &&
                               dy > 0.3f && dy < 1.0f) {
                        // The absolute value of dx draws both arms with one test. They lean
                        // outwards as they rise, and their top part, above 0.85, is the hand.
                        colour = dy > 0.85f ? skin : shirt;
                        hit = true;
                    }
                }
                // Row 0 is the front one and is tried first, so a hit there hides whatever stands
                // behind it.
                if (hit) break;
            }
            put(x, y, colour[0], colour[1], colour[2], 1.0f);
        }
}

/// The arena's surfaces, one tile each over u, v in 0..1, tileable. Grey ones are tinted by the
/// material's colour (a container's paint, a sea wall's concrete).
template <class Put>
void surface_pattern(std::string_view generator, int w, int h, std::uint32_t seed, Put& put) {
    constexpr float k_tau = 6.2831853f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            const float grit =
                unit(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed)) - 0.5f;
            if (generator == "sand") {
                // Warm sand: broad patches of colour, wind ripples bent by noise, grains.
                const float patch = fbm(u, v, 2, 3, seed) - 0.5f;
                const float bend = fbm(u, v, 3, 2, seed + 7u);
                const float ripple = std::sin((v * 9.0f + bend * 2.2f) * k_tau);
                const float k = 1.0f + patch * 0.22f + ripple * 0.045f + grit * 0.06f;
                put(x, y, 0.90f * k, 0.79f * k * (1.0f - patch * 0.05f), 0.60f * k * (1.0f - patch * 0.12f),
                    1.0f);
            } else if (generator == "planks") {
                // Five boards across v, each its own shade, with grain along u, dark gaps and a butt joint.
                const float row = v * 5.0f;
                const int board = static_cast<int>(row);
                const float across = row - static_cast<float>(board);
                const float shade = 0.85f + 0.3f * unit(hash(static_cast<std::uint32_t>(board), 3u, seed));
                const float joint = unit(hash(static_cast<std::uint32_t>(board), 9u, seed));
                const float grain =
                    value_noise(u * 24.0f, across * 3.0f + static_cast<float>(board) * 5.0f, 24, seed);
                float k = shade * (0.86f + 0.2f * grain + grit * 0.05f);
                if (across < 0.07f || across > 0.93f || std::abs(u - joint) < 0.008f) k *= 0.38f;
                put(x, y, 0.66f * k, 0.47f * k, 0.29f * k, 1.0f);
            } else if (generator == "ribs") {
                // Corrugated steel: twelve ribs across u, streaks of rust and dirt down v.
                const float rib = std::sin(u * 12.0f * k_tau);
                const float streak = value_noise(u * 32.0f, v * 2.0f, 32, seed);
                const float k = 0.78f + 0.16f * rib - 0.22f * std::max(0.0f, streak - 0.6f) + grit * 0.04f;
                put(x, y, k, k, k, 1.0f);
            } else if (generator == "stripes") {
                // Red and white bands on the slant, a little grimy.
                const bool red = std::fmod(u * 4.0f + v * 2.0f, 1.0f) < 0.5f;
                const float k = 0.92f + grit * 0.08f - 0.1f * fbm(u, v, 4, 2, seed);
                if (red)
                    put(x, y, 0.80f * k, 0.14f * k, 0.11f * k, 1.0f);
                else
                    put(x, y, 0.93f * k, 0.92f * k, 0.88f * k, 1.0f);
            } else if (generator == "chevrons") {
                // Yellow arrows along v pointing up the ramp, symmetric about u = 0.5, on black.
                const bool yellow = std::fmod(v * 3.0f + 1.0f - std::abs(u - 0.5f) * 1.4f, 1.0f) < 0.5f;
                const float k = 0.94f + grit * 0.08f;
                if (yellow)
                    put(x, y, 0.96f * k, 0.74f * k, 0.10f * k, 1.0f);
                else
                    put(x, y, 0.13f * k, 0.13f * k, 0.14f * k, 1.0f);
            } else {  // concrete
                // Mottled grey, cast in panels: a joint along each tile edge.
                const float mottle = fbm(u, v, 4, 4, seed) - 0.5f;
                float k = 0.86f + mottle * 0.16f + grit * 0.07f;
                if (u < 0.012f || v < 0.012f) k *= 0.6f;
                put(x, y, k, k, k, 1.0f);
            }
        }
}

}  // namespace

std::span<const std::string_view> texture_generators() {
    return k_generators;
}

bool is_texture_generator(std::string_view name) {
    return std::find(k_generators.begin(), k_generators.end(), name) != k_generators.end();
}

std::vector<std::uint8_t> texture_pixels(const Texture& texture) {
    const int w = std::max(texture.width, 1);
    const int h = std::max(texture.height, 1);
    const auto seed = static_cast<std::uint32_t>(texture.seed);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255);
    auto put = [&](int x, int y, float r, float g, float b, float a) {
        std::uint8_t* p =
            rgba.data() +
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        p[0] = byte(r);
        p[1] = byte(g);
        p[2] = byte(b);
        p[3] = byte(a);
    };
    const float du = 1.0f / static_cast<float>(w);
    const float dv = 1.0f / static_cast<float>(h);

    if (texture.generator == "water_normals") {
        // Ripple heights, then their slopes by wrapped central differences.
        std::vector<float> height(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                height[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                       static_cast<std::size_t>(x)] =
                    fbm((static_cast<float>(x) + 0.5f) * du, (static_cast<float>(y) + 0.5f) * dv, 4, 5, seed);
        auto at = [&](int x, int y) {
            return height[std::size_t{wrap(y, h)} * static_cast<std::size_t>(w) + std::size_t{wrap(x, w)}];
        };
        const float strength = 6.0f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float sx = (at(x + 1, y) - at(x - 1, y)) * 0.5f * static_cast<float>(w) / 64.0f;
                const float sy = (at(x, y + 1) - at(x, y - 1)) * 0.5f * static_cast<float>(h) / 64.0f;
                Vec3 n{-sx * strength, -sy * strength, 1.0f};
                n = glm::normalize(n);
                put(x, y, n.x * 0.5f + 0.5f, n.y * 0.5f + 0.5f, n.z * 0.5f + 0.5f, at(x, y));
            }
    } else if (texture.generator == "foam") {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) * du;
                const float v = (static_cast<float>(y) + 0.5f) * dv;
                const float patches = smoothstep(0.5f, 0.72f, fbm(u, v, 4, 5, seed));
                const auto [f1, f2] = cell_distances(u, v, 12, seed + 17u);
                const float bubbles = 0.55f + 0.45f * smoothstep(0.0f, 0.25f, f2 - f1);
                const float c = patches * bubbles;
                put(x, y, c, c, c, c);
            }
    } else if (texture.generator == "crosshair" || texture.generator == "lock_on" ||
               texture.generator == "locked" || texture.generator == "lead" ||
               texture.generator == "hit_marker") {
        // HUD marks on a clear ground, drawn in texture coordinates centred on the middle (-1..1): a ring
        // and a cross with an open centre (crosshair), corner brackets (lock_on: in range), the brackets
        // with ticks pointing in (locked: a straight shot will reach it, nothing homes), a small diamond
        // (lead: where to aim), four short diagonal strokes (hit_marker). The crosshair and the hit
        // marker are white, the brackets amber, the lead cyan, all edged dark.
        const std::string_view kind = texture.generator;
        const bool crosshair = kind == "crosshair";
        const float stroke = 0.09f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float px = (static_cast<float>(x) + 0.5f) * du * 2.0f - 1.0f;
                const float py = (static_cast<float>(y) + 0.5f) * dv * 2.0f - 1.0f;
                const float r = std::sqrt(px * px + py * py);
                const float ax = std::abs(px);
                const float ay = std::abs(py);
                // Distance to the nearest stroke, in texture units.
                float d = 2.0f;
                if (crosshair) {
                    d = std::abs(r - 0.62f);
                    if (std::max(ax, ay) > 0.25f) d = std::min(d, std::min(ax, ay));
                } else if (kind == "lead") {
                    d = std::abs(ax + ay - 0.6f);
                } else if (kind == "hit_marker") {
                    const float along = (ax + ay) * 0.7071f;
                    if (along > 0.35f && along < 0.9f) d = std::abs(ax - ay) * 0.7071f;
                } else {
                    const float edge = std::max(ax, ay);
                    if (std::min(ax, ay) > 0.45f) d = std::abs(edge - 0.9f);
                    // Ticks from the middle of each side pointing in.
                    if (kind == "locked" && std::min(ax, ay) < 0.05f && edge > 0.6f && edge < 0.9f)
                        d = std::min(d, std::min(ax, ay));
                }
                const float ink = 1.0f - smoothstep(stroke * 0.5f, stroke, d);
                const float edge = 1.0f - smoothstep(stroke, stroke * 1.6f, d);
                const bool white = crosshair || kind == "hit_marker";
                const bool cyan = kind == "lead";
                const float red = white ? 1.0f : cyan ? 0.3f : 1.0f;
                const float green = white ? 1.0f : cyan ? 0.95f : 0.72f;
                const float blue = white ? 1.0f : cyan ? 1.0f : 0.15f;
                put(x, y, red * ink, green * ink, blue * ink, std::max(ink, edge * 0.6f));
            }
    } else if (texture.generator == "crowd") {
        crowd_sheet(w, h, seed, put);
    } else if (texture.generator == "sand" || texture.generator == "planks" || texture.generator == "ribs" ||
               texture.generator == "stripes" || texture.generator == "chevrons" ||
               texture.generator == "concrete") {
        surface_pattern(texture.generator, w, h, seed, put);
    } else if (texture.generator == "caustics") {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) * du;
                const float v = (static_cast<float>(y) + 0.5f) * dv;
                const auto [a1, a2] = cell_distances(u, v, 6, seed);
                const auto [b1, b2] = cell_distances(u, v, 10, seed + 31u);
                const float lines = 1.0f - smoothstep(0.0f, 0.14f, a2 - a1);
                const float fine = 1.0f - smoothstep(0.0f, 0.10f, b2 - b1);
                const float c = std::clamp(lines * 0.85f + fine * 0.45f, 0.0f, 1.0f);
                put(x, y, c, c, c, 1.0f);
            }
    }
    return rgba;
}

namespace {

std::unique_ptr<Asset> load_texture(const nlohmann::json& file, FileReader& reader) {
    auto texture = std::make_unique<Texture>();
    const ClassInfo& type = class_info_of<Texture>();
    reader.read_fields(type.self(texture.get()), type, file, "");
    // The limits are checked after the fields are read, so they also cover a size the file leaves
    // at its default.
    if (texture->width < 1 || texture->width > 4096) reader.fail("/width", "expected 1 to 4096 pixels");
    if (texture->height < 1 || texture->height > 4096) reader.fail("/height", "expected 1 to 4096 pixels");
    if (!is_texture_generator(texture->generator)) {
        std::string known;
        for (std::string_view name : k_generators)
            if (!name.empty()) known += (known.empty() ? "\"" : ", \"") + std::string(name) + "\"";
        reader.fail("/generator",
                    "unknown texture generator \"" + texture->generator + "\" (known: " + known + ")");
    }
    return texture;
}

}  // namespace

void register_texture_content() {
    Content::register_asset_kind("texture", load_texture);
}

}  // namespace rw::runtime
