#include "runtime/content/content.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "runtime/core/access.h"
#include "runtime/core/values.h"
#include "runtime/core/world.h"

namespace rw::runtime {

using detail::EngineAccess;
using json = nlohmann::json;
using State = EngineAccess::ObjectState;

namespace {

std::string make_what(const std::string& file, const std::string& pointer, const std::string& message) {
    std::string what = "content/" + file;
    if (!pointer.empty()) what += ": " + pointer;
    return what + ": " + message;
}

struct Kinds {
    std::unordered_map<std::string, Content::AssetLoader> loaders;
    std::unordered_map<std::string, const ClassInfo*> reflected;
};
Kinds& kinds() {
    static Kinds k;
    return k;
}

std::string type_name(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return v.dump();
        case json::value_t::string: {
            std::string s = v.get<std::string>();
            if (s.size() > 40) s = s.substr(0, 37) + "...";
            return "\"" + s + "\"";
        }
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        default:
            return "a value";
    }
}

// Line and column of a byte offset, for parse errors.
std::string position_of(const std::string& text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n')
            ++line, column = 1;
        else
            ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

ContentError::ContentError(std::string file, std::string pointer, std::string message)
    : std::runtime_error(make_what(file, pointer, message)),
      m_file(std::move(file)),
      m_pointer(std::move(pointer)),
      m_message(std::move(message)) {}

void Content::register_asset_kind(std::string kind, AssetLoader loader) {
    kinds().loaders[std::move(kind)] = std::move(loader);
}
void Content::register_reflected_kind(std::string kind, const ClassInfo& type) {
    kinds().reflected[std::move(kind)] = &type;
}

// ---------------------------------------------------------------------------------------------------
// Files.

namespace {

/// Checks a content path and returns the file it names; throws when it would leave the content folder.
std::filesystem::path checked_path(const std::filesystem::path& canonical_root, std::string_view relative,
                                   const std::string& referrer, const std::string& pointer) {
    auto reject = [&](const std::string& why) -> std::filesystem::path {
        throw ContentError(referrer, pointer, "content path '" + std::string(relative) + "' " + why);
    };
    if (relative.empty()) reject("is empty");
    if (relative.front() == '/' || relative.find('\\') != std::string_view::npos)
        reject("must be relative, with '/' separators");
    const std::filesystem::path path(relative);
    for (const auto& part : path)
        if (part == ".." || part == ".") reject("must not contain '.' or '..'");
    const std::filesystem::path full = canonical_root / path;
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(full, ec);
    if (ec) reject("cannot be resolved");
    const auto rel = canonical.lexically_relative(canonical_root);
    if (rel.empty() || *rel.begin() == "..") reject("leaves the content folder");
    return canonical;
}

json parse_file(const std::filesystem::path& root, const std::string& file, const std::string& referrer,
                const std::string& pointer) {
    const std::filesystem::path path = checked_path(root, file, referrer, pointer);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw ContentError(referrer, pointer, "content file '" + file + "' does not exist");
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (!in && !in.eof()) throw ContentError(file, "", "cannot be read");
    const std::string text = buffer.str();
    try {
        return json::parse(text);
    } catch (const json::parse_error& error) {
        std::string message = error.what();
        if (const auto at = message.find("]: "); at != std::string::npos) message = message.substr(at + 3);
        throw ContentError(
            file, "",
            "not valid JSON at " + position_of(text, error.byte > 0 ? error.byte - 1 : 0) + ": " + message);
    }
}

const json& member(const FileReader& reader, const json& object, const char* key,
                   const std::string& pointer) {
    auto it = object.find(key);
    if (it == object.end()) reader.fail(pointer, std::string("missing \"") + key + "\"");
    return *it;
}

}  // namespace

Content::Content(World& world, std::filesystem::path root) : m_world(world), m_root(std::move(root)) {
    if (m_root.empty()) return;
    std::error_code ec;
    m_canonical_root = std::filesystem::weakly_canonical(std::filesystem::absolute(m_root), ec);
    if (ec || !std::filesystem::is_directory(m_canonical_root))
        throw ContentError("", "", "the content folder " + m_root.string() + " does not exist");
    const json build = parse_file(m_canonical_root, "build.json", "build.json", "");
    FileReader reader(*this, world, "build.json");
    if (!build.is_object()) reader.fail("", "expected an object with \"scenes\"");
    const json& scenes = member(reader, build, "scenes", "");
    if (!scenes.is_array() || scenes.empty()) reader.fail("/scenes", "expected a non-empty array of scenes");
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string p = "/scenes/" + std::to_string(i);
        const json& s = scenes[i];
        if (!s.is_object()) reader.fail(p, "expected {\"name\": ..., \"file\": ...}, got " + type_name(s));
        const json& name = member(reader, s, "name", p);
        const json& file = member(reader, s, "file", p);
        if (!name.is_string() || name.get<std::string>().empty())
            reader.fail(p + "/name", "expected a scene name");
        if (!file.is_string()) reader.fail(p + "/file", "expected a content path");
        if (build_index_of(name.get<std::string>()) >= 0) reader.fail(p + "/name", "scene name listed twice");
        checked_path(m_canonical_root, file.get<std::string>(), "build.json", p + "/file");
        m_build.push_back({name.get<std::string>(), file.get<std::string>()});
    }
}

Content::~Content() {
    // Templates hold prototype objects whose components may reference other assets; drop them first.
    m_resources.clear();
    m_runtime_assets.clear();
    for (auto& [path, asset] : m_assets)
        if (dynamic_cast<Template*>(asset.get()) != nullptr) asset.reset();
    m_assets.clear();
}

int Content::build_index_of(std::string_view name) const {
    for (std::size_t i = 0; i < m_build.size(); ++i)
        if (m_build[i].name == name) return static_cast<int>(i);
    return -1;
}

Asset& Content::adopt(std::unique_ptr<Asset> asset) {
    Asset& ref = *asset;
    m_runtime_assets.push_back(std::move(asset));
    return ref;
}

std::vector<SceneObject*> Content::stage_scene(int build_index) {
    const BuildEntry& entry = m_build.at(static_cast<std::size_t>(build_index));
    const json file = parse_file(m_canonical_root, entry.file, "build.json",
                                 "/scenes/" + std::to_string(build_index) + "/file");
    FileReader reader(*this, m_world, entry.file);
    if (!file.is_object() || file.value("kind", "") != "scene")
        reader.fail("/kind", "expected \"kind\": \"scene\"");
    for (const auto& [key, value] : file.items())
        if (key != "kind" && key != "objects")
            reader.fail("/" + key, "unknown key (a scene has \"kind\" and \"objects\")");
    const json& objects = member(reader, file, "objects", "");
    if (!objects.is_array()) reader.fail("/objects", "expected an array of objects");
    std::vector<SceneObject*> roots;
    for (std::size_t i = 0; i < objects.size(); ++i)
        roots.push_back(
            &reader.build_object(objects[i], "/objects/" + std::to_string(i), nullptr, m_world.staging()));
    reader.finish();
    return roots;
}

Asset& Content::load_asset(std::string_view path_view, const std::string& referrer,
                           const std::string& pointer) {
    const std::string path(path_view);
    if (auto it = m_assets.find(path); it != m_assets.end()) return *it->second;
    if (std::find(m_loading.begin(), m_loading.end(), path) != m_loading.end())
        throw ContentError(path, "", "refers to itself (through " + m_loading.back() + ")");
    const json file = parse_file(m_canonical_root, path, referrer.empty() ? path : referrer, pointer);
    m_loading.push_back(path);
    struct Pop {
        std::vector<std::string>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{m_loading};

    FileReader reader(*this, m_world, path);
    if (!file.is_object()) reader.fail("", "expected an object with a \"kind\"");
    const auto kind_it = file.find("kind");
    if (kind_it == file.end() || !kind_it->is_string()) reader.fail("/kind", "expected the asset's \"kind\"");
    const std::string kind = kind_it->get<std::string>();
    std::unique_ptr<Asset> asset;
    if (kind == "template") {
        for (const auto& [key, value] : file.items())
            if (key != "kind" && key != "root")
                reader.fail("/" + key, "unknown key (a template has \"kind\" and \"root\")");
        auto t = std::make_unique<Template>();
        auto& objects = EngineAccess::objects(*t);
        SceneObject& root = reader.build_object(member(reader, file, "root", ""), "/root", nullptr, objects);
        reader.finish();
        for (auto& o : objects) EngineAccess::set_state(*o, State::Prototype);
        EngineAccess::root(*t) = &root;
        asset = std::move(t);
    } else if (kind == "data") {
        const auto type_it = file.find("$type");
        if (type_it == file.end() || !type_it->is_string())
            reader.fail("/$type", "expected the data asset's \"$type\"");
        const ClassInfo* type = TypeRegistry::instance().find(type_it->get<std::string>());
        if (type == nullptr || type->kind != ClassKind::Asset || type->create == nullptr)
            reader.fail("/$type", "unknown data asset type " + type_name(*type_it));
        asset.reset(static_cast<Asset*>(type->create()));
        reader.read_fields(type->self(asset.get()), *type, file, "");
    } else if (auto loader = kinds().loaders.find(kind); loader != kinds().loaders.end()) {
        asset = loader->second(file, reader);
    } else if (auto reflected = kinds().reflected.find(kind); reflected != kinds().reflected.end()) {
        const ClassInfo& type = *reflected->second;
        asset.reset(static_cast<Asset*>(type.create()));
        reader.read_fields(type.self(asset.get()), type, file, "");
    } else {
        std::string known = "template, data";
        for (const auto& [k, v] : kinds().loaders) known += ", " + k;
        for (const auto& [k, v] : kinds().reflected) known += ", " + k;
        reader.fail("/kind", "unknown asset kind \"" + kind + "\" (known: " + known + ")");
    }
    const std::string stem = std::filesystem::path(path).stem().string();
    EngineAccess::set_identity(*asset, stem, path);
    Asset& ref = *asset;
    m_assets.emplace(path, std::move(asset));
    return ref;
}

Object* Content::load_resource(std::string_view name) {
    const std::string key(name);
    if (auto it = m_resources.find(key);
        it != m_resources.end() && detail::resolve(it->second->handle()) != nullptr)
        return it->second;
    if (m_root.empty()) return nullptr;
    const std::string path = "resources/" + key + ".json";
    std::error_code ec;
    if (key.empty() || key.find('/') != std::string::npos || key.find("..") != std::string::npos ||
        !std::filesystem::is_regular_file(m_canonical_root / path, ec)) {
        m_world.log().write(LogLevel::Error, "Resource '" + key + "' not found (content/" + path + ")");
        return nullptr;
    }
    try {
        Asset& asset = load_asset(path);
        EngineAccess::set_identity(asset, key, path);
        m_resources[key] = &asset;
        return &asset;
    } catch (const ContentError& error) {
        m_world.log().write(LogLevel::Error, error.what());
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------
// Reading values.

FileReader::FileReader(Content& content, World& world, std::string file)
    : m_content(content), m_world(world), m_file(std::move(file)) {}

void FileReader::fail(const std::string& pointer, const std::string& message) const {
    throw ContentError(m_file, pointer, message);
}

std::string FileReader::child_pointer(const std::string& pointer, std::string_view key) {
    std::string escaped;
    for (char c : key) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return pointer + "/" + escaped;
}

std::string FileReader::child_pointer(const std::string& pointer, std::size_t index) {
    return pointer + "/" + std::to_string(index);
}

namespace {
float number(const FileReader& r, const json& v, const std::string& p, const char* what) {
    if (!v.is_number()) r.fail(p, std::string("expected ") + what + ", got " + type_name(v));
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        r.fail(p, std::string("expected ") + what + " within the range of a 32-bit float, got " + v.dump());
    return static_cast<float>(d);
}
void numbers(const FileReader& r, const json& v, const std::string& p, float* out, std::size_t min,
             std::size_t max, const std::string& what) {
    if (!v.is_array() || v.size() < min || v.size() > max)
        r.fail(p, "expected " + what + ", got " + type_name(v));
    for (std::size_t i = 0; i < v.size(); ++i)
        out[i] = number(r, v[i], FileReader::child_pointer(p, i), "a number");
}
}  // namespace

void FileReader::read(void* data, const TypeDesc& type, const json& value, const std::string& pointer) {
    const std::string expected = detail::describe(type);
    auto mismatch = [&]() { fail(pointer, "expected " + expected + ", got " + type_name(value)); };
    switch (type.kind) {
        case ValueKind::Bool:
            if (!value.is_boolean()) mismatch();
            *static_cast<bool*>(data) = value.get<bool>();
            return;
        case ValueKind::Int: {
            if (!value.is_number_integer()) mismatch();
            const auto wide = value.get<std::int64_t>();
            if (value.is_number_unsigned() &&
                value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
                mismatch();
            if (wide < std::numeric_limits<std::int32_t>::min() ||
                wide > std::numeric_limits<std::int32_t>::max())
                fail(pointer, "expected a 32-bit integer, got " + value.dump() + " (out of range)");
            *static_cast<std::int32_t*>(data) = static_cast<std::int32_t>(wide);
            return;
        }
        case ValueKind::Float:
            *static_cast<float*>(data) = number(*this, value, pointer, "a number");
            return;
        case ValueKind::String:
            if (!value.is_string()) mismatch();
            *static_cast<std::string*>(data) = value.get<std::string>();
            return;
        case ValueKind::Vector2:
            numbers(*this, value, pointer, static_cast<float*>(data), 2, 2, expected);
            return;
        case ValueKind::Vector3:
            numbers(*this, value, pointer, static_cast<float*>(data), 3, 3, expected);
            return;
        case ValueKind::Vector4:
            numbers(*this, value, pointer, static_cast<float*>(data), 4, 4, expected);
            return;
        case ValueKind::Colour: {
            float c[4] = {1, 1, 1, 1};
            numbers(*this, value, pointer, c, 3, 4, expected);
            *static_cast<Color*>(data) = Color{c[0], c[1], c[2], c[3]};
            return;
        }
        case ValueKind::Rotation: {
            float e[3] = {0, 0, 0};
            numbers(*this, value, pointer, e, 3, 3, expected);
            *static_cast<Quat*>(data) = math::euler(Vec3{e[0], e[1], e[2]});
            return;
        }
        case ValueKind::Enum: {
            if (!value.is_string()) mismatch();
            for (const auto& [name, v] : type.enumerators) {
                if (name == value.get<std::string>()) {
                    std::memcpy(data, &v, sizeof v);
                    return;
                }
            }
            mismatch();
            return;
        }
        case ValueKind::Ref: {
            if (value.is_null()) {
                type.set_handle(data, Handle{});
                return;
            }
            if (!value.is_string()) mismatch();
            Object& target = resolve(value.get<std::string>(), *type.target, pointer);
            if (!type.set_handle(data, target.handle()))
                fail(pointer, "expected " + expected + ", the reference names another kind of object");
            return;
        }
        case ValueKind::List: {
            if (!value.is_array()) mismatch();
            type.list_resize(data, value.size());
            for (std::size_t i = 0; i < value.size(); ++i)
                read(type.list_at(data, i), *type.element, value[i], child_pointer(pointer, i));
            return;
        }
        case ValueKind::Record:
            if (!value.is_object()) mismatch();
            read_fields(data, *type.record, value, pointer);
            return;
        case ValueKind::Listener:
            read_listener(*static_cast<Listener*>(data), value, pointer);
            return;
    }
}

void FileReader::read_fields(void* self, const ClassInfo& type, const json& object,
                             const std::string& pointer) {
    if (!object.is_object()) fail(pointer, "expected an object (" + type.name + ")");
    for (const auto& [key, value] : object.items()) {
        if (!key.empty() && key.front() == '$') continue;
        if (pointer.empty() && key == "kind") continue;
        const FieldInfo* field = type.find_field(key);
        if (field == nullptr) {
            if (const PropertyInfo* property = type.find_property(key);
                property != nullptr && property->set) {
                const std::string p = child_pointer(pointer, key);
                if (!property->set(self, read_leaf(*property->type, value, p)))
                    fail(p, "expected " + detail::describe(*property->type));
                continue;
            }
            std::string names;
            for (const ClassInfo* c = &type; c != nullptr; c = c->base)
                for (const FieldInfo& f : c->fields) names += (names.empty() ? "" : ", ") + f.name;
            fail(child_pointer(pointer, key),
                 "unknown field \"" + key + "\" of " + type.name +
                     (names.empty() ? " (it has no fields)" : " (fields: " + names + ")"));
        }
        read(field->address(self), *field->type, value, child_pointer(pointer, key));
    }
}

Value FileReader::read_leaf(const TypeDesc& type, const json& value, const std::string& pointer) {
    switch (type.kind) {
        case ValueKind::Bool: {
            bool v = false;
            read(&v, type, value, pointer);
            return Value(v);
        }
        case ValueKind::Int:
        case ValueKind::Enum: {
            std::int32_t v = 0;
            read(&v, type, value, pointer);
            return Value(v);
        }
        case ValueKind::Float: {
            float v = 0.0f;
            read(&v, type, value, pointer);
            return Value(v);
        }
        case ValueKind::String: {
            std::string v;
            read(&v, type, value, pointer);
            return Value(std::move(v));
        }
        case ValueKind::Vector2: {
            Vec2 v{0.0f};
            read(&v, type, value, pointer);
            return Value(v);
        }
        case ValueKind::Vector3: {
            Vec3 v{0.0f};
            read(&v, type, value, pointer);
            return Value(v);
        }
        case ValueKind::Vector4:
        case ValueKind::Colour: {
            Vec4 v{1.0f};
            read(&v, type_of<Vec4>(),
                 value.is_array() && value.size() == 3 ? json::array({value[0], value[1], value[2], 1.0})
                                                       : value,
                 pointer);
            return Value(v);
        }
        case ValueKind::Ref:
            if (value.is_null()) return Value(Handle{});
            if (!value.is_string()) fail(pointer, "expected " + detail::describe(type));
            return Value(resolve(value.get<std::string>(), *type.target, pointer).handle());
        default:
            fail(pointer, "this property cannot be set from content");
    }
}

void FileReader::read_listener(Listener& listener, const json& value, const std::string& pointer) {
    if (!value.is_object())
        fail(pointer, "expected a listener {\"target\": \"/Path:Type\", \"op\": \"Name\", \"arg\": ...}");
    for (const auto& [key, v] : value.items())
        if (key != "target" && key != "op" && key != "arg")
            fail(child_pointer(pointer, key), "unknown key (a listener has target, op, arg)");
    const json& target = member(*this, value, "target", pointer);
    const json& op = member(*this, value, "op", pointer);
    if (!target.is_string()) fail(pointer + "/target", "expected a reference to an object or component");
    if (!op.is_string()) fail(pointer + "/op", "expected an operation name");
    Object& object = resolve(target.get<std::string>(), class_info_of<Object>(), pointer + "/target");
    const ClassInfo* type = detail::class_of(object);
    const std::string name = op.get<std::string>();
    listener.target = object.handle();
    listener.operation = name;
    listener.argument.reset();
    const auto arg = value.find("arg");
    if (type == nullptr) fail(pointer + "/target", "the target has no operations");
    if (arg == value.end()) {
        if (type->find_operation(name, 0) == nullptr && type->find_operation(name, 1) == nullptr)
            fail(pointer + "/op", type->name + " has no operation \"" + name + "\" with no or one argument");
        return;
    }
    const OperationInfo* info = type->find_operation(name, 1);
    if (info == nullptr)
        fail(pointer + "/op", type->name + " has no operation \"" + name + "\" with one argument");
    const TypeDesc& param = *info->parameters[0];
    const std::string p = pointer + "/arg";
    switch (param.kind) {
        case ValueKind::Ref:
            if (arg->is_null())
                listener.argument = Value(Handle{});
            else if (!arg->is_string())
                fail(p, "expected " + detail::describe(param));
            else
                listener.argument = Value(resolve(arg->get<std::string>(), *param.target, p).handle());
            return;
        case ValueKind::Bool:
            if (!arg->is_boolean()) fail(p, "expected a boolean");
            listener.argument = Value(arg->get<bool>());
            return;
        case ValueKind::Int: {
            std::int32_t v = 0;
            read(&v, param, *arg, p);
            listener.argument = Value(v);
            return;
        }
        case ValueKind::Float:
            listener.argument = Value(number(*this, *arg, p, "a number"));
            return;
        case ValueKind::String:
            if (!arg->is_string()) fail(p, "expected a string");
            listener.argument = Value(arg->get<std::string>());
            return;
        case ValueKind::Enum: {
            std::int32_t v = 0;
            read(&v, param, *arg, p);
            listener.argument = Value(v);
            return;
        }
        default:
            fail(p, "operations taking " + detail::describe(param) + " cannot be bound to a listener");
    }
}

Object& FileReader::resolve(const std::string& reference, const ClassInfo& target,
                            const std::string& pointer) {
    const bool generic = &target == &class_info_of<Object>();
    if (reference.starts_with("asset:")) {
        Asset& asset = m_content.load_asset(std::string_view(reference).substr(6), m_file, pointer);
        if (!generic && (target.is_instance == nullptr || !target.is_instance(&asset)))
            fail(pointer,
                 "expected a reference to " + target.name + ", " + reference + " is another kind of asset");
        return asset;
    }
    if (!reference.starts_with("/"))
        fail(pointer,
             "expected a reference: \"/Path/To/Object\", \"/Path/To/Object:Type\" or "
             "\"asset:path/file.json\", got \"" +
                 reference + "\"");
    std::string path = reference;
    std::string type_part;
    int index = 0;
    if (const auto colon = path.find(':'); colon != std::string::npos) {
        type_part = path.substr(colon + 1);
        path = path.substr(0, colon);
        if (const auto hash = type_part.find('#'); hash != std::string::npos) {
            try {
                index = std::stoi(type_part.substr(hash + 1));
            } catch (...) {
                index = -1;
            }
            if (index < 0) fail(pointer, "bad component index in \"" + reference + "\"");
            type_part = type_part.substr(0, hash);
        }
    }
    SceneObject* object = nullptr;
    int matches = 0;
    for (const auto& [p, o] : m_paths)
        if (p == path) {
            if (object == nullptr) object = o;
            ++matches;
        }
    if (object == nullptr) fail(pointer, "no object at \"" + path + "\" in this file");
    if (matches > 1)
        fail(pointer, "\"" + path + "\" names " + std::to_string(matches) +
                          " objects in this file (names must be unique among siblings)");

    const ClassInfo* wanted = nullptr;
    if (!type_part.empty()) {
        wanted = TypeRegistry::instance().find(type_part);
        if (wanted == nullptr || wanted->kind != ClassKind::Component)
            fail(pointer, "unknown component type \"" + type_part + "\"");
    }
    if (wanted == nullptr) {
        if (generic || &target == &class_info_of<SceneObject>()) return *object;
        if (&target == &class_info_of<Transform>()) return object->transform();
        wanted = &target;
    } else if (!generic && !wanted->derives_from(target)) {
        fail(pointer, "expected a reference to " + target.name + ", got a " + wanted->name);
    }
    int seen = 0;
    for (const auto& c : object->components()) {
        if (!c->class_info().derives_from(*wanted)) continue;
        if (seen++ == index) return *c;
    }
    fail(pointer, "\"" + path + "\" has no " + wanted->name +
                      (index > 0 ? " #" + std::to_string(index) : std::string()));
}

void FileReader::register_paths(SceneObject& object, const std::string& parent_path) {
    const std::string path = parent_path + "/" + object.name();
    m_paths.emplace_back(path, &object);
    for (SceneObject* child : object.children()) register_paths(*child, path);
}

SceneObject& FileReader::build_object(const json& node, const std::string& pointer, SceneObject* parent,
                                      std::vector<std::unique_ptr<SceneObject>>& owner) {
    if (!node.is_object()) fail(pointer, "expected an object, got " + type_name(node));
    const auto get = [&](const char* key) -> const json* {
        auto it = node.find(key);
        return it == node.end() ? nullptr : &*it;
    };
    SceneObject* object = nullptr;
    if (const json* from = get("template")) {
        for (const auto& [key, value] : node.items())
            if (key != "template" && key != "name" && key != "tag" && key != "active" && key != "position" &&
                key != "rotation" && key != "scale" && key != "components")
                fail(child_pointer(pointer, key),
                     "unknown key for a template instance (template, name, tag, active, position, rotation, "
                     "scale, components)");
        if (!from->is_string() || !from->get<std::string>().starts_with("asset:"))
            fail(pointer + "/template", "expected \"asset:templates/NAME.json\"");
        auto* t = dynamic_cast<Template*>(
            &m_content.load_asset(from->get<std::string>().substr(6), m_file, pointer + "/template"));
        if (t == nullptr) fail(pointer + "/template", from->get<std::string>() + " is not a template");
        std::vector<std::pair<Handle, Object*>> remap;
        const std::size_t first = owner.size();
        object = m_world.clone_tree(t->root(), nullptr, remap, owner);
        for (std::size_t i = first; i < owner.size(); ++i)
            for (const auto& c : owner[i]->components()) m_world.remap_references(*c, remap);
    } else {
        for (const auto& [key, value] : node.items())
            if (key != "name" && key != "tag" && key != "active" && key != "position" && key != "rotation" &&
                key != "scale" && key != "components" && key != "children")
                fail(child_pointer(pointer, key),
                     "unknown key for an object (name, tag, active, position, rotation, scale, components, "
                     "children, or template)");
        auto created = std::make_unique<SceneObject>("Object");
        object = created.get();
        owner.push_back(std::move(created));
    }
    if (const json* name = get("name")) {
        if (!name->is_string() || name->get<std::string>().empty() ||
            name->get<std::string>().find('/') != std::string::npos)
            fail(pointer + "/name", "expected a name without '/'");
        object->set_name(name->get<std::string>());
    } else if (get("template") == nullptr) {
        fail(pointer, "missing \"name\"");
    }
    if (const json* tag = get("tag")) {
        if (!tag->is_string()) fail(pointer + "/tag", "expected a tag string");
        EngineAccess::tag(*object) = tag->get<std::string>();
    }
    if (const json* active = get("active")) {
        if (!active->is_boolean()) fail(pointer + "/active", "expected true or false");
        EngineAccess::active_self(*object) = active->get<bool>();
    }
    Transform& t = object->transform();
    Vec3 position = t.local_position(), scale = t.local_scale();
    Quat rotation = t.local_rotation();
    if (const json* p = get("position")) read(&position, type_of<Vec3>(), *p, pointer + "/position");
    if (const json* r = get("rotation")) read(&rotation, type_of<Quat>(), *r, pointer + "/rotation");
    if (const json* s = get("scale")) read(&scale, type_of<Vec3>(), *s, pointer + "/scale");
    EngineAccess::set_local_pose(t, position, rotation, scale);

    std::string parent_path;
    if (parent != nullptr) {
        EngineAccess::parent(*object) = parent;
        EngineAccess::children(*parent).push_back(object);
        for (auto it = m_paths.rbegin(); it != m_paths.rend(); ++it)
            if (it->second == parent) {
                parent_path = it->first;
                break;
            }
    }
    if (get("template") != nullptr) {
        register_paths(*object, parent_path);
        // Field overrides for the copy's root components: {"$type": "Ocean", "sun": "/Sun:Light"}.
        if (const json* overrides = get("components")) {
            if (!overrides->is_array())
                fail(pointer + "/components", "expected an array of component overrides");
            for (std::size_t i = 0; i < overrides->size(); ++i) {
                const json& c = (*overrides)[i];
                const std::string p = child_pointer(pointer + "/components", i);
                const auto type_it = c.is_object() ? c.find("$type") : c.end();
                if (!c.is_object() || type_it == c.end() || !type_it->is_string())
                    fail(p, "expected {\"$type\": ..., fields...} naming a component of the template's root");
                Component* target = nullptr;
                for (const auto& component : object->components())
                    if (component->class_info().name == type_it->get<std::string>()) {
                        target = component.get();
                        break;
                    }
                if (target == nullptr)
                    fail(p + "/$type",
                         "the template's root has no " + type_it->get<std::string>() + " to override");
                for (const auto& [key, value] : c.items())
                    if (!key.empty() && key.front() == '$' && key != "$type")
                        fail(child_pointer(p, key),
                             "unknown key (a component override has $type and fields)");
                m_pending.push_back({target, &c, p});
            }
        }
        return *object;
    }
    m_paths.emplace_back(parent_path + "/" + object->name(), object);

    if (const json* components = get("components")) {
        if (!components->is_array()) fail(pointer + "/components", "expected an array of components");
        for (std::size_t i = 0; i < components->size(); ++i) {
            const json& c = (*components)[i];
            const std::string p = child_pointer(pointer + "/components", i);
            if (!c.is_object()) fail(p, "expected a component {\"$type\": ...}");
            const auto type_it = c.find("$type");
            if (type_it == c.end() || !type_it->is_string())
                fail(p + "/$type", "expected the component's \"$type\"");
            const ClassInfo* type = TypeRegistry::instance().find(type_it->get<std::string>());
            if (type == nullptr || type->kind != ClassKind::Component || type->create == nullptr)
                fail(p + "/$type", "unknown component type " + type_name(*type_it));
            for (const auto& [key, value] : c.items())
                if (!key.empty() && key.front() == '$' && key != "$type" && key != "$enabled")
                    fail(child_pointer(p, key),
                         "unknown key (component keys starting with '$' are $type and $enabled)");
            Component& component = object->add_component(*type);
            if (const auto enabled = c.find("$enabled"); enabled != c.end()) {
                if (!enabled->is_boolean()) fail(p + "/$enabled", "expected true or false");
                EngineAccess::enabled(component) = enabled->get<bool>();
            }
            m_pending.push_back({&component, &c, p});
        }
    }
    if (const json* children = get("children")) {
        if (!children->is_array()) fail(pointer + "/children", "expected an array of objects");
        for (std::size_t i = 0; i < children->size(); ++i)
            build_object((*children)[i], child_pointer(pointer + "/children", i), object, owner);
    }
    return *object;
}

void FileReader::finish() {
    for (const PendingFields& p : m_pending) {
        const ClassInfo& type = p.component->class_info();
        read_fields(type.self(p.component), type, *p.values, p.pointer);
    }
    m_pending.clear();
}

}  // namespace rw::runtime
