// Generated meshes and the "mesh" content kind: shapes described by parameters, or vertices listed.

#include "runtime/render/mesh_shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/math.h"
#include "runtime/content/content.h"
#include "runtime/content/file_reader.h"

namespace rw::runtime::mesh_shapes {

namespace {

constexpr float k_pi = 3.14159265358979f;

/// Appends vertices and triangles of one shape, placed. Triangles are wound counter-clockwise as seen
/// from the side their normal points to, in the engine's left-handed world (the camera's z flip makes
/// that counter-clockwise on screen, OpenGL's front face).
class Builder {
public:
    // Grows the list of sub-meshes but never shrinks it, so several shapes can be added to one
    // mesh in turn. Sub-mesh 3 on an empty mesh makes four lists, the first three empty.
    Builder(Mesh& mesh, const Placement& at) : m_mesh(mesh), m_at(at) {
        if (m_mesh.submeshes.size() <= at.submesh) m_mesh.submeshes.resize(at.submesh + 1);
    }

    // Takes a point in the shape's own axes and stores it placed: rotated about the shape's
    // origin, then moved to the centre. The normal is a direction, so it is only rotated. The
    // three arrays grow together, so the returned index is valid in each of them as long as they
    // started out equally long.
    std::uint32_t vertex(Vec3 position, Vec3 normal, Vec2 uv) {
        const auto index = static_cast<std::uint32_t>(m_mesh.positions.size());
        m_mesh.positions.push_back(m_at.center + m_at.rotation * position);
        m_mesh.normals.push_back(m_at.rotation * normal);
        m_mesh.uvs.push_back(uv);
        return index;
    }

    /// A triangle facing `outward` (in the shape's own axes), whatever order its corners come in.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 outward) {
        const Vec3 pa = m_mesh.positions[a];
        const Vec3 pb = m_mesh.positions[b];
        const Vec3 pc = m_mesh.positions[c];
        auto& indices = m_mesh.submeshes[m_at.submesh];
        // The stored positions are already rotated, so `outward` has to be rotated before the two
        // are compared. The order kept is the one whose cross product points against `outward`:
        // corners (0,0,0), (1,0,0), (0,1,0) give a cross product along +z, so for an outward of -z
        // the dot product is -1 and they stay as they are. Only the sign counts, so `outward` need
        // not have length 1.
        if (glm::dot(glm::cross(pb - pa, pc - pa), m_at.rotation * outward) < 0.0f)
            indices.insert(indices.end(), {a, b, c});
        else
            indices.insert(indices.end(), {a, c, b});
    }

    /// A flat four-cornered face (corners in order around it) with texture coordinates 0..1.
    void face(const Vec3 (&corner)[4], Vec3 normal) {
        static constexpr Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        std::uint32_t v[4];
        // The face gets four vertices of its own, even where it meets another face, so that its
        // normal stays flat and the edge sharp. It is split along the diagonal from corner 0 to
        // corner 2, so the corners must go around the outline, in either direction.
        for (int i = 0; i < 4; ++i) v[i] = vertex(corner[i], normal, uv[i]);
        triangle(v[0], v[1], v[2], normal);
        triangle(v[0], v[2], v[3], normal);
    }

private:
    Mesh& m_mesh;
    // A reference, not a copy: the placement must outlive the builder. The functions below keep to
    // this by building on the stack from their own parameter.
    const Placement& m_at;
};

}  // namespace

// Builds six separate faces, 24 vertices in all, so that no normal is shared across an edge.
void add_box(Mesh& mesh, Vec3 size, const Placement& at) {
    Builder b(mesh, at);
    const Vec3 h = size * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Scaling by `h` component by component turns the corners of a cube of ±1 into those of the
    // box. For size (2, 4, 6), the +x face has u = +y and v = +z, and its first corner is (1, -2,
    // -3). `u` must not be parallel to `n`, or the cross product would vanish; hence the switch to
    // x for the top and bottom.
    for (const Vec3& n : normals) {
        // Two axes spanning the face.
        const Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 v = glm::cross(n, u);
        b.face({(n - u - v) * h, (n + u - v) * h, (n + u + v) * h, (n - u + v) * h}, n);
    }
}

