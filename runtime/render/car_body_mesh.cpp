// Car bodies and wheels from content fields, and the "car_body" and "car_wheel" content kinds.

#include "runtime/render/car_body_mesh.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/math.h"
#include "runtime/content/content.h"
#include "runtime/content/file_reader.h"
#include "runtime/render/mesh_shapes.h"

namespace rw::runtime::car_body {

namespace {

// Builds flat-shaded meshes for car bodies and wheels out of measurements read from JSON. A loader
// checks the fields through Fields and fills a CarBody or CarWheel, whose preset values stand in
// for absent keys; the geometry is built after that, and the mesh's bounds are computed last.
// Parts given as side outlines are widened across the car by extrude and passed to Faces::polygon,
// which appends vertices and triangles to the shared Mesh. Outlines hold (z, y) in a Vec2, with z
// running forward, y up and x across.
constexpr float k_pi = 3.14159265358979f;

/// Flat faces into one mesh: each face has vertices of its own, so that facets stay sharp.
class Faces {
public:
    // Grows the sub-mesh list when it is too short and never shrinks it, so pieces can be added to
    // a mesh that already holds others. The mesh is kept by reference and must outlive this
    // object.
    Faces(Mesh& mesh, std::size_t submeshes) : m_mesh(mesh) {
        if (m_mesh.submeshes.size() < submeshes) m_mesh.submeshes.resize(submeshes);
    }

