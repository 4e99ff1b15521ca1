// Rendering data shared by every backend: textures, materials, meshes, renderers, lights, global
// shader values and quality levels, and the content formats of materials and meshes.

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/render.h"
#include "runtime/content/content.h"
#include "runtime/core/world.h"
#include "runtime/render/car_body_mesh.h"
#include "runtime/render/mesh_shapes.h"
#include "runtime/render/texture_pixels.h"

namespace rw {

using runtime::World;

// These four names are the keys of a texture file: load_texture reads them through this
// reflection, then checks the sizes against 1 to 4096 and the generator against the known names.
// No pixels are stored; texture_pixels computes them from these values.
void Texture::reflect(Reflect<Texture>& r) {
    r.field("width", &Texture::width)
        .field("height", &Texture::height)
        .field("generator", &Texture::generator)
        .field("seed", &Texture::seed);
}

// Gives each distinct name one number for the life of the process, so that later lookups can go by
// id. An unseen name is added whoever asks, even when the caller only wants to read a value.
ShaderProperty shader_id(std::string_view name) {
    // One table for the process; names are never released, so the views the ids carry stay valid.
    struct Table {
        // Guards both containers, which must change together; the lock is held for the whole
        // lookup and insert, so two threads asking for a new name get the same id.
        std::mutex mutex;
        // A deque, since appending to it never moves the strings already there. In a vector,
        // growth would move short names stored inside the string objects and leave the views in
        // `ids` and in handed-out properties dangling. An id is the name's index here.
        std::deque<std::string> names{std::string()};
        // The empty name takes id 0 in advance, matching the empty string at index 0, so the first
        // real name gets id 1.
        std::unordered_map<std::string_view, std::uint32_t> ids{{std::string_view(), 0}};
    };
    static Table table;
    const std::scoped_lock lock(table.mutex);
    // Returns the stored key and not `name`, whose characters belong to the caller and may be gone
    // soon after.
    if (const auto it = table.ids.find(name); it != table.ids.end()) return {it->second, it->first};
    // Read before the append, so the count is the index the new name is about to take.
    const auto id = static_cast<std::uint32_t>(table.names.size());
    const std::string_view stored = table.names.emplace_back(name);
    // The key must view the stored copy; a key viewing `name` would dangle once the caller's text
    // goes.
    table.ids.emplace(stored, id);
    return {id, stored};
}

namespace {
// Looks up by view, without building a string. The pointer leads into the map itself, so it holds
// only while that entry stays there.
template <class Map>
auto find_or_null(const Map& map, std::string_view name) -> decltype(&map.begin()->second) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

/// The entry of `name`, made with a default value when missing; only a new entry allocates.
template <class Map>
auto& entry(Map& map, std::string_view name) {
    auto it = map.find(name);
    if (it == map.end()) it = map.emplace(std::string(name), typename Map::mapped_type{}).first;
    return it->second;
}
}  // namespace

// True when the name is set as any of the four kinds, so it does not promise that a particular
// getter finds a value: a name set only as a colour still reads 0 from get_float.
bool Material::has_property(std::string_view name) const {
    return floats.contains(name) || colors.contains(name) || vectors.contains(name) ||
           textures.contains(name);
}

// A missing name reads as 0, the same as a stored 0.
float Material::get_float(std::string_view name) const {
    const float* v = find_or_null(floats, name);
    return v != nullptr ? *v : 0.0f;
}
void Material::set_float(std::string_view name, float value) {
    entry(floats, name) = value;
}

// A missing colour is black with zero alpha, not opaque black.
Color Material::get_color(std::string_view name) const {
    const Color* v = find_or_null(colors, name);
    return v != nullptr ? *v : Color{0.0f, 0.0f, 0.0f, 0.0f};
}
void Material::set_color(std::string_view name, Color value) {
    entry(colors, name) = value;
}

Vec4 Material::get_vector(std::string_view name) const {
    const Vec4* v = find_or_null(vectors, name);
    return v != nullptr ? *v : Vec4{0.0f};
}
void Material::set_vector(std::string_view name, Vec4 value) {
    entry(vectors, name) = value;
}

// Null has two causes: no slot of that name, or a slot that has only been given a scale or offset,
// or a null texture.
Texture* Material::get_texture(std::string_view name) const {
    const TextureSlot* slot = find_or_null(textures, name);
    return slot != nullptr ? slot->texture.get() : nullptr;
}
// Changes only the texture; the slot's scale and offset stay, so the three setters can be called
// in any order.
void Material::set_texture(std::string_view name, Texture* texture) {
    entry(textures, name).texture = texture;
}

// A missing slot answers 1, 1, the scale that leaves texture coordinates unchanged; zero would
// collapse them to one point.
Vec2 Material::get_texture_scale(std::string_view name) const {
    const TextureSlot* slot = find_or_null(textures, name);
    return slot != nullptr ? slot->scale : Vec2{1.0f, 1.0f};
}
void Material::set_texture_scale(std::string_view name, Vec2 scale) {
    entry(textures, name).scale = scale;
}

Vec2 Material::get_texture_offset(std::string_view name) const {
    const TextureSlot* slot = find_or_null(textures, name);
    return slot != nullptr ? slot->offset : Vec2{0.0f, 0.0f};
}
void Material::set_texture_offset(std::string_view name, Vec2 offset) {
    entry(textures, name).offset = offset;
}

namespace {
/// A run-time copy of `material`, kept by the content library for `owner` (null: for the scene).
Material* copy_of(const Material& material, const SceneObject* owner) {
    // Copied field by field, so a field added to Material must be added here too or copies will
    // lack it. The maps are the copy's own, while its texture slots still refer to the same
    // textures.
    auto copy = std::make_unique<Material>();
    copy->shader = material.shader;
    copy->floats = material.floats;
    copy->colors = material.colors;
    copy->vectors = material.vectors;
    copy->textures = material.textures;
    copy->set_name(material.name() + " (Instance)");
    // The library takes ownership; callers hold a plain pointer they must not delete.
    return static_cast<Material*>(&World::get().content().adopt(std::move(copy), owner));
}
}  // namespace

Material* Material::instantiate() const {
    return copy_of(*this, nullptr);
}

// Replaces one submesh's whole index list and leaves the others. Setting submesh 2 on an empty
// mesh makes three, with 0 and 1 empty. Bounds are not touched.
void Mesh::set_triangles(std::vector<std::uint32_t> indices, std::size_t submesh) {
    if (submeshes.size() <= submesh) submeshes.resize(submesh + 1);
    submeshes[submesh] = std::move(indices);
}

void Mesh::recalculate_bounds() {
    // Without this exit an empty mesh would keep the starting extremes and end up with a negative
    // infinite size.
    if (positions.empty()) {
        bounds = Bounds{};
        return;
    }
    // Starts inside out so that the first point sets both corners. It has to be lowest(), as min()
    // is the smallest positive float and would hold `hi` above zero for a mesh lying wholly in the
    // negatives.
    Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const Vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    bounds.center = (lo + hi) * 0.5f;
    // The full extent, not half: x from -1 to 3 gives centre 1 and size 4.
    bounds.size = hi - lo;
}

Mesh& Mesh::create(std::string name) {
    auto mesh = std::make_unique<Mesh>();
    mesh->set_name(std::move(name));
    return static_cast<Mesh&>(World::get().content().adopt(std::move(mesh)));
}

// Registers no fields, so reflection reads none of the geometry.
void Mesh::reflect(Reflect<Mesh>&) {}

void MeshFilter::reflect(Reflect<MeshFilter>& r) {
    r.field("mesh", &MeshFilter::mesh);
}

// Replaces the first material only. Clearing the flag makes the next material() call copy the new
// one; otherwise that call would hand out the shared material and edits would reach its other
// users.
void MeshRenderer::set_shared_material(Material* material) {
    if (materials.empty()) materials.emplace_back();
    materials.front() = material;
    m_instanced = false;
}

// The first call swaps the first material for a private copy, and later calls return that same
// copy. Use it to edit this object alone. With no material it returns null and leaves the flag
// clear, so one set later is still copied.
Material* MeshRenderer::material() {
    if (materials.empty() || materials.front().get() == nullptr) return nullptr;
    if (!m_instanced) {
        // The copy belongs to this renderer's object and goes once that object is gone.
        materials.front() = copy_of(*materials.front(), &object());
        m_instanced = true;
    }
    return materials.front().get();
}

void MeshRenderer::reflect(Reflect<MeshRenderer>& r) {
    r.field("materials", &MeshRenderer::materials);
}

void SpriteRenderer::reflect(Reflect<SpriteRenderer>& r) {
    r.field("sprite", &SpriteRenderer::sprite).field("color", &SpriteRenderer::color);
}

void Light::reflect(Reflect<Light>& r) {
    r.field("type", &Light::type).field("color", &Light::color).field("intensity", &Light::intensity);
}

namespace shader_globals {

// The type tag is written with the value, so setting a name again as another kind changes its
// kind; the getters of the old kind then find nothing.
void set_float(ShaderProperty property, float value) {
    auto& v = World::get().shader_values.write(property);
    v.type = World::ShaderValue::Type::Float;
    v.number = value;
}
void set_vector(ShaderProperty property, Vec4 value) {
    auto& v = World::get().shader_values.write(property);
    v.type = World::ShaderValue::Type::Vector;
    v.vector = value;
}
void set_matrix(ShaderProperty property, const Mat4& value) {
    auto& v = World::get().shader_values.write(property);
    v.type = World::ShaderValue::Type::Matrix;
    v.matrix = value;
}

namespace {
// A value of another type counts as missing; nothing is converted.
const World::ShaderValue* find(ShaderProperty property, World::ShaderValue::Type type) {
    const auto* v = World::get().shader_values.find(property);
    return v != nullptr && v->type == type ? v : nullptr;
}
}  // namespace

std::optional<float> get_float(ShaderProperty property) {
    const auto* v = find(property, World::ShaderValue::Type::Float);
    return v ? std::optional<float>(v->number) : std::nullopt;
}
std::optional<Vec4> get_vector(ShaderProperty property) {
    const auto* v = find(property, World::ShaderValue::Type::Vector);
    return v ? std::optional<Vec4>(v->vector) : std::nullopt;
}
std::optional<Mat4> get_matrix(ShaderProperty property) {
    const auto* v = find(property, World::ShaderValue::Type::Matrix);
    return v ? std::optional<Mat4>(v->matrix) : std::nullopt;
}

// The overloads by name take the table's lock and search it on each call; code that runs every
// frame does better to keep the ShaderProperty from shader_id.
void set_float(std::string_view name, float value) {
    set_float(shader_id(name), value);
}
void set_vector(std::string_view name, Vec4 value) {
    set_vector(shader_id(name), value);
}
void set_matrix(std::string_view name, const Mat4& value) {
    set_matrix(shader_id(name), value);
}
std::optional<float> get_float(std::string_view name) {
    return get_float(shader_id(name));
}
std::optional<Vec4> get_vector(std::string_view name) {
    return get_vector(shader_id(name));
}
std::optional<Mat4> get_matrix(std::string_view name) {
    return get_matrix(shader_id(name));
}

}  // namespace shader_globals

namespace quality {
int level() {
    return World::get().quality_level;
}
// Out-of-range levels go to the nearest end: with six levels, 9 becomes 5 and -1 becomes 0. The
// list must hold at least one level, since std::clamp needs its upper bound not below its lower.
// The second argument is ignored.
void set_level(int level, bool) {
    World& world = World::get();
    world.quality_level = std::clamp(level, 0, static_cast<int>(world.quality_levels.size()) - 1);
}
int count() {
    return static_cast<int>(World::get().quality_levels.size());
}
std::string_view name(int level) {
    const auto& levels = World::get().quality_levels;
    // The sign is tested before the cast, which would turn a negative level into a huge index.
    return level >= 0 && level < static_cast<int>(levels.size())
               ? std::string_view(levels[static_cast<std::size_t>(level)])
               : std::string_view();
}
}  // namespace quality

}  // namespace rw