// Chamfers the four edges around the top; the bottom edges stay sharp. bevel.y is how far below
// the top the slope begins, bevel.x and bevel.z how far the top is drawn in. Size (2, 1, 4) with
// bevel (0.1, 0.2, 0.3) has its shoulder at y = 0.3 and a top reaching ±0.9 in x and ±1.7 in z.
void add_bevelled_box(Mesh& mesh, Vec3 size, Vec3 bevel, const Placement& at) {
    if (bevel.x <= 0.0f && bevel.y <= 0.0f && bevel.z <= 0.0f) {
        add_box(mesh, size, at);
        return;
    }
    Builder b(mesh, at);
    const Vec3 h = size * 0.5f;
    // A bevel above half the size would push the top's edges past each other; at exactly half, the
    // top shrinks to a line or a point.
    const Vec3 c = glm::min(bevel, h);
    const float shoulder = h.y - c.y;
    // Bottom and inset top.
    b.face({{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}}, {0, -1, 0});
    b.face({{-h.x + c.x, h.y, -h.z + c.z},
            {h.x - c.x, h.y, -h.z + c.z},
            {h.x - c.x, h.y, h.z - c.z},
            {-h.x + c.x, h.y, h.z - c.z}},
           {0, 1, 0});
    // Sides up to the shoulder, then the chamfers in to the top: +z, -z, +x, -x.
    for (int s = 0; s < 4; ++s) {
        const float sign = (s % 2 == 0) ? 1.0f : -1.0f;
        const bool along_z = s < 2;
        // `out` across the face, `a` along it.
        const Vec3 out = along_z ? Vec3(0, 0, sign) : Vec3(sign, 0, 0);
        const Vec3 a = along_z ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
        // Half sizes and chamfers as this side sees them: `ho` and `co` towards `out`, `ha` and
        // `ca` along `a`. This lets one piece of code serve all four sides.
        const float ho = along_z ? h.z : h.x;
        const float ha = along_z ? h.x : h.z;
        const float co = along_z ? c.z : c.x;
        const float ca = along_z ? c.x : c.z;
        const Vec3 up(0, 1, 0);
        b.face({out * ho - a * ha - up * h.y, out * ho + a * ha - up * h.y, out * ho + a * ha + up * shoulder,
                out * ho - a * ha + up * shoulder},
               out);
        // Perpendicular to the chamfer, which runs `co` inwards while it rises by c.y. With c.y =
        // 0.2 and co = 0.1, the normal goes as (0.2 out, 0.1 up) and the slope as (-0.1 out, 0.2
        // up): their dot product is 0.
        const Vec3 slant = glm::normalize(out * c.y + up * co);
        // The lower edge spans the full side and the upper one is shorter by `ca` at both ends, so
        // neighbouring chamfers meet in a slanted ridge at the corner.
        b.face({out * ho - a * ha + up * shoulder, out * ho + a * ha + up * shoulder,
                out * (ho - co) + a * (ha - ca) + up * h.y, out * (ho - co) - a * (ha - ca) + up * h.y},
               slant);
    }
}