    /// A flat convex polygon facing `outward` (corners in order around it, either way round).
    void polygon(std::initializer_list<Vec3> corners, Vec3 outward, std::size_t submesh) {
        polygon(corners.begin(), corners.size(), outward, submesh);
    }
    // Appends the corners as new vertices with one shared normal, then a fan of triangles from the
    // first corner, which is why the polygon has to be convex. Five corners give three triangles.
    // `submesh` must be an index already present in the mesh's list.
    void polygon(const Vec3* corners, std::size_t count, Vec3 outward, std::size_t submesh) {
        if (count < 3) return;
        // Newell's normal: sound for any planar polygon, whatever its first corners are.
        Vec3 n{0.0f};
        // The sum's length is twice the polygon's area: the unit square (0,0), (1,0), (1,1), (0,1)
        // in x and y gives (0, 0, 2). Corners on one line leave next to nothing and are dropped
        // below.
        for (std::size_t i = 0; i < count; ++i) {
            const Vec3 a = corners[i];
            const Vec3 b = corners[(i + 1) % count];
            n += Vec3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
        }
        const float length = glm::length(n);
        if (!(length > 1e-9f)) return;  // a face collapsed by a chamfer as wide as it
        n /= length;
        // The sign is settled here, so `outward` needs neither unit length nor the exact
        // direction, just a positive share along the true normal.
        if (glm::dot(n, outward) < 0.0f) n = -n;
        // Texture coordinates from the face's own plane, one unit per metre.
        const Vec3 u_axis =
            std::fabs(n.y) > 0.7f ? Vec3{1, 0, 0} : math::normalized(glm::cross(n, {0, 1, 0}));
        const Vec3 v_axis = glm::cross(n, u_axis);
        const auto first = static_cast<std::uint32_t>(m_mesh.positions.size());
        for (std::size_t i = 0; i < count; ++i) {
            m_mesh.positions.push_back(corners[i]);
            m_mesh.normals.push_back(n);
            m_mesh.uvs.emplace_back(glm::dot(corners[i], u_axis), glm::dot(corners[i], v_axis));
        }
        auto& indices = m_mesh.submeshes[submesh];
        // With corners (0,0,0), (1,0,0), (0,1,0) and +z outward, the cross product is +z, so the
        // triangle is stored as (a, c, b).
        for (std::size_t i = 1; i + 1 < count; ++i) {
            const std::uint32_t a = first;
            const auto b = first + static_cast<std::uint32_t>(i);
            const auto c = first + static_cast<std::uint32_t>(i + 1);
            // Wound the engine's way: the plain cross product points inwards.
            if (glm::dot(glm::cross(corners[i] - corners[0], corners[i + 1] - corners[0]), n) < 0.0f)
                indices.insert(indices.end(), {a, b, c});
            else
                indices.insert(indices.end(), {a, c, b});
        }
    }

private:
    Mesh& m_mesh;
};

float cross2(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

/// Twice the signed area of an outline in (z, y): positive when it runs counter-clockwise.
float signed_area(const std::vector<Vec2>& outline) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < outline.size(); ++i)
        sum += cross2(outline[i], outline[(i + 1) % outline.size()]);
    return sum;
}

/// How a block's faces are coloured: all in its sub-mesh, or as a cabin (glass sides and screens).
enum class Style { Solid, Cabin };

// Widens a side outline into a solid centred on block.x: two side caps, a strip across the width
// for each outline edge, and chamfer strips between them. The outline must be convex, because the
// caps are filled as fans, and the width must not be negative. Fewer than three points add
// nothing.
void extrude(Faces& faces, const Block& block, Style style) {
    std::vector<Vec2> p = block.profile;
    if (p.size() < 3) return;
    // Counter-clockwise order is what makes `inward` point inside, since it turns the edge
    // direction a quarter turn left. The reversal works on a copy, so the block keeps its own
    // order.
    if (signed_area(p) < 0.0f) std::reverse(p.begin(), p.end());
    const std::size_t n = p.size();
    const float hw = block.width * 0.5f;
    // Capped at 45% of the half width so that the strips across the middle keep some width. With a
    // width of 1.8 and a chamfer of 0.05, the caps lie at x = ±0.9 and the strips end at ±0.85.
    const float c = std::clamp(block.chamfer, 0.0f, hw * 0.45f);
    // The outline moved inwards by the chamfer: the side faces' outline.
    auto inward = [&](std::size_t i) {
        const Vec2 d = p[(i + 1) % n] - p[i];
        return Vec2{-d.y, d.x} / std::max(glm::length(d), 1e-6f);
    };
    std::vector<Vec2> q(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 n1 = inward((i + n - 1) % n);
        const Vec2 n2 = inward(i);
        // Each corner slides along the bisector of its two edges so that both move in by c: at a
        // right angle the dot product is 0, and the corner (0, 0) of a square moves to (c, c). The
        // floor of 0.3 keeps a very sharp corner from shooting far across the outline; there the
        // edges move in by less than c.
        q[i] = p[i] + (n1 + n2) * (c / std::max(1.0f + glm::dot(n1, n2), 0.3f));
    }
    auto at = [&](Vec2 zy, float x) { return Vec3{block.x + x, zy.y, zy.x}; };
    const std::size_t side_submesh = style == Style::Cabin ? k_glass : block.submesh;
    std::vector<Vec3> cap(n);
    for (const float s : {-1.0f, 1.0f}) {
        for (std::size_t i = 0; i < n; ++i) cap[i] = at(q[i], s * hw);
        faces.polygon(cap.data(), n, {s, 0, 0}, side_submesh);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const Vec2 out2 = -inward(i);
        const Vec3 out{0.0f, out2.y, out2.x};
        std::size_t band = block.submesh;
        if (style == Style::Cabin) {
            // Skipping here also leaves out the chamfer strips along that edge. A normal with a y
            // of 0.85 belongs to a face about 32 degrees from level, so steeper cabin faces become
            // glass and flatter upward ones stay in the block's own sub-mesh as roof.
            if (out.y < -0.85f) continue;  // the cabin's floor sits on the hull
            if (std::fabs(out.y) < 0.85f) band = k_glass;
        }
        faces.polygon({at(p[i], hw - c), at(p[j], hw - c), at(p[j], c - hw), at(p[i], c - hw)}, out, band);
        // Without a chamfer q equals p and the strip above already reaches the caps. Otherwise
        // these sloping faces close the gap, and they keep the block's sub-mesh even on a cabin,
        // which frames the glass in the body colour.
        if (c <= 0.0f) continue;
        for (const float s : {-1.0f, 1.0f})
            faces.polygon(
                {at(q[i], s * hw), at(q[j], s * hw), at(p[j], s * (hw - c)), at(p[i], s * (hw - c))},
                out + Vec3{s, 0, 0}, block.submesh);
    }
}

/// Where a horizontal (axis 1: y = value, giving z) or vertical (axis 0: z = value, giving y) line
/// leaves a convex outline: the far end along z or y, or `fallback` when the line misses it.
float far_edge(const std::vector<Vec2>& outline, int axis, float value, float fallback) {
    // Starts far below real coordinates to mark that nothing was hit. For a hull from z = -2 to 2
    // and a line at half its height, the edges cross at -2 and 2, and 2 is returned.
    float best = -1e9f;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vec2 a = outline[i];
        const Vec2 b = outline[(i + 1) % outline.size()];
        const float a_on = axis == 1 ? a.y : a.x;
        const float b_on = axis == 1 ? b.y : b.x;
        // Edges wholly on one side are passed over, and so are edges parallel to the line, which
        // would divide by zero below; their end points are still found through the neighbouring
        // edges.
        if ((a_on - value) * (b_on - value) > 0.0f || a_on == b_on) continue;
        const float t = (value - a_on) / (b_on - a_on);
        const Vec2 hit = a + (b - a) * t;
        best = std::max(best, axis == 1 ? hit.x : hit.y);
    }
    return best > -1e8f ? best : fallback;
}
/// Where the line y = `y` leaves a convex outline at its back (least z), or `fallback`.
float near_edge(const std::vector<Vec2>& outline, float y, float fallback) {
    // Flipping z turns the rearmost point into the foremost, so far_edge can answer for both ends.
    // The fallback is negated on the way in and again on the way out, so it comes back unchanged.
    std::vector<Vec2> mirrored(outline);
    for (Vec2& v : mirrored) v.x = -v.x;
    return -far_edge(mirrored, 1, y, -fallback);
}

