#pragma once
// Rendering data: textures, materials, meshes, renderers, lights, cameras with their hooks and
// full-screen passes, global shader values and quality levels. The headless backend keeps this state
// for tests; a window backend draws it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace rw {

/// The name of a shader value or material property, resolved once to a small id. Content and tools
/// use names; code that reads or writes the same values every frame resolves them once and keeps the
/// id: `static const ShaderProperty k_offsets = shader_id("tw_WaveOffsets");`. Ids are fixed for the
/// whole process, whichever world is current; the default id is the empty name.
class ShaderProperty {
public:
    constexpr ShaderProperty() = default;
    /// A small number, 0 for the empty name; ids are handed out densely in the order names first appear.
    constexpr std::uint32_t id() const { return m_id; }
    constexpr std::string_view name() const { return m_name; }
    friend constexpr bool operator==(ShaderProperty a, ShaderProperty b) { return a.m_id == b.m_id; }

private:
    friend ShaderProperty shader_id(std::string_view name);
    constexpr ShaderProperty(std::uint32_t id, std::string_view name) : m_id(id), m_name(name) {}
    std::uint32_t m_id = 0;
    std::string_view m_name;
};

/// The id of a name: the same name always gives the same id. Allocates the first time a name is seen.
ShaderProperty shader_id(std::string_view name);

/// An image. Content describes its size and how its pixels are made: by a named deterministic generator
/// (docs/content.md lists them) from a seed, or plain white when it names none.
class Texture final : public Asset {
public:
    int width = 1;
    int height = 1;
    std::string generator;
    std::int32_t seed = 0;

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

    /// The same by id; a write to a property the material already has never allocates.
    bool has_property(ShaderProperty property) const { return has_property(property.name()); }
    float get_float(ShaderProperty property) const { return get_float(property.name()); }
    void set_float(ShaderProperty property, float value) { set_float(property.name(), value); }
    Color get_color(ShaderProperty property) const { return get_color(property.name()); }
    void set_color(ShaderProperty property, Color value) { set_color(property.name(), value); }
    Vec4 get_vector(ShaderProperty property) const { return get_vector(property.name()); }
    void set_vector(ShaderProperty property, Vec4 value) { set_vector(property.name(), value); }
    Texture* get_texture(ShaderProperty property) const { return get_texture(property.name()); }
    void set_texture(ShaderProperty property, Texture* texture) { set_texture(property.name(), texture); }
    Vec2 get_texture_scale(ShaderProperty property) const { return get_texture_scale(property.name()); }
    void set_texture_scale(ShaderProperty property, Vec2 scale) { set_texture_scale(property.name(), scale); }
    Vec2 get_texture_offset(ShaderProperty property) const { return get_texture_offset(property.name()); }
    void set_texture_offset(ShaderProperty property, Vec2 offset) {
        set_texture_offset(property.name(), offset);
    }

    /// A run-time copy. It belongs to the loaded scene and is released when that scene unloads (made
    /// before any scene is loaded, when the world ends); references to it then read as empty.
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
    /// A new mesh made at run time. It belongs to the loaded scene and is released when that scene
    /// unloads (made before any scene is loaded, when the world ends); references to it then read empty.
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
    /// How much of the mesh is left out, 0 (drawn whole) to 1 (not drawn): the window drops a dithered
    /// share of its pixels, so what stands between the camera and the car shows the car through it. Set
    /// from frame to frame by the play scenes' camera; not saved with the scene.
    float fade = 0.0f;

    /// The first shared material (null when none).
    Material* shared_material() const { return materials.empty() ? nullptr : materials.front().get(); }
    void set_shared_material(Material* material);
    /// The renderer's own copy of its first material, made on first use so that objects sharing the
    /// authored material change independently. The copy goes at the first scene load after the
    /// renderer's object is gone.
    Material* material();

    static void reflect(Reflect<MeshRenderer>& r);

private:
    bool m_instanced = false;
};

/// A flat image in the world, facing along its object's forward axis and tinted by `color` (a crosshair,
/// a marker).
class SpriteRenderer final : public Component {
public:
    Ref<Texture> sprite;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};

    static void reflect(Reflect<SpriteRenderer>& r);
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