// Centred on its own middle, with smooth normals round the side and flat ones on the caps. `axis`
// indexes the table of axes and must be 0, 1 or 2; `segments` is divided by and needs at least 3
// for a solid. With 16 segments there are 34 vertices on the side and 17 on each cap.
void add_cylinder(Mesh& mesh, float radius, float length, int axis, int segments, const Placement& at) {
    Builder b(mesh, at);
    // The shape's own frame: `a` along the axis, `p` and `q` across it.
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vec3 a = axes[axis];
    // Wrapping round the three axes gives two that are perpendicular to `a`: for axis 1 (y), `p`
    // is z and `q` is x.
    const Vec3 p = axes[(axis + 1) % 3];
    const Vec3 q = axes[(axis + 2) % 3];
    const float half = length * 0.5f;
    // The side: one seam column duplicated so u runs 0..1 without wrapping.
    for (int i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        const float angle = t * 2.0f * k_pi;
        const Vec3 n = p * std::cos(angle) + q * std::sin(angle);
        const std::uint32_t lo = b.vertex(n * radius - a * half, n, {t, 0.0f});
        const std::uint32_t hi = b.vertex(n * radius + a * half, n, {t, 1.0f});
        if (i > 0) {
            // A column adds two vertices, low then high, so the previous column's are two places
            // back. Anything appended between them would break this.
            const std::uint32_t plo = lo - 2;
            const std::uint32_t phi = hi - 2;
            // The flat strip between two columns faces the angle halfway between them. With 16
            // segments the first strip spans 0 to 22.5 degrees and faces 11.25.
            const float mid = (static_cast<float>(i) - 0.5f) / static_cast<float>(segments) * 2.0f * k_pi;
            const Vec3 out = p * std::cos(mid) + q * std::sin(mid);
            b.triangle(plo, lo, hi, out);
            b.triangle(plo, hi, phi, out);
        }
    }
    // The caps: a fan around a centre vertex each.
    for (const float side : {-1.0f, 1.0f}) {
        const Vec3 n = a * side;
        // The caps need vertices of their own, because their normals run along the axis while
        // those of the side point away from it.
        const std::uint32_t centre = b.vertex(a * (half * side), n, {0.5f, 0.5f});
        for (int i = 0; i < segments; ++i) {
            const float angle = static_cast<float>(i) / static_cast<float>(segments) * 2.0f * k_pi;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            b.vertex((p * c + q * s) * radius + a * (half * side), n, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
        }
        for (int i = 0; i < segments; ++i) {
            // Relies on the rim's vertices following the centre directly. The remainder joins the
            // last one back to the first, since a cap has no duplicated seam.
            const std::uint32_t r0 = centre + 1 + static_cast<std::uint32_t>(i);
            const std::uint32_t r1 = centre + 1 + static_cast<std::uint32_t>((i + 1) % segments);
            b.triangle(centre, r0, r1, n);
        }
    }
}

void add_ramp(Mesh& mesh, Vec3 size, const Placement& at) {
    Builder b(mesh, at);
    const Vec3 h = size * 0.5f;
    // Corners: bottom at y = -h.y, the slope rising from the front bottom edge (-z) to the back top edge.
    const Vec3 fl{-h.x, -h.y, -h.z}, fr{h.x, -h.y, -h.z};
    const Vec3 bl{-h.x, -h.y, h.z}, br{h.x, -h.y, h.z};
    const Vec3 tl{-h.x, h.y, h.z}, tr{h.x, h.y, h.z};
    b.face({fl, fr, br, bl}, {0, -1, 0});
    b.face({bl, br, tr, tl}, {0, 0, 1});
    const Vec3 slope = math::normalized(glm::cross(tr - fr, fl - fr));
    // The cross product's sign depends on the order of the corners, so it is turned upwards if
    // needed. For size (2, 1, 4) it comes out as (0, -8, 2) before scaling and is flipped to about
    // (0, 0.97, -0.24): up, and back towards the low end.
    const Vec3 up_slope = slope.y >= 0.0f ? slope : -slope;
    b.face({fl, fr, tr, tl}, up_slope);
    for (const float side : {-1.0f, 1.0f}) {
        const Vec3 n{side, 0.0f, 0.0f};
        const float x = h.x * side;
        // Side triangle: u along z, v up.
        const std::uint32_t v0 = b.vertex({x, -h.y, -h.z}, n, {0.0f, 0.0f});
        const std::uint32_t v1 = b.vertex({x, -h.y, h.z}, n, {1.0f, 0.0f});
        const std::uint32_t v2 = b.vertex({x, h.y, h.z}, n, {1.0f, 1.0f});
        b.triangle(v0, v1, v2, n);
    }
}

// Lies in the plane z = 0 and faces -z. It has a single side, so nothing is made for a viewer at
// +z.
void add_quad(Mesh& mesh, Vec2 size, const Placement& at) {
    Builder b(mesh, at);
    const Vec2 h = size * 0.5f;
    b.face({{-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}}, {0, 0, -1});
}

// Adds up the hills that cover the point. Each falls off as (1 - q)², with q the squared distance
// over the squared radius, so it meets the level ground without a crease. A hill of height 4 and
// radius 10 gives 4 × 0.75² = 2.25 at a distance of 5. Overlapping hills add, a negative height
// digs a hollow, and the radius must not be 0.
float terrain_height(std::span<const Hill> hills, float x, float z) {
    float y = 0.0f;
    for (const Hill& h : hills) {
        const float dx = x - h.at.x;
        const float dz = z - h.at.y;
        const float q = (dx * dx + dz * dz) / (h.radius * h.radius);
        if (q < 1.0f) y += h.height * (1.0f - q) * (1.0f - q);
    }
    return y;
}

// Makes a closed block: a top that follows the hills, four walls and a flat bottom. `depth` is
// measured down from the level ground at y = 0, not from the surface above it.
void add_terrain(Mesh& mesh, Vec2 size, glm::ivec2 cells, float depth, std::span<const Hill> hills,
                 const Placement& at) {
    Builder b(mesh, at);
    // At least one cell each way, since the grid functions divide by these counts.
    const int nx = std::max(cells.x, 1);
    const int nz = std::max(cells.y, 1);
    const Vec2 h = size * 0.5f;
    auto grid_x = [&](int i) { return -h.x + size.x * static_cast<float>(i) / static_cast<float>(nx); };
    auto grid_z = [&](int j) { return -h.y + size.y * static_cast<float>(j) / static_cast<float>(nz); };
    auto top = [&](float x, float z) { return Vec3{x, terrain_height(hills, x, z), z}; };
    // The top: a grid of vertices, normals from the slope across a small step.
    const float e =
        0.01f * std::max(std::min(size.x / static_cast<float>(nx), size.y / static_cast<float>(nz)), 1e-3f);
    // The mesh may already hold other shapes, so the grid's indices are counted from here.
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float x = grid_x(i);
            const float z = grid_z(j);
            // Differences of height over a distance of 2e. The slope along x is dx / 2e, so (-dx,
            // 2e, -dz) is the normal (-slope, 1, -slope) times 2e, which saves the divisions;
            // level ground gives straight up. Taking it from the height function rather than the
            // triangles keeps the shading smooth whatever the cell size.
            const float dx = terrain_height(hills, x + e, z) - terrain_height(hills, x - e, z);
            const float dz = terrain_height(hills, x, z + e) - terrain_height(hills, x, z - e);
            const Vec3 n = math::normalized(Vec3{-dx, 2.0f * e, -dz});
            b.vertex(top(x, z), n,
                     {static_cast<float>(i) / static_cast<float>(nx),
                      static_cast<float>(j) / static_cast<float>(nz)});
        }
    // Vertices are stored row by row along x, so adding `row` moves one step in z. With 16 cells a
    // row has 17 vertices, and the cell at i = 2, j = 1 starts at first + 19 with its opposite
    // corner at first + 37.
    const auto row = static_cast<std::uint32_t>(nx + 1);
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            const std::uint32_t v =
                first + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
            const Vec3 up = mesh.normals[v] + mesh.normals[v + row + 1];
            b.triangle(v, v + 1, v + row + 1, up);
            b.triangle(v, v + row + 1, v + row, up);
        }
    // The sides: one strip per edge, from the top's edge down to the bottom, facing out.
    auto side = [&](Vec3 n, auto point_of, int count) {
        for (int k = 0; k < count; ++k) {
            const Vec3 a = point_of(k);
            const Vec3 c = point_of(k + 1);
            const float u0 = static_cast<float>(k) / static_cast<float>(count);
            const float u1 = static_cast<float>(k + 1) / static_cast<float>(count);
            // The wall repeats the positions of the top's edge with its own outward normal, which
            // keeps the rim sharp.
            const std::uint32_t v0 = b.vertex(a, n, {u0, 1.0f});
            const std::uint32_t v1 = b.vertex(c, n, {u1, 1.0f});
            const std::uint32_t v2 = b.vertex({c.x, -depth, c.z}, n, {u1, 0.0f});
            const std::uint32_t v3 = b.vertex({a.x, -depth, a.z}, n, {u0, 0.0f});
            b.triangle(v0, v1, v2, n);
            b.triangle(v0, v2, v3, n);
        }
    };
    // Each wall takes as many strips as the top has cells along that edge and reads the same
    // heights, so the two follow one outline. A different count would open gaps wherever the edge
    // is not straight.
    side(
        {0, 0, -1}, [&](int i) { return top(grid_x(i), -h.y); }, nx);
    side(
        {0, 0, 1}, [&](int i) { return top(grid_x(i), h.y); }, nx);
    side(
        {-1, 0, 0}, [&](int j) { return top(-h.x, grid_z(j)); }, nz);
    side(
        {1, 0, 0}, [&](int j) { return top(h.x, grid_z(j)); }, nz);
    b.face({{-h.x, -depth, -h.y}, {h.x, -depth, -h.y}, {h.x, -depth, h.y}, {-h.x, -depth, h.y}}, {0, -1, 0});
}

