// Generated meshes and the "mesh" content kind: shapes described by parameters, or vertices listed.

#include "runtime/render/mesh_shapes.h"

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
    Builder(Mesh& mesh, const Placement& at) : m_mesh(mesh), m_at(at) {
        if (m_mesh.submeshes.size() <= at.submesh) m_mesh.submeshes.resize(at.submesh + 1);
    }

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
        if (glm::dot(glm::cross(pb - pa, pc - pa), m_at.rotation * outward) < 0.0f)
            indices.insert(indices.end(), {a, b, c});
        else
            indices.insert(indices.end(), {a, c, b});
    }

    /// A flat four-cornered face (corners in order around it) with texture coordinates 0..1.
    void face(const Vec3 (&corner)[4], Vec3 normal) {
        static constexpr Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        std::uint32_t v[4];
        for (int i = 0; i < 4; ++i) v[i] = vertex(corner[i], normal, uv[i]);
        triangle(v[0], v[1], v[2], normal);
        triangle(v[0], v[2], v[3], normal);
    }

private:
    Mesh& m_mesh;
    const Placement& m_at;
};

}  // namespace

void add_box(Mesh& mesh, Vec3 size, const Placement& at) {
    Builder b(mesh, at);
    const Vec3 h = size * 0.5f;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face.
        const Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 v = glm::cross(n, u);
        b.face({(n - u - v) * h, (n + u - v) * h, (n + u + v) * h, (n - u + v) * h}, n);
    }
}

void add_cylinder(Mesh& mesh, float radius, float length, int axis, int segments, const Placement& at) {
    Builder b(mesh, at);
    // The shape's own frame: `a` along the axis, `p` and `q` across it.
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vec3 a = axes[axis];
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
            const std::uint32_t plo = lo - 2;
            const std::uint32_t phi = hi - 2;
            const float mid = (static_cast<float>(i) - 0.5f) / static_cast<float>(segments) * 2.0f * k_pi;
            const Vec3 out = p * std::cos(mid) + q * std::sin(mid);
            b.triangle(plo, lo, hi, out);
            b.triangle(plo, hi, phi, out);
        }
    }
    // The caps: a fan around a centre vertex each.
    for (const float side : {-1.0f, 1.0f}) {
        const Vec3 n = a * side;
        const std::uint32_t centre = b.vertex(a * (half * side), n, {0.5f, 0.5f});
        for (int i = 0; i < segments; ++i) {
            const float angle = static_cast<float>(i) / static_cast<float>(segments) * 2.0f * k_pi;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            b.vertex((p * c + q * s) * radius + a * (half * side), n, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
        }
        for (int i = 0; i < segments; ++i) {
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

void add_quad(Mesh& mesh, Vec2 size, const Placement& at) {
    Builder b(mesh, at);
    const Vec2 h = size * 0.5f;
    b.face({{-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}}, {0, 0, -1});
}

namespace {

using json = nlohmann::json;

const char* const k_shape_keys =
    "shape, size, radius, length, width, axis, segments, center, rotation, submesh";

/// One entry of "parts": {"shape": "box", "size": [...], "center": [...], "rotation": [...], ...}.
void read_part(Mesh& mesh, const json& part, const std::string& p, FileReader& reader) {
    if (!part.is_object()) reader.fail(p, "expected a shape: {\"shape\": \"box\", ...}");
    auto it = part.find("shape");
    if (it == part.end() || !it->is_string())
        reader.fail(p, "expected \"shape\": \"box\", \"cylinder\", \"wheel\", \"ramp\" or \"quad\"");
    const std::string shape = it->get<std::string>();
    const bool round = shape == "cylinder" || shape == "wheel";
    if (!round && shape != "box" && shape != "ramp" && shape != "quad")
        reader.fail(p + "/shape", "expected \"box\", \"cylinder\", \"wheel\", \"ramp\" or \"quad\", got " +
                                      FileReader::describe(*it));

    Placement at;
    Vec3 size{1.0f};
    Vec2 quad_size{1.0f};
    float radius = shape == "wheel" ? 0.4f : 0.5f;
    float length = shape == "wheel" ? 0.3f : 1.0f;
    int axis = shape == "wheel" ? 0 : 1;
    std::int32_t segments = 16;
    for (const auto& item : part.items()) {
        const std::string& key = item.key();
        const json& value = item.value();
        const std::string kp = FileReader::child_pointer(p, key);
        auto only_for = [&](bool allowed, const char* which) {
            if (!allowed) reader.fail(kp, std::string("\"") + key + "\" is for " + which + " only");
        };
        if (key == "shape") continue;
        if (key == "size") {
            only_for(!round, "box, ramp and quad");
            if (shape == "quad")
                reader.read(&quad_size, type_of<Vec2>(), value, kp);
            else
                reader.read(&size, type_of<Vec3>(), value, kp);
            if (size.x < 0.0f || size.y < 0.0f || size.z < 0.0f || quad_size.x < 0.0f || quad_size.y < 0.0f)
                reader.fail(kp, "expected sizes of 0 or more");
        } else if (key == "radius") {
            only_for(round, "cylinder and wheel");
            reader.read(&radius, type_of<float>(), value, kp);
            if (!(radius > 0.0f)) reader.fail(kp, "expected a radius above 0");
        } else if (key == "length" || key == "width") {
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
        } else if (key == "center") {
            reader.read(&at.center, type_of<Vec3>(), value, kp);
        } else if (key == "rotation") {
            Vec3 degrees{0.0f};
            reader.read(&degrees, type_of<Vec3>(), value, kp);
            at.rotation = math::euler(degrees);
        } else if (key == "submesh") {
            std::int32_t index = 0;
            reader.read(&index, type_of<std::int32_t>(), value, kp);
            if (index < 0 || index > 15) reader.fail(kp, "expected a sub-mesh index from 0 to 15");
            at.submesh = static_cast<std::size_t>(index);
        } else {
            reader.fail(kp, std::string("unknown key (a shape has ") + k_shape_keys + ")");
        }
    }
    if (shape == "box")
        add_box(mesh, size, at);
    else if (shape == "ramp")
        add_ramp(mesh, size, at);
    else if (shape == "quad")
        add_quad(mesh, quad_size, at);
    else
        add_cylinder(mesh, radius, length, axis, segments, at);
}

/// Listed vertices: "positions", "normals", "uvs", "submeshes".
void read_vertices(Mesh& mesh, const json& file, FileReader& reader) {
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
    if (int{listed} + int{primitive} + int{parts} > 1)
        reader.fail("", "expected one way of describing the mesh: parts, primitive, or listed vertices");
    if (file.contains("size") && !primitive) reader.fail("/size", "\"size\" goes with \"primitive\"");

    if (parts) {
        const json& list = file["parts"];
        for (std::size_t i = 0; i < list.size(); ++i)
            read_part(*mesh, list[i], FileReader::child_pointer("/parts", i), reader);
        // Sub-meshes a part skipped stay empty lists, so material slots keep their numbers.
    } else if (primitive) {
        Vec3 size{1.0f};
        if (auto it = file.find("size"); it != file.end()) reader.read(&size, type_of<Vec3>(), *it, "/size");
        if (file["primitive"] == "cube")
            add_box(*mesh, size);
        else
            add_quad(*mesh, Vec2(size), {});
    } else {
        read_vertices(*mesh, file, reader);
    }
    mesh->recalculate_bounds();
    return mesh;
}

}  // namespace

void register_mesh_content() {
    Content::register_asset_kind("mesh", load_mesh);
}

}  // namespace rw::runtime::mesh_shapes
