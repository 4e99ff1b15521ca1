#pragma once
// Rendering data: textures, materials, meshes, renderers, lights, global shader values and quality
// levels. The headless backend keeps this state for tests; a window backend draws it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace rw {

/// An image. Content describes its size (and, for the window backend, how to make its pixels).
class Texture final : public Asset {
public:
    int width = 1;
    int height = 1;

    static void reflect(Reflect<Texture>& r);
};

/// A texture slot of a material with its tiling (scale) and offset in texture coordinates.
struct TextureSlot {
    Ref<Texture> texture;
    Vec2 scale{1.0f, 1.0f};
    Vec2 offset{0.0f, 0.0f};
};

/// A shader and its property values. Properties are declared by the material's content; `has_property`
/// tells whether one of that name exists of any kind.
class Material final : public Asset {
public:
    std::string shader;

    bool has_property(std::string_view name) const;
    float get_float(std::string_view name) const;
    void set_float(std::string_view name, float value);
    Color get_color(std::string_view name) const;
    void set_color(std::string_view name, Color value);
    Vec4 get_vector(std::string_view name) const;
    void set_vector(std::string_view name, Vec4 value);
    Texture* get_texture(std::string_view name) const;
    void set_texture(std::string_view name, Texture* texture);
    /// Tiling and offset of a texture property (scale (1, 1) and offset (0, 0) when it has none).
    Vec2 get_texture_scale(std::string_view name) const;
    void set_texture_scale(std::string_view name, Vec2 scale);
    Vec2 get_texture_offset(std::string_view name) const;
    void set_texture_offset(std::string_view name, Vec2 offset);

    /// A run-time copy (e.g. a renderer's own instance of a shared material).
    Material* instantiate() const;

    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, Vec4, std::less<>> vectors;
    std::map<std::string, TextureSlot, std::less<>> textures;
};

/// Axis-aligned bounds: centre and full size.
struct Bounds {
    Vec3 center{0.0f};
    Vec3 size{0.0f};
    Vec3 min() const { return center - size * 0.5f; }
    Vec3 max() const { return center + size * 0.5f; }
};

/// Geometry: positions, normals, texture coordinates and one triangle index list per sub-mesh.
class Mesh final : public Asset {
public:
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::vector<std::uint32_t>> submeshes;
    Bounds bounds;

    std::size_t submesh_count() const { return submeshes.size(); }
    /// Replaces the triangle list of sub-mesh 0 (creating it).
    void set_triangles(std::vector<std::uint32_t> indices, std::size_t submesh = 0);
    /// Sets `bounds` to the box around the positions.
    void recalculate_bounds();
    /// A new mesh owned by the world (lives until the world ends or it is released).
    static Mesh& create(std::string name);

    static void reflect(Reflect<Mesh>& r);
};

/// Holds the mesh of a scene object for its renderer.
class MeshFilter final : public Component {
public:
    Ref<Mesh> mesh;

    static void reflect(Reflect<MeshFilter>& r);
};

/// Draws the object's mesh with one material per sub-mesh.
class MeshRenderer final : public Component {
public:
    std::vector<Ref<Material>> materials;

    /// The first shared material (null when none).
    Material* shared_material() const { return materials.empty() ? nullptr : materials.front().get(); }
    void set_shared_material(Material* material);
    /// The renderer's own copy of its first material, made on first use so that objects sharing the
    /// authored material change independently.
    Material* material();

    static void reflect(Reflect<MeshRenderer>& r);

private:
    bool m_instanced = false;
};

/// A light; the ocean reads the sun's direction from its transform (the light shines along forward).
class Light final : public Component {
public:
    enum class Type : std::int32_t { Directional, Point, Spot };
    Type type = Type::Directional;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;

    static void reflect(Reflect<Light>& r);
};

/// Global shader values, shared by every material until overwritten.
namespace shader_globals {
void set_float(std::string_view name, float value);
void set_vector(std::string_view name, Vec4 value);
void set_matrix(std::string_view name, const Mat4& value);
std::optional<float> get_float(std::string_view name);
std::optional<Vec4> get_vector(std::string_view name);
std::optional<Mat4> get_matrix(std::string_view name);
}  // namespace shader_globals

/// Graphics quality levels (positions in the quality table, 0 = lowest).
namespace quality {
int level();
/// Switches level; `apply_expensive_changes` applies changes such as anti-aliasing at once.
void set_level(int level, bool apply_expensive_changes = true);
int count();
std::string_view name(int level);
}  // namespace quality

}  // namespace rw