namespace {

using json = nlohmann::json;

// Shown in the message for an unknown key. It is kept by hand, so a key added to read_part() has
// to be added here as well.
const char* const k_shape_keys =
    "shape, size, bevel, radius, length, width, axis, segments, cells, depth, hills, center, rotation, "
    "submesh";
const char* const k_shapes = R"("box", "cylinder", "wheel", "ramp", "quad" or "terrain")";

/// "hills": [[x, z, radius, height], ...].
std::vector<Hill> read_hills(const json& value, const std::string& p, FileReader& reader) {
    if (!value.is_array()) reader.fail(p, "expected a list of hills: [[x, z, radius, height], ...]");
    std::vector<Hill> hills;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string hp = FileReader::child_pointer(p, i);
        Vec4 v{0.0f};
        reader.read(&v, type_of<Vec4>(), value[i], hp);
        // Written as a negated comparison so that it would refuse a NaN too. terrain_height()
        // divides by the squared radius.
        if (!(v.z > 0.0f)) reader.fail(hp, "expected a hill's radius (its third number) above 0");
        hills.push_back({{v.x, v.y}, v.z, v.w});
    }
    return hills;
}

/// One entry of "parts": {"shape": "box", "size": [...], "center": [...], "rotation": [...], ...}.
void read_part(Mesh& mesh, const json& part, const std::string& p, FileReader& reader) {
    if (!part.is_object()) reader.fail(p, "expected a shape: {\"shape\": \"box\", ...}");
    auto it = part.find("shape");
    // The next line reads through `it`, which may be the end of the object here, so this relies on
    // fail() not returning.
    if (it == part.end() || !it->is_string()) reader.fail(p, std::string("expected \"shape\": ") + k_shapes);
    const std::string shape = it->get<std::string>();
    // The shape is settled before the other keys are read, because it decides which keys are
    // allowed and what their defaults are.
    const bool round = shape == "cylinder" || shape == "wheel";
    const bool terrain = shape == "terrain";
    const bool flat = shape == "quad" || terrain;
    if (!round && !terrain && shape != "box" && shape != "ramp" && shape != "quad")
        reader.fail(p + "/shape", std::string("expected ") + k_shapes + ", got " + FileReader::describe(*it));

    Placement at;
    Vec3 size{1.0f};
    Vec3 bevel{0.0f};
    Vec2 quad_size{1.0f};
    // A wheel is a cylinder with other defaults: radius 0.4, 0.3 wide and lying along x, where a
    // plain cylinder stands along y with radius 0.5 and length 1.
    float radius = shape == "wheel" ? 0.4f : 0.5f;
    float length = shape == "wheel" ? 0.3f : 1.0f;
    int axis = shape == "wheel" ? 0 : 1;
    std::int32_t segments = 16;
    glm::ivec2 cells{16, 16};
    float depth = 1.0f;
    std::vector<Hill> hills;
    for (const auto& item : part.items()) {
        const std::string& key = item.key();
        const json& value = item.value();
        const std::string kp = FileReader::child_pointer(p, key);
        // Refuses a key that the chosen shape would otherwise ignore without a word, so that a
        // misplaced setting is reported at its own place in the file.
        auto only_for = [&](bool allowed, const char* which) {
            if (!allowed) reader.fail(kp, std::string("\"") + key + "\" is for " + which + " only");
        };
        if (key == "shape") continue;
        if (key == "size") {
            only_for(!round, "box, ramp, quad and terrain");
            if (flat)
                reader.read(&quad_size, type_of<Vec2>(), value, kp);
            else
                reader.read(&size, type_of<Vec3>(), value, kp);
            // Only one of the two sizes has been read; the other still holds its default of 1 and
            // passes. A size of 0 is allowed.
            if (size.x < 0.0f || size.y < 0.0f || size.z < 0.0f || quad_size.x < 0.0f || quad_size.y < 0.0f)
                reader.fail(kp, "expected sizes of 0 or more");
        } else if (key == "bevel") {
            only_for(shape == "box", "box");
            reader.read(&bevel, type_of<Vec3>(), value, kp);
            if (bevel.x < 0.0f || bevel.y < 0.0f || bevel.z < 0.0f)
                reader.fail(kp, "expected bevels of 0 or more");
        } else if (key == "radius") {
            only_for(round, "cylinder and wheel");
            reader.read(&radius, type_of<float>(), value, kp);
            if (!(radius > 0.0f)) reader.fail(kp, "expected a radius above 0");
        } else if (key == "length" || key == "width") {
            // Two names for one value. If a part gives both, "width" wins, because nlohmann::json
            // goes through an object's keys in sorted order.
            only_for(round, "cylinder and wheel");
            reader.read(&length, type_of<float>(), value, kp);
            if (!(length > 0.0f)) reader.fail(kp, "expected a length above 0");
        } else if (key == "axis") {
            only_for(round, "cylinder and wheel");
            if (value == "x")
                axis = 0;
            else if (value == "y")
                axis = 1;
            else if (value == "z")
                axis = 2;
            else
                reader.fail(kp, "expected \"x\", \"y\" or \"z\", got " + FileReader::describe(value));
        } else if (key == "segments") {
            only_for(round, "cylinder and wheel");
            reader.read(&segments, type_of<std::int32_t>(), value, kp);
            if (segments < 3 || segments > 256) reader.fail(kp, "expected 3 to 256 segments");
        } else if (key == "cells") {
            only_for(terrain, "terrain");
            // Read as a list of any length first, so that a wrong count gets this message. The
            // upper limit bounds the top at 257 × 257 vertices.
            std::vector<std::int32_t> n;
            reader.read(&n, type_of<std::vector<std::int32_t>>(), value, kp);
            if (n.size() != 2 || n[0] < 1 || n[1] < 1 || n[0] > 256 || n[1] > 256)
                reader.fail(kp, "expected two cell counts from 1 to 256: [x, z]");
            cells = {n[0], n[1]};
        } else if (key == "depth") {
            only_for(terrain, "terrain");
            reader.read(&depth, type_of<float>(), value, kp);
            if (!(depth > 0.0f)) reader.fail(kp, "expected a depth above 0");
        } else if (key == "hills") {
            only_for(terrain, "terrain");
            hills = read_hills(value, kp, reader);
        } else if (key == "center") {
            reader.read(&at.center, type_of<Vec3>(), value, kp);
        } else if (key == "rotation") {
            Vec3 degrees{0.0f};
            reader.read(&degrees, type_of<Vec3>(), value, kp);
            at.rotation = math::euler(degrees);
        } else if (key == "submesh") {
            std::int32_t index = 0;
            reader.read(&index, type_of<std::int32_t>(), value, kp);
            // Builder makes every list up to this index, so the limit also bounds how many empty
            // ones a part can add.
            if (index < 0 || index > 15) reader.fail(kp, "expected a sub-mesh index from 0 to 15");
            at.submesh = static_cast<std::size_t>(index);
        } else {
            reader.fail(kp, std::string("unknown key (a shape has ") + k_shape_keys + ")");
        }
    }
    // Shapes are built after the loop, once the part's keys have all been read, so their order in
    // the file does not matter. The last branch is left with "cylinder" and "wheel", since other
    // names were refused above.
    if (shape == "box")
        add_bevelled_box(mesh, size, bevel, at);
    else if (shape == "ramp")
        add_ramp(mesh, size, at);
    else if (shape == "quad")
        add_quad(mesh, quad_size, at);
    else if (terrain)
        add_terrain(mesh, quad_size, cells, depth, hills, at);
    else
        add_cylinder(mesh, radius, length, axis, segments, at);
}

