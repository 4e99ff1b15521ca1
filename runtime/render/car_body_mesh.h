#pragma once
// Car bodies and wheels generated from a handful of fields: a side profile extruded across the car with
// chamfered edges, a cabin with its glass, bumpers, wheel arches, lights, armour plates, spikes, a
// spoiler and a roll cage; wheels as tyres with chamfered shoulders around a rim with spokes. Flat
// faces throughout, so that light catches every edge. Content describes them as "car_body" and
// "car_wheel" files (docs/content.md, "Cars").

#include <cstddef>
#include <vector>

#include "platform/render.h"

namespace rw::runtime::car_body {

/// The sub-meshes of a car body, drawn with the renderer's materials of the same index.
enum Submesh : std::size_t {
    k_paint = 0,
    k_glass = 1,
    k_trim = 2,  // bumpers, arches, plates, spikes, cage: dark steel
    k_head_light = 3,
    k_tail_light = 4,
    k_accent = 5,  // a stripe in a team's or a contrasting colour
    k_submesh_count = 6,
};

/// A convex outline in the car's side plane ((z, y): z forward, y up), extruded across x.
struct Block {
    std::vector<Vec2> profile;
    float width = 1.0f;
    /// The block's centre across the car.
    float x = 0.0f;
    float chamfer = 0.04f;
    std::size_t submesh = k_paint;
};

/// A side panel bolted on each side of the body: from z `from` to `to`, y `bottom` to `top`.
struct Plate {
    float from = -1.0f;
    float to = 1.0f;
    float bottom = 0.1f;
    float top = 0.5f;
    float thickness = 0.05f;
    std::size_t submesh = k_trim;
};

/// A row of `count` spikes evenly spaced from `from` to `to`, each pointing along `direction` for
/// `length`, mirrored to the other side when `mirror` is set.
struct SpikeRow {
    Vec3 from{0.0f};
    Vec3 to{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
    int count = 3;
    float length = 0.25f;
    float radius = 0.06f;
    bool mirror = false;
};

struct CarBody {
    float width = 1.8f;
    float chamfer = 0.06f;
    /// The lower body's side outline (convex).
    std::vector<Vec2> hull;
    /// The cabin's side outline (convex; empty: no cabin) and width. Its sides and sloped faces are
    /// glass, its roof paint.
    std::vector<Vec2> cabin;
    float cabin_width = 1.5f;
    /// Bumpers at the body's front and back ends (a depth of 0: none), `bumper_height` (bottom, top).
    float bumper_depth = 0.0f;
    Vec2 bumper_height{0.1f, 0.32f};
    float bumper_width = 1.86f;
    /// Wheel arches (a radius of 0: none): flared bands around each axle position, on both sides.
    float arch_radius = 0.0f;
    std::vector<float> axles{1.3f, -1.3f};
    float arch_flare = 0.07f;
    /// Head- and tail-lights: their height, size (across, up) and how far from the middle each sits.
    float light_height = 0.0f;
    Vec2 light_size{0.34f, 0.12f};
    float light_spread = 0.62f;
    std::vector<Plate> plates;
    std::vector<SpikeRow> spikes;
    /// A rear wing (a width of 0: none): its z, the height of its top, width and chord.
    float spoiler_width = 0.0f;
    float spoiler_z = -1.8f;
    float spoiler_height = 1.1f;
    float spoiler_chord = 0.34f;
    /// A roll cage (no hoops: none): hoops across the car at these z, up to `cage_top` from
    /// `cage_base`, `cage_width` wide, of bars `cage_bar` thick.
    std::vector<float> cage_hoops;
    float cage_base = 0.55f;
    float cage_top = 1.5f;
    float cage_width = 1.5f;
    float cage_bar = 0.06f;
    /// Further blocks: a pickup's bed walls, a hood scoop, a stripe.
    std::vector<Block> blocks;
};

/// Appends the body's triangles to `mesh`, one sub-mesh per `Submesh` (all six, empty where unused).
void add_car_body(Mesh& mesh, const CarBody& body);
/// Appends one chamfered block.
void add_block(Mesh& mesh, const Block& block);

/// A wheel turning about x, centred on the origin: a tyre (sub-mesh 0) of `radius` and `width` with
/// chamfered shoulders, its sidewalls down to the rim at `rim` × radius; the rim (sub-mesh 1) has
/// `spokes` spokes (0: a plain disc) on both faces, so that its turning shows.
struct CarWheel {
    float radius = 0.4f;
    float width = 0.3f;
    float rim = 0.62f;
    int spokes = 5;
    int segments = 14;
};
void add_car_wheel(Mesh& mesh, const CarWheel& wheel);

/// Registers the "car_body" and "car_wheel" content kinds.
void register_car_content();

}  // namespace rw::runtime::car_body