Block box_block(float z0, float z1, float y0, float y1, float width, float x, float chamfer,
                std::size_t submesh) {
    return {{{z0, y0}, {z1, y0}, {z1, y1}, {z0, y1}}, width, x, chamfer, submesh};
}

/// A bar from `a` to `b`: a six-sided tube `thickness` across.
void add_bar(Mesh& mesh, Vec3 a, Vec3 b, float thickness, std::size_t submesh) {
    const Vec3 d = b - a;
    const float length = glm::length(d);
    if (!(length > 1e-4f)) return;
    const Vec3 dir = d / length;
    // Finds the turn that carries the up axis onto the bar. The cross product's length is the sine
    // of the angle and the dot product its cosine. For a vertical bar the cross product vanishes
    // and gives no axis: upwards needs no turn, downwards takes a half turn about the right axis.
    const Vec3 axis = glm::cross(math::k_up, dir);
    const float s = glm::length(axis);
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    if (s > 1e-6f)
        rotation = glm::angleAxis(std::atan2(s, glm::dot(math::k_up, dir)), axis / s);
    else if (dir.y < 0.0f)
        rotation = glm::angleAxis(k_pi, math::k_right);
    mesh_shapes::add_cylinder(mesh, thickness * 0.5f, length, 1, 6, {(a + b) * 0.5f, rotation, submesh});
}

// A four-sided pyramid with its base left open, so it belongs on another surface. `direction` must
// not be zero, because it is normalized; its length has no effect.
void add_spike(Faces& faces, Vec3 base, Vec3 direction, float length, float radius) {
    const Vec3 dir = math::normalized(direction);
    const Vec3 side = math::normalized(std::fabs(dir.y) > 0.9f ? glm::cross(dir, math::k_right)
                                                               : glm::cross(dir, math::k_up));
    const Vec3 up = glm::cross(side, dir);
    const Vec3 tip = base + dir * length;
    const Vec3 corner[4] = {base + side * radius, base + up * radius, base - side * radius,
                            base - up * radius};
    for (int i = 0; i < 4; ++i) {
        const Vec3 a = corner[i];
        const Vec3 b = corner[(i + 1) % 4];
        faces.polygon({a, b, tip}, (a + b) * 0.5f - base, k_trim);
    }
}

}  // namespace

void add_block(Mesh& mesh, const Block& block) {
    Faces faces(mesh, k_submesh_count);
    extrude(faces, block, Style::Solid);
}