/// Listed vertices: "positions", "normals", "uvs", "submeshes".
void read_vertices(Mesh& mesh, const json& file, FileReader& reader) {
    // Listed data is taken as it stands: unlike Builder, nothing here turns a triangle to suit its
    // normal, so the file's own winding counts.
    for (const char* key : {"positions", "normals", "uvs", "submeshes"}) {
        auto it = file.find(key);
        if (it == file.end()) continue;
        const std::string p = std::string("/") + key;
        if (std::string_view(key) == "positions") {
            reader.read(&mesh.positions, type_of<std::vector<Vec3>>(), *it, p);
        } else if (std::string_view(key) == "normals") {
            reader.read(&mesh.normals, type_of<std::vector<Vec3>>(), *it, p);
        } else if (std::string_view(key) == "uvs") {
            reader.read(&mesh.uvs, type_of<std::vector<Vec2>>(), *it, p);
        } else {
            // Read as signed numbers so that a negative index can be reported; as unsigned it
            // would turn into a very large one.
            std::vector<std::vector<std::int32_t>> lists;
            reader.read(&lists, type_of<std::vector<std::vector<std::int32_t>>>(), *it, p);
            for (std::size_t s = 0; s < lists.size(); ++s) {
                std::vector<std::uint32_t> indices;
                for (std::size_t i = 0; i < lists[s].size(); ++i) {
                    if (lists[s][i] < 0)
                        reader.fail(p + "/" + std::to_string(s) + "/" + std::to_string(i),
                                    "expected a vertex index");
                    indices.push_back(static_cast<std::uint32_t>(lists[s][i]));
                }
                if (indices.size() % 3 != 0)
                    reader.fail(p + "/" + std::to_string(s),
                                "expected whole triangles (a multiple of 3 indices)");
                mesh.submeshes.push_back(std::move(indices));
            }
        }
    }
    // Checked after the loop, when the lists that are present have been read. Normals and texture
    // coordinates may be left out, but a list that is given must match the positions one to one.
    const std::size_t n = mesh.positions.size();
    if (!mesh.normals.empty() && mesh.normals.size() != n)
        reader.fail("/normals", "expected one normal per position");
    if (!mesh.uvs.empty() && mesh.uvs.size() != n)
        reader.fail("/uvs", "expected one texture coordinate per position");
    for (std::size_t s = 0; s < mesh.submeshes.size(); ++s)
        for (std::size_t i = 0; i < mesh.submeshes[s].size(); ++i)
            if (mesh.submeshes[s][i] >= n)
                reader.fail("/submeshes/" + std::to_string(s) + "/" + std::to_string(i),
                            "index past the last position");
}

