/*
 * Turns a seed and a few settings into one mesh of grass blades and rocks near the edge of a
 * rectangular ground. One generator, seeded once, feeds the tufts first and the rocks after them,
 * so the order of draws is part of the result: changing the number of tufts also moves the rocks,
 * while changing the number of rocks leaves the grass alone. Triangles share no vertices, which
 * lets each carry its own flat normal. When the component starts, it builds the mesh and hangs it
 * on a child object whose two materials match the two sub-meshes.
 */
#include "runtime/render/ground_scatter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rw::runtime {

namespace {

/// A small deterministic generator (integer arithmetic only: the same numbers everywhere).
class Draws {
public:
    explicit Draws(std::uint32_t seed) : m_state(seed * 0x9e3779b9u + 0x7f4a7c15u) {}
    // Three shift-and-xor steps advance the state, then its top 24 bits are scaled by 1/2^24. A
    // float holds 24 bits exactly, so the result can be 0 but stays below 1, which the casts to
    // int below count on.
    float unit() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<float>(m_state >> 8) * (1.0f / 16777216.0f);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

private:
    std::uint32_t m_state;
};

/// A flat-shaded triangle into sub-mesh `sub`.
void triangle(Mesh& mesh, std::size_t sub, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (const Vec3& p : {a, b, c}) {
        mesh.positions.push_back(p);
        mesh.normals.push_back(n);
        mesh.uvs.emplace_back(p.x, p.z);
    }
    for (std::uint32_t i = 0; i < 3; ++i) mesh.submeshes[sub].push_back(first + i);
}

/// A point in the band along the edge of the ground's top: a side, then along it and in from it.
Vec2 in_band(const GroundScatter& s, Draws& d) {
    // With the default settings half_x is 120 and `in` runs from 2 to 9, so side 0 gives z from
    // 111 to 118 and x within ±118. The four sides are equally likely, whatever their lengths.
    const float half_x = s.size.x * 0.5f;
    const float half_z = s.size.y * 0.5f;
    const float in = d.range(s.band_outer, s.band_inner);
    const int side = std::min(3, static_cast<int>(d.unit() * 4.0f));
    const float along = d.range(-1.0f, 1.0f);
    switch (side) {
        case 0:
            return {along * (half_x - s.band_outer), half_z - in};
        case 1:
            return {along * (half_x - s.band_outer), -half_z + in};
        case 2:
            return {half_x - in, along * (half_z - s.band_outer)};
        default:
            return {-half_x + in, along * (half_z - s.band_outer)};
    }
}

}  // namespace

void build_ground_scatter(const GroundScatter& s, Mesh& mesh) {
    mesh.positions.clear();
    mesh.normals.clear();
    mesh.uvs.clear();
    // Both lists must exist before triangle() indexes them.
    mesh.submeshes.assign(2, {});
    Draws d(static_cast<std::uint32_t>(s.seed));
    // Grass: tufts of three to five blades leaning out from a common root, each blade a thin triangle
    // drawn from both sides.
    for (int t = 0; t < s.tufts; ++t) {
        const Vec2 at = in_band(s, d);
        const int blades = 3 + static_cast<int>(d.unit() * 3.0f);
        for (int b = 0; b < blades; ++b) {
            const float angle = d.range(0.0f, 6.2831853f);
            const Vec3 out(std::cos(angle), 0.0f, std::sin(angle));
            const Vec3 side(-out.z, 0.0f, out.x);
            const Vec3 root(at.x + out.x * 0.05f, 0.0f, at.y + out.z * 0.05f);
            const float height = d.range(0.35f, 0.8f);
            const Vec3 tip = root + out * d.range(0.15f, 0.35f) + Vec3(0.0f, height, 0.0f);
            const Vec3 l = root - side * 0.05f;
            const Vec3 r = root + side * 0.05f;
            // The second call reverses the corners, so the back of the blade gets the opposite
            // normal.
            triangle(mesh, 0, l, tip, r);
            triangle(mesh, 0, r, tip, l);
        }
    }
    // Rocks: squashed, jittered octahedra, half sunk into the sand.
    for (int k = 0; k < s.rocks; ++k) {
        const Vec2 at = in_band(s, d);
        const float radius = d.range(0.15f, 0.45f);
        const float squash = d.range(0.45f, 0.75f);
        std::array<Vec3, 6> v{Vec3(1, 0, 0),  Vec3(-1, 0, 0), Vec3(0, 1, 0),
                              Vec3(0, -1, 0), Vec3(0, 0, 1),  Vec3(0, 0, -1)};
        for (Vec3& p : v) {
            // Scaling comes before the move, or it would shift the rock's place too. With radius
            // 0.4, squash 0.5 and a jitter of 1, the rock reaches 0.2 either side of a centre at
            // height 0.06: from -0.14 to 0.26.
            p *= radius * d.range(0.75f, 1.2f);
            p.y *= squash;
            p += Vec3(at.x, radius * squash * 0.3f, at.y);
        }
        constexpr std::array<std::array<int, 3>, 8> k_faces{
            {{2, 4, 0}, {2, 1, 4}, {2, 5, 1}, {2, 0, 5}, {3, 0, 4}, {3, 4, 1}, {3, 1, 5}, {3, 5, 0}}};
        for (const auto& f : k_faces)
            triangle(mesh, 1, v[static_cast<std::size_t>(f[0])], v[static_cast<std::size_t>(f[1])],
                     v[static_cast<std::size_t>(f[2])]);
    }
    mesh.recalculate_bounds();
}

void GroundScatter::on_start() {
    SceneObject& holder = create_object(object().name() + " Scatter");
    holder.transform().set_parent(&transform(), false);
    Mesh& mesh = Mesh::create(object().name() + " Scatter");
    build_ground_scatter(*this, mesh);
    holder.add_component<MeshFilter>().mesh = &mesh;
    auto& renderer = holder.add_component<MeshRenderer>();
    // The order must follow the sub-meshes: 0 is grass, 1 is rock.
    renderer.materials = {grass, rock};
}

void GroundScatter::reflect(Reflect<GroundScatter>& r) {
    r.field("seed", &GroundScatter::seed)
        .field("size", &GroundScatter::size)
        .field("band_inner", &GroundScatter::band_inner)
        .field("band_outer", &GroundScatter::band_outer)
        .field("tufts", &GroundScatter::tufts)
        .field("rocks", &GroundScatter::rocks)
        .field("grass", &GroundScatter::grass)
        .field("rock", &GroundScatter::rock);
}

}  // namespace rw::runtime