namespace rw::runtime {

using json = nlohmann::json;

namespace {

// Goes through the keys the file has, so an absent section leaves the material's default. Each
// problem is reported with the pointer to its place, such as "/floats/gloss".
std::unique_ptr<Asset> load_material(const json& file, FileReader& reader) {
    auto material = std::make_unique<Material>();
    for (const auto& [key, value] : file.items()) {
        const std::string p = "/" + key;
        // Accepted and skipped here, or it would be reported as an unknown key below.
        if (key == "kind") continue;
        if (key == "shader") {
            if (!value.is_string()) reader.fail(p, "expected the shader's name");
            material->shader = value.get<std::string>();
        } else if (key == "floats") {
            if (!value.is_object()) reader.fail(p, "expected {\"name\": number, ...}");
            for (const auto& [name, v] : value.items()) {
                float f = 0.0f;
                reader.read(&f, type_of<float>(), v, FileReader::child_pointer(p, name));
                material->floats[name] = f;
            }
        } else if (key == "colors") {
            if (!value.is_object()) reader.fail(p, "expected {\"name\": [r, g, b, a], ...}");
            for (const auto& [name, v] : value.items()) {
                Color c;
                reader.read(&c, type_of<Color>(), v, FileReader::child_pointer(p, name));
                material->colors[name] = c;
            }
        } else if (key == "vectors") {
            if (!value.is_object()) reader.fail(p, "expected {\"name\": [x, y, z, w], ...}");
            for (const auto& [name, v] : value.items()) {
                Vec4 vec{0.0f};
                reader.read(&vec, type_of<Vec4>(), v, FileReader::child_pointer(p, name));
                material->vectors[name] = vec;
            }
        } else if (key == "textures") {
            if (!value.is_object())
                reader.fail(p,
                            "expected {\"name\": {\"texture\": ..., \"scale\": ..., \"offset\": ...}, ...}");
            for (const auto& [name, v] : value.items()) {
                const std::string tp = FileReader::child_pointer(p, name);
                if (!v.is_object())
                    reader.fail(tp, "expected {\"texture\": ..., \"scale\": [x, y], \"offset\": [x, y]}");
                // A fresh slot for each name, so a scale or offset left out keeps the slot's
                // default and nothing carries over from the previous texture.
                TextureSlot slot;
                for (const auto& [k, sv] : v.items()) {
                    if (k == "texture")
                        reader.read(&slot.texture, type_of<Ref<Texture>>(), sv, tp + "/texture");
                    else if (k == "scale")
                        reader.read(&slot.scale, type_of<Vec2>(), sv, tp + "/scale");
                    else if (k == "offset")
                        reader.read(&slot.offset, type_of<Vec2>(), sv, tp + "/offset");
                    else
                        reader.fail(FileReader::child_pointer(tp, k),
                                    "unknown key (a texture slot has texture, scale, offset)");
                }
                material->textures[name] = slot;
            }
        } else {
            // A misspelt section is reported instead of being silently dropped.
            reader.fail(p, "unknown key (a material has shader, floats, colors, vectors, textures)");
        }
    }
    return material;
}

}  // namespace

// Must run before materials or textures are loaded, as it ties those asset kinds to their loaders.
void register_render_content() {
    // The camera and its enumeration live with the rendering data.
    TypeRegistry& reg = TypeRegistry::instance();
    // The strings are the spellings content uses for these values, so renaming one breaks files
    // that contain it.
    reg.enumeration<DepthTextureMode>("DepthTextureMode",
                                      {{"None", DepthTextureMode::None},
                                       {"Depth", DepthTextureMode::Depth},
                                       {"DepthNormals", DepthTextureMode::DepthNormals},
                                       {"MotionVectors", DepthTextureMode::MotionVectors}});
    reg.component<Camera>("Camera");
    Content::register_asset_kind("material", load_material);
    mesh_shapes::register_mesh_content();
    car_body::register_car_content();
    register_texture_content();
}

}  // namespace rw::runtime