// Each optional part is switched by its own field: a positive depth, height, radius or width, or a
// list that is not empty. Calls that take `mesh` directly can be mixed with those that take
// `faces`, because both append to the same mesh and each new face reads the vertex count afresh.
void add_car_body(Mesh& mesh, const CarBody& body) {
    Faces faces(mesh, k_submesh_count);
    const float hw = body.width * 0.5f;
    extrude(faces, {body.hull, body.width, 0.0f, body.chamfer, k_paint}, Style::Solid);
    if (!body.cabin.empty())
        extrude(faces, {body.cabin, body.cabin_width, 0.0f, body.chamfer, k_paint}, Style::Cabin);

    // Measured even when there are no bumpers, because the lights below fall back on these ends
    // when their own height misses the hull.
    const float bumper_mid = (body.bumper_height.x + body.bumper_height.y) * 0.5f;
    const float front = far_edge(body.hull, 1, bumper_mid, 2.0f);
    const float back = near_edge(body.hull, bumper_mid, -2.0f);
    if (body.bumper_depth > 0.0f) {
        const Vec2 h = body.bumper_height;
        const float tuck = 0.12f;  // how far a bumper reaches back into the body
        extrude(
            faces,
            box_block(front - tuck, front + body.bumper_depth, h.x, h.y, body.bumper_width, 0, 0.04f, k_trim),
            Style::Solid);
        extrude(
            faces,
            box_block(back - body.bumper_depth, back + tuck, h.x, h.y, body.bumper_width, 0, 0.04f, k_trim),
            Style::Solid);
    }

    if (body.light_height > 0.0f) {
        // Measured at the lights' own height, so that on a sloping nose or tail they follow the
        // surface: 3 cm stand out and 6 cm are sunk in.
        const float lf = far_edge(body.hull, 1, body.light_height, front);
        const float lb = near_edge(body.hull, body.light_height, back);
        const float y0 = body.light_height - body.light_size.y * 0.5f;
        const float y1 = body.light_height + body.light_size.y * 0.5f;
        for (const float s : {-1.0f, 1.0f}) {
            const float x = s * body.light_spread;
            extrude(faces,
                    box_block(lf - 0.06f, lf + 0.03f, y0, y1, body.light_size.x, x, 0.02f, k_head_light),
                    Style::Solid);
            extrude(faces,
                    box_block(lb - 0.03f, lb + 0.06f, y0, y1, body.light_size.x, x, 0.02f, k_tail_light),
                    Style::Solid);
        }
    }

    if (body.arch_radius > 0.0f) {
        // Flared bands over each wheel: five segments from the front of the wheel over to its back.
        constexpr int k_segments = 5;
        const float r0 = body.arch_radius;
        const float r1 = body.arch_radius + 0.1f;
        const float centre_y = -0.05f;  // the wheels' centre, resting under the car's weight
        for (const float z : body.axles)
            for (int k = 0; k < k_segments; ++k) {
                // Angle 0 points forward and pi backwards, so each segment covers 36 degrees. With
                // a radius of 0.5 and an axle at z = 1.3, the first outer edge runs from (1.9,
                // -0.05) to about (1.79, 0.30).
                const float a0 = k_pi * static_cast<float>(k) / k_segments;
                const float a1 = k_pi * static_cast<float>(k + 1) / k_segments;
                auto point = [&](float r, float a) {
                    return Vec2{z + r * std::cos(a), centre_y + r * std::sin(a)};
                };
                // Where the hull is lower than the arch (a wedge's nose), the arch would stand on the
                // bonnet like a handle: that part is left out.
                const Vec2 c0 = point(r1, a0);
                const Vec2 c1 = point(r1, a1);
                // Both outer corners are compared with the hull's top at their own z. The fallback
                // of 1e9 keeps a corner beyond the hull's ends from ruling the segment out, as
                // there is no top to compare with.
                if (c0.y > far_edge(body.hull, 0, c0.x, 1e9f) || c1.y > far_edge(body.hull, 0, c1.x, 1e9f))
                    continue;
                // The width and offset put the band's inner side 4 cm inside the hull and its
                // outer side at the full flare: a half width of 0.9 and a flare of 0.08 span x =
                // 0.86 to 0.98.
                for (const float s : {-1.0f, 1.0f})
                    extrude(faces,
                            {{point(r0, a0), point(r1, a0), point(r1, a1), point(r0, a1)},
                             body.arch_flare + 0.04f,
                             s * (hw + body.arch_flare * 0.5f - 0.02f),
                             0.015f,
                             k_trim},
                            Style::Solid);
            }
    }

    // The offset sinks a plate 5 mm into the hull's side, which keeps the two faces out of the
    // same plane. extrude limits the chamfer once more: a plate 0.03 thick asks for 0.012 and gets
    // 0.00675.
    for (const Plate& plate : body.plates)
        for (const float s : {-1.0f, 1.0f})
            extrude(faces,
                    box_block(plate.from, plate.to, plate.bottom, plate.top, plate.thickness,
                              s * (hw + plate.thickness * 0.5f - 0.005f),
                              std::min(0.02f, plate.thickness * 0.4f), plate.submesh),
                    Style::Solid);

    for (const SpikeRow& row : body.spikes)
        for (int i = 0; i < row.count; ++i) {
            // Both ends are included: five spikes stand at 0, 0.25, 0.5, 0.75 and 1. A single
            // spike takes the midpoint, which also avoids a division by zero.
            const float t = row.count > 1 ? static_cast<float>(i) / static_cast<float>(row.count - 1) : 0.5f;
            const Vec3 base = row.from + (row.to - row.from) * t;
            add_spike(faces, base, row.direction, row.length, row.radius);
            if (row.mirror) {
                const Vec3 flip{-1.0f, 1.0f, 1.0f};
                add_spike(faces, base * flip, row.direction * flip, row.length, row.radius);
            }
        }

    if (body.spoiler_width > 0.0f) {
        const float z = body.spoiler_z;
        const float top = body.spoiler_height;
        const float half = body.spoiler_chord * 0.5f;
        extrude(faces,
                {{{z - half, top - 0.03f},
                  {z + half, top - 0.09f},
                  {z + half, top - 0.04f},
                  {z - half, top + 0.02f}},
                 body.spoiler_width,
                 0.0f,
                 0.02f,
                 k_trim},
                Style::Solid);
        // The posts start 5 cm below the hull's top at the spoiler's z, or below 0.6 when the
        // spoiler lies beyond the hull. For a width of 1.6 they stand at x = ±0.48, and the end
        // plates lie flush against the wing's tips at ±0.8.
        const float deck = far_edge(body.hull, 0, z, 0.6f);
        for (const float s : {-1.0f, 1.0f}) {
            extrude(faces,
                    box_block(z - 0.07f, z + 0.07f, deck - 0.05f, top - 0.05f, 0.05f,
                              s * body.spoiler_width * 0.3f, 0.01f, k_trim),
                    Style::Solid);
            extrude(faces,
                    box_block(z - half - 0.04f, z + half + 0.02f, top - 0.16f, top + 0.06f, 0.03f,
                              s * (body.spoiler_width * 0.5f + 0.015f), 0.01f, k_accent),
                    Style::Solid);
        }
    }

    if (!body.cage_hoops.empty()) {
        const float b = body.cage_bar;
        const float cw = body.cage_width * 0.5f;
        const float tw = cw - 0.12f;
        // A hoop is two legs that lean in by 12 cm at the top and a crossbar, lengthened by half a
        // bar at each end to cover the joints. Two roof rails and a diagonal join it to the next
        // hoop in list order, so the list has to run along the car. Three hoops give 15 bars.
        for (std::size_t i = 0; i < body.cage_hoops.size(); ++i) {
            const float z = body.cage_hoops[i];
            for (const float s : {-1.0f, 1.0f})
                add_bar(mesh, {s * cw, body.cage_base, z}, {s * tw, body.cage_top, z}, b, k_trim);
            add_bar(mesh, {-tw - b * 0.5f, body.cage_top, z}, {tw + b * 0.5f, body.cage_top, z}, b, k_trim);
            if (i + 1 < body.cage_hoops.size()) {
                const float z2 = body.cage_hoops[i + 1];
                for (const float s : {-1.0f, 1.0f})
                    add_bar(mesh, {s * tw, body.cage_top, z}, {s * tw, body.cage_top, z2}, b, k_trim);
                add_bar(mesh, {-tw, body.cage_top, z}, {tw, body.cage_top, z2}, b, k_trim);
            }
        }
    }

    for (const Block& block : body.blocks) extrude(faces, block, Style::Solid);
}