// Goes over the keys first, to find out which way the mesh is described and to refuse unknown
// ones, and only then builds it. A file that uses none of the three ways goes to read_vertices(),
// finds nothing there and gives an empty mesh.
std::unique_ptr<Asset> load_mesh(const json& file, FileReader& reader) {
    auto mesh = std::make_unique<Mesh>();
    bool listed = false;
    bool primitive = false;
    bool parts = false;
    for (const auto& [key, value] : file.items()) {
        if (key == "kind" || key == "size") continue;
        if (key == "primitive") {
            if (!value.is_string() || (value != "cube" && value != "quad"))
                reader.fail("/primitive", "expected \"cube\" or \"quad\"");
            primitive = true;
        } else if (key == "parts") {
            if (!value.is_array() || value.empty())
                reader.fail("/parts", "expected a list of shapes: [{\"shape\": \"box\", ...}, ...]");
            parts = true;
        } else if (key == "positions" || key == "normals" || key == "uvs" || key == "submeshes") {
            listed = true;
        } else {
            reader.fail(
                "/" + key,
                "unknown key (a mesh has parts; or primitive and size; or positions, normals, uvs and "
                "submeshes)");
        }
    }
    // The braces turn each bool into 0 or 1, so the sum counts the ways in use.
    if (int{listed} + int{primitive} + int{parts} > 1)
        reader.fail("", "expected one way of describing the mesh: parts, primitive, or listed vertices");
    if (file.contains("size") && !primitive) reader.fail("/size", "\"size\" goes with \"primitive\"");

    if (parts) {
        const json& list = file["parts"];
        // Parts append to the same mesh in the order listed, and parts that name the same sub-mesh
        // share its list.
        for (std::size_t i = 0; i < list.size(); ++i)
            read_part(*mesh, list[i], FileReader::child_pointer("/parts", i), reader);
        // Sub-meshes a part skipped stay empty lists, so material slots keep their numbers.
    } else if (primitive) {
        // Three numbers for either primitive; a quad drops the third when the size is cut down to
        // a Vec2 below.
        Vec3 size{1.0f};
        if (auto it = file.find("size"); it != file.end()) reader.read(&size, type_of<Vec3>(), *it, "/size");
        if (file["primitive"] == "cube")
            add_box(*mesh, size);
        else
            add_quad(*mesh, Vec2(size), {});
    } else {
        read_vertices(*mesh, file, reader);
    }
    // Comes last, since the bounds depend on the positions that the branches above filled in.
    mesh->recalculate_bounds();
    return mesh;
}

}  // namespace

void register_mesh_content() {
    // load_mesh() is private to this source, so this registration is how the rest of the program
    // reaches it.
    Content::register_asset_kind("mesh", load_mesh);
}

}  // namespace rw::runtime::mesh_shapes