/// Which depth images a camera produces for shaders to read; a bit set.
enum class DepthTextureMode : std::int32_t { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };
constexpr DepthTextureMode operator|(DepthTextureMode a, DepthTextureMode b) {
    return static_cast<DepthTextureMode>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr DepthTextureMode operator&(DepthTextureMode a, DepthTextureMode b) {
    return static_cast<DepthTextureMode>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}

class Camera;

/// A callback run for every camera at one moment of its render step (see docs/frame.md).
using CameraHook = std::function<void(Camera&)>;
/// Identifies a registered camera hook; `None` is never handed out.
enum class CameraHookId : std::uint64_t { None = 0 };

/// A perspective camera covering the whole screen, in the OpenGL convention: view space looks down
/// its -z axis and clip z runs from -1 at the near plane to +1 at the far plane. The world is x right,
/// y up, z forward, so the camera looks along its transform's forward axis.
class Camera final : public Component {
public:
    /// Vertical field of view in degrees.
    float field_of_view = 60.0f;
    float near_clip_plane = 0.3f;
    float far_clip_plane = 1000.0f;
    /// Width over height; 0 or less follows the screen.
    float aspect = 0.0f;
    /// Render order: lower depths render first, equal depths in creation order.
    float depth = 0.0f;
    DepthTextureMode depth_texture_mode = DepthTextureMode::None;
    /// Marks the scene editor's view camera (the one a scene editor looks through).
    bool scene_view = false;

    /// The aspect in use: `aspect` when positive, else the screen's width over height.
    float aspect_ratio() const;
    /// The image size in pixels (the screen's).
    int pixel_width() const;
    int pixel_height() const;

    /// View space to clip space.
    Mat4 projection_matrix() const;
    /// World space to view space: scale(1, 1, -1) times the inverse of the camera's pose without scale.
    Mat4 world_to_camera_matrix() const;
    Mat4 camera_to_world_matrix() const;

    /// The world point at viewport (x, y), 0..1 from the bottom-left, and `z` units along the forward axis.
    Vec3 viewport_to_world_point(Vec3 viewport) const;
    /// Viewport x, y (0..1 from the bottom-left) and z = depth along the forward axis (negative behind).
    Vec3 world_to_viewport_point(Vec3 world) const;
    /// Pixels from the bottom-left, and z = depth along the forward axis (negative behind).
    Vec3 world_to_screen_point(Vec3 world) const;
    Vec3 screen_to_world_point(Vec3 screen) const;

    /// The first enabled camera, in creation order, on an active object tagged "MainCamera"; or null.
    static Camera* main();
    /// The camera whose render step is running (hooks and full-screen passes); null outside one.
    static Camera* current();

    /// Registers a hook run for every camera before it culls and renders, or after it has rendered.
    /// Hooks run in the order they were added; an error escaping one is logged against `owner`, and a
    /// hook whose owner is gone no longer runs. Remove it with `remove_hook` (usually on disable).
    static CameraHookId add_pre_cull_hook(Component& owner, CameraHook hook);
    static CameraHookId add_post_render_hook(Component& owner, CameraHook hook);
    /// Removes a hook of either kind; an unknown id does nothing.
    static void remove_hook(CameraHookId id);

    void on_enable() override;
    void on_disable() override;

    static void reflect(Reflect<Camera>& r);
};

/// An image a camera renders into and full-screen passes read and write. Headless it holds no pixels:
/// `contents` says what was drawn into it last.
struct RenderImage {
    std::string name;
    int width = 0;
    int height = 0;
    std::string contents;
};

/// A full-screen pass: a component on a camera's object that implements this runs, after the camera
/// has rendered and its post-render hooks have run, once per render of that camera. Passes on one
/// object run in component order; each reads the previous one's output, and the last writes the
/// camera's target.
class ImageEffect {
public:
    virtual ~ImageEffect() = default;
    virtual void on_render_image(const RenderImage& source, RenderImage& destination) = 0;
};

/// Drawing between images.
namespace graphics {
/// Copies `source` into `destination` unchanged.
void blit(const RenderImage& source, RenderImage& destination);
/// Draws `source` into `destination` through `material`, whose shader reads the source image.
void blit(const RenderImage& source, RenderImage& destination, const Material& material);
}  // namespace graphics

/// Global shader values, shared by every material until overwritten. A value read as the wrong kind, or
/// never written, reads as nothing. Writes by id never allocate once the world has held that id.
namespace shader_globals {
void set_float(ShaderProperty property, float value);
void set_vector(ShaderProperty property, Vec4 value);
void set_matrix(ShaderProperty property, const Mat4& value);
std::optional<float> get_float(ShaderProperty property);
std::optional<Vec4> get_vector(ShaderProperty property);
std::optional<Mat4> get_matrix(ShaderProperty property);
/// The same by name.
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