// Builds the wheel round the x axis, centred on the origin, with the tyre in sub-mesh 0 and the
// bright parts in 1. Values are clamped here as well as checked by the loader, so a CarWheel
// filled in code still gets at least 6 segments and a rim of 0.2 to 0.9 of the radius.
void add_car_wheel(Mesh& mesh, const CarWheel& wheel) {
    Faces faces(mesh, 2);
    const int n = std::max(wheel.segments, 6);
    const float R = wheel.radius;
    const float W = wheel.width * 0.5f;
    const float rr = R * std::clamp(wheel.rim, 0.2f, 0.9f);
    // Limited by both width and radius so the tread keeps a flat middle. A radius of 0.4 and a
    // width of 0.3 give min(0.0675, 0.048) = 0.048, and the tread is flat from x = -0.102 to
    // 0.102.
    const float shoulder = std::min(W * 0.45f, R * 0.12f);
    // The tyre's cross-section (radius, x), from one rim edge round the tread to the other.
    const Vec2 section[] = {{rr, -W},          {R - shoulder, -W}, {R, shoulder - W},
                            {R, W - shoulder}, {R - shoulder, W},  {rr, W}};
    auto ring = [](float r, float x, float a) { return Vec3{x, r * std::cos(a), r * std::sin(a)}; };
    for (int k = 0; k < n; ++k) {
        const float a0 = 2.0f * k_pi * static_cast<float>(k) / static_cast<float>(n);
        const float a1 = 2.0f * k_pi * static_cast<float>(k + 1) / static_cast<float>(n);
        const Vec3 inside = ring((rr + R) * 0.5f, 0.0f, (a0 + a1) * 0.5f);
        for (std::size_t i = 0; i + 1 < std::size(section); ++i) {
            const Vec2 s0 = section[i];
            const Vec2 s1 = section[i + 1];
            const Vec3 quad[4] = {ring(s0.x, s0.y, a0), ring(s1.x, s1.y, a0), ring(s1.x, s1.y, a1),
                                  ring(s0.x, s0.y, a1)};
            const Vec3 centre = (quad[0] + quad[1] + quad[2] + quad[3]) * 0.25f;
            faces.polygon(quad, 4, centre - inside, 0);
        }
    }
    // The rim on each face: a dark recessed disc, the bright lip round it and the spokes across it.
    const float recess = std::min(0.045f, W * 0.5f);
    const float lip = rr * 0.86f;
    const int spokes = std::max(wheel.spokes, 0);
    for (const float s : {-1.0f, 1.0f}) {
        const float face = s * (W - recess);
        std::vector<Vec3> disc(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            disc[static_cast<std::size_t>(k)] =
                ring(lip, face, 2.0f * k_pi * static_cast<float>(k) / static_cast<float>(n));
        // With spokes the disc takes the tyre's sub-mesh so that they stand out against it;
        // without them it is bright like the lip.
        faces.polygon(disc.data(), disc.size(), {s, 0, 0}, spokes > 0 ? 0 : 1);
        for (int k = 0; k < n; ++k) {
            const float a0 = 2.0f * k_pi * static_cast<float>(k) / static_cast<float>(n);
            const float a1 = 2.0f * k_pi * static_cast<float>(k + 1) / static_cast<float>(n);
            faces.polygon(
                {ring(lip, s * W, a0), ring(rr, s * W, a0), ring(rr, s * W, a1), ring(lip, s * W, a1)},
                {s, 0, 0}, 1);
            // The wall between lip and disc faces the axle, so its outward direction runs from a
            // point on this segment's side back to the origin. The wall's normal has no x part, so
            // the x in that direction changes nothing.
            const Vec3 mid = ring(lip * 0.5f, s * W, (a0 + a1) * 0.5f);
            faces.polygon(
                {ring(lip, s * W, a0), ring(lip, s * W, a1), ring(lip, face, a1), ring(lip, face, a0)},
                Vec3{0.0f} - mid, 1);
        }
        for (int i = 0; i < spokes; ++i) {
            const float a = 2.0f * k_pi * static_cast<float>(i) / static_cast<float>(spokes);
            const Vec3 centre = ring(lip * 0.55f, face + s * 0.012f, a);
            // ring puts angle 0 along y and turns towards z, the same sense as a rotation about
            // the right axis, so the box's long y side lies along the spoke.
            const Quat turn = glm::angleAxis(a, math::k_right);
            mesh_shapes::add_box(mesh, {0.024f, lip * 0.9f, rr * 0.16f}, {centre, turn, 1});
        }
    }
    // One hub serves both faces: for a half width of 0.15 the discs lie at ±0.105 and the cylinder
    // is 0.26 long, so it stands out 2.5 cm beyond each.
    mesh_shapes::add_cylinder(mesh, rr * 0.2f, 2.0f * (W - recess) + 0.05f, 0, 8,
                              {Vec3{0.0f}, Quat{1, 0, 0, 0}, 1});
}

namespace {

using json = nlohmann::json;

/// One JSON object's keys, read with the reader's errors and checked against the ones allowed.
class Fields {
public:
    // Refuses keys outside `allowed`, so a misspelt name is reported instead of ignored. The
    // commas added at both ends make the search match whole names: "top" is not found inside
    // "stop". Names in `allowed` must therefore be separated by a comma and one space, and a newly
    // read key has to be added there. The JSON object is kept by reference and must outlive this
    // one.
    Fields(const json& object, std::string pointer, FileReader& reader, const char* allowed)
        : m_object(object), m_pointer(std::move(pointer)), m_reader(reader) {
        if (!object.is_object()) reader.fail(m_pointer, std::string("expected an object with ") + allowed);
        const std::string list = std::string(", ") + allowed + ",";
        for (const auto& item : object.items())
            if (list.find(", " + item.key() + ",") == std::string::npos)
                reader.fail(at(item.key()), std::string("unknown key (expected ") + allowed + ")");
    }
    std::string at(const std::string& key) const { return FileReader::child_pointer(m_pointer, key); }
    const json* find(const char* key) const {
        auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }
    // An absent key leaves `out` untouched and returns false, which is how the structs' preset
    // values survive.
    template <typename T>
    bool read(const char* key, T& out) {
        const json* value = find(key);
        if (value == nullptr) return false;
        m_reader.read(&out, type_of<T>(), *value, at(key));
        return true;
    }
    /// A length: above 0 (or 0 and above, where `zero` allows it).
    void positive(const char* key, float& out, bool zero = false) {
        if (!read(key, out)) return;
        // Written as a negated comparison so that a value that is not a number fails as well. An
        // absent key is not checked, so the preset has to be valid on its own.
        if (zero ? !(out >= 0.0f) : !(out > 0.0f))
            m_reader.fail(at(key), zero ? "expected 0 or more" : "expected a length above 0");
    }
    /// A convex outline of at least three distinct points.
    void outline(const char* key, std::vector<Vec2>& out) {
        if (!read(key, out)) return;
        const std::string p = at(key);
        if (out.size() < 3) m_reader.fail(p, "expected an outline of at least 3 points [[z, y], ...]");
        const std::size_t n = out.size();
        float turning = 0.0f;
        // Compares each turn with the last one that was not straight, so points in line with their
        // neighbours are accepted. The wrap-around also measures the last point against the first,
        // so an outline that repeats its first point at the end is refused.
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 d0 = out[(i + 1) % n] - out[i];
            const Vec2 d1 = out[(i + 2) % n] - out[(i + 1) % n];
            if (glm::length(d0) < 1e-4f)
                m_reader.fail(FileReader::child_pointer(p, (i + 1) % n),
                              "expected a point apart from the one before");
            const float turn = cross2(d0, d1);
            if (turning * turn < -1e-7f)
                m_reader.fail(FileReader::child_pointer(p, (i + 1) % n),
                              "expected a convex outline (this point turns the other way)");
            if (std::fabs(turn) > 1e-7f) turning = turn;
        }
        if (std::fabs(signed_area(out)) < 1e-4f)
            m_reader.fail(p, "expected an outline that encloses an area");
    }
    FileReader& reader() const { return m_reader; }

private:
    const json& m_object;
    std::string m_pointer;
    FileReader& m_reader;
};

// The name's place in the list is the index returned, so the list's order must agree with the k_
// sub-mesh constants: "trim" gives 2. An unknown name ends in reader.fail, which is relied on not
// to return, as no value follows it.
std::size_t read_submesh(Fields& f, const char* key, std::size_t fallback) {
    std::string name;
    if (!f.read(key, name)) return fallback;
    const char* names[] = {"paint", "glass", "trim", "head_light", "tail_light", "accent"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (name == names[i]) return i;
    f.reader().fail(
        f.at(key),
        "expected \"paint\", \"glass\", \"trim\", \"head_light\", \"tail_light\" or \"accent\", got \"" +
            name + "\"");
}

std::unique_ptr<Asset> load_car_body(const json& file, FileReader& reader) {
    CarBody body;
    Fields f(
        file, "", reader,
        "kind, width, chamfer, hull, cabin, bumpers, arches, lights, plates, spikes, spoiler, cage, blocks");
    f.positive("width", body.width);
    f.positive("chamfer", body.chamfer, true);
    if (f.find("hull") == nullptr)
        reader.fail("", "expected \"hull\": the body's side outline [[z, y], ...]");
    f.outline("hull", body.hull);
    if (const json* v = f.find("cabin")) {
        Fields c(*v, f.at("cabin"), reader, "outline, width");
        if (c.find("outline") == nullptr) reader.fail(f.at("cabin"), "expected \"outline\": [[z, y], ...]");
        c.outline("outline", body.cabin);
        c.positive("width", body.cabin_width);
    }
    if (const json* v = f.find("bumpers")) {
        Fields c(*v, f.at("bumpers"), reader, "depth, height, width");
        // Set before the keys are read, so an empty "bumpers" object is enough to switch bumpers
        // on at this depth. The arches, lights and spoiler below work the same way.
        body.bumper_depth = 0.15f;
        c.positive("depth", body.bumper_depth);
        c.read("height", body.bumper_height);
        if (!(body.bumper_height.y > body.bumper_height.x))
            reader.fail(c.at("height"), "expected [bottom, top] with the top above the bottom");
        c.positive("width", body.bumper_width);
    }
    if (const json* v = f.find("arches")) {
        Fields c(*v, f.at("arches"), reader, "radius, axles, flare");
        body.arch_radius = 0.5f;
        c.positive("radius", body.arch_radius);
        c.read("axles", body.axles);
        c.positive("flare", body.arch_flare);
    }
    if (const json* v = f.find("lights")) {
        Fields c(*v, f.at("lights"), reader, "height, size, spread");
        body.light_height = 0.45f;
        c.positive("height", body.light_height);
        if (c.read("size", body.light_size) && !(body.light_size.x > 0.0f && body.light_size.y > 0.0f))
            reader.fail(c.at("size"), "expected [across, up], both above 0");
        c.positive("spread", body.light_spread, true);
    }
    if (const json* v = f.find("plates")) {
        if (!v->is_array()) reader.fail(f.at("plates"), "expected a list of plates");
        for (std::size_t i = 0; i < v->size(); ++i) {
            Fields c((*v)[i], FileReader::child_pointer(f.at("plates"), i), reader,
                     "from, to, bottom, top, thickness, submesh");
            Plate plate;
            c.read("from", plate.from);
            c.read("to", plate.to);
            c.read("bottom", plate.bottom);
            c.read("top", plate.top);
            c.positive("thickness", plate.thickness);
            plate.submesh = read_submesh(c, "submesh", k_trim);
            if (!(plate.to > plate.from) || !(plate.top > plate.bottom))
                reader.fail(c.at("to"),
                            "expected a plate that runs from front to back and bottom to top (to > from, top "
                            "> bottom)");
            body.plates.push_back(plate);
        }
    }
    if (const json* v = f.find("spikes")) {
        if (!v->is_array()) reader.fail(f.at("spikes"), "expected a list of spike rows");
        for (std::size_t i = 0; i < v->size(); ++i) {
            Fields c((*v)[i], FileReader::child_pointer(f.at("spikes"), i), reader,
                     "from, to, direction, count, length, radius, mirror");
            SpikeRow row;
            c.read("from", row.from);
            // Makes a row without "to" collapse to its starting point, so a single spike stands
            // exactly at "from".
            row.to = row.from;
            c.read("to", row.to);
            c.read("direction", row.direction);
            if (!(glm::length(row.direction) > 1e-4f))
                reader.fail(c.at("direction"), "expected a direction, not zero");
            std::int32_t count = row.count;
            if (c.read("count", count) && (count < 1 || count > 32))
                reader.fail(c.at("count"), "expected 1 to 32 spikes");
            row.count = count;
            c.positive("length", row.length);
            c.positive("radius", row.radius);
            c.read("mirror", row.mirror);
            body.spikes.push_back(row);
        }
    }
    if (const json* v = f.find("spoiler")) {
        Fields c(*v, f.at("spoiler"), reader, "z, height, width, chord");
        body.spoiler_width = 1.6f;
        c.read("z", body.spoiler_z);
        c.positive("height", body.spoiler_height);
        c.positive("width", body.spoiler_width);
        c.positive("chord", body.spoiler_chord);
    }
    if (const json* v = f.find("cage")) {
        Fields c(*v, f.at("cage"), reader, "hoops, base, top, width, bar");
        // add_car_body takes an empty list to mean no cage, so one is reported here rather than
        // dropped silently.
        if (!c.read("hoops", body.cage_hoops) || body.cage_hoops.empty())
            reader.fail(f.at("cage"), "expected \"hoops\": the z of each hoop across the car");
        c.read("base", body.cage_base);
        c.read("top", body.cage_top);
        if (!(body.cage_top > body.cage_base)) reader.fail(c.at("top"), "expected a top above the base");
        c.positive("width", body.cage_width);
        c.positive("bar", body.cage_bar);
    }
    if (const json* v = f.find("blocks")) {
        if (!v->is_array()) reader.fail(f.at("blocks"), "expected a list of blocks");
        for (std::size_t i = 0; i < v->size(); ++i) {
            Fields c((*v)[i], FileReader::child_pointer(f.at("blocks"), i), reader,
                     "outline, width, x, chamfer, submesh");
            Block block;
            if (c.find("outline") == nullptr)
                reader.fail(c.at("outline"), "expected \"outline\": [[z, y], ...]");
            c.outline("outline", block.profile);
            c.positive("width", block.width);
            c.read("x", block.x);
            c.positive("chamfer", block.chamfer, true);
            block.submesh = read_submesh(c, "submesh", k_paint);
            body.blocks.push_back(std::move(block));
        }
    }
    auto mesh = std::make_unique<Mesh>();
    add_car_body(*mesh, body);
    mesh->recalculate_bounds();
    return mesh;
}

std::unique_ptr<Asset> load_car_wheel(const json& file, FileReader& reader) {
    CarWheel wheel;
    Fields f(file, "", reader, "kind, radius, width, rim, spokes, segments");
    f.positive("radius", wheel.radius);
    f.positive("width", wheel.width);
    if (f.read("rim", wheel.rim) && !(wheel.rim >= 0.2f && wheel.rim <= 0.9f))
        reader.fail(f.at("rim"), "expected the rim's share of the radius, 0.2 to 0.9");
    std::int32_t count = wheel.spokes;
    // Content cannot ask for 0 spokes, although add_car_wheel accepts that and draws a plain disc.
    if (f.read("spokes", count) && (count < 3 || count > 12))
        reader.fail(f.at("spokes"), "expected 3 to 12 spokes (a turning wheel must show it)");
    wheel.spokes = count;
    // Loaded with the preset again before the next read; otherwise an absent "segments" would
    // leave the spoke count in it.
    count = wheel.segments;
    if (f.read("segments", count) && (count < 6 || count > 64))
        reader.fail(f.at("segments"), "expected 6 to 64 segments");
    wheel.segments = count;
    auto mesh = std::make_unique<Mesh>();
    add_car_wheel(*mesh, wheel);
    mesh->recalculate_bounds();
    return mesh;
}

}  // namespace

// The names are the values a content file gives as its "kind", which is why both loaders allow
// that key without reading it.
void register_car_content() {
    Content::register_asset_kind("car_body", load_car_body);
    Content::register_asset_kind("car_wheel", load_car_wheel);
}

}  // namespace rw::runtime::car_body
