/*
 * Turns parsed JSON into objects, components and field values in two passes. build_object walks
 * the tree, creates or copies objects, links them to their parents and records their paths in
 * m_paths, but merely queues component fields in m_pending. finish then writes the queued fields
 * through the reflected class data, when all paths are known, so a reference may name an object
 * that comes later in the file. The queue holds pointers into the JSON document, which must stay
 * alive and unchanged until finish returns. Wrong input ends in fail, which throws with the file
 * and the pointer of the value.
 */
#include "runtime/content/file_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "runtime/content/content.h"
#include "runtime/core/access.h"
#include "runtime/core/message_text.h"
#include "runtime/core/values.h"
#include "runtime/core/world.h"

namespace rw::runtime {

using detail::EngineAccess;
using json = nlohmann::json;

FileReader::FileReader(Content& content, std::string file) : m_content(content), m_file(std::move(file)) {}

// Never returns. Callers depend on that: they use an iterator or pointer right after the check
// that calls this.
void FileReader::fail(const std::string& pointer, const std::string& message) const {
    throw ContentError(m_file, pointer, message);
}

// Arrays and objects are named by type alone, as their text could be of any length.
std::string FileReader::describe(const json& v) {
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
            if (s.size() > 40) {
                // `cut` is the first byte to drop. In UTF-8 a byte of the form 10xxxxxx continues
                // a character, so the cut moves back to that character's first byte: with a
                // two-byte character at 36 and 37, it goes from 37 to 36 and the whole character
                // is dropped.
                std::size_t cut = 37;
                while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
                    --cut;  // not in a character
                s = s.substr(0, cut) + "...";
            }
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

// The result refers into `object` and lives as long as it does. A missing key is reported at the
// object, since it has no place of its own in the file.
const json& FileReader::member(const json& object, const char* key, const std::string& pointer) const {
    auto it = object.find(key);
    if (it == object.end()) fail(pointer, std::string("missing \"") + key + "\"");
    return *it;
}

// JSON pointers write '~' as "~0" and '/' as "~1", so the key "a/b~c" becomes "/a~1b~0c". Going
// character by character keeps the new '~' from being escaped again.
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
// The range is tested as a double, before narrowing: 1e39 is a finite double but beyond the
// largest float, about 3.4e38, and converting it would be undefined.
float number(const FileReader& r, const json& v, const std::string& p, const char* what) {
    if (!v.is_number()) r.fail(p, std::string("expected ") + what + ", got " + FileReader::describe(v));
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        r.fail(p, std::string("expected ") + what + " within the range of a 32-bit float, got " + v.dump());
    return static_cast<float>(d);
}
// `out` needs room for `max` floats. Entries past the array's length are not touched, so the
// caller's values there serve as defaults.
void numbers(const FileReader& r, const json& v, const std::string& p, float* out, std::size_t min,
             std::size_t max, const std::string& what) {
    if (!v.is_array() || v.size() < min || v.size() > max)
        r.fail(p, "expected " + what + ", got " + FileReader::describe(v));
    for (std::size_t i = 0; i < v.size(); ++i)
        out[i] = number(r, v[i], FileReader::child_pointer(p, i), "a number");
}
}  // namespace

// Writes one value of any reflected type. `data` must point to storage of exactly the type that
// `type` describes, as the casts below are unchecked. Lists and records recurse with a longer
// pointer, so an error deep inside names its own place.
void FileReader::read(void* data, const TypeDesc& type, const json& value, const std::string& pointer) {
    const std::string expected = detail::describe(type);
    auto mismatch = [&]() { fail(pointer, "expected " + expected + ", got " + describe(value)); };
    switch (type.kind) {
        case ValueKind::Bool:
            if (!value.is_boolean()) mismatch();
            *static_cast<bool*>(data) = value.get<bool>();
            return;
        case ValueKind::Int: {
            // Both signed and unsigned JSON integers pass, but 2.0 does not: it is parsed as a
            // float.
            if (!value.is_number_integer()) mismatch();
            const auto wide = value.get<std::int64_t>();
            // Above the signed maximum the conversion to int64 wraps: 18446744073709551615 turns
            // into -1, which the 32-bit test below would accept. Hence the test on the unsigned
            // value.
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
            // Three numbers are enough for a colour; the fourth then keeps the 1 set here.
            float c[4] = {1, 1, 1, 1};
            numbers(*this, value, pointer, c, 3, 4, expected);
            *static_cast<Color*>(data) = Color{c[0], c[1], c[2], c[3]};
            return;
        }
        case ValueKind::Rotation: {
            // Content gives a rotation as three Euler angles, and the field stores the quaternion
            // made from them.
            float e[3] = {0, 0, 0};
            numbers(*this, value, pointer, e, 3, 3, expected);
            *static_cast<Quat*>(data) = math::euler(Vec3{e[0], e[1], e[2]});
            return;
        }
        case ValueKind::Enum: {
            if (!value.is_string()) mismatch();
            // Names are matched exactly. The value is copied as raw bytes because the field's own
            // enum type is not known here, so the field must be as wide as `v`.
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
            // An explicit null clears the reference, whereas leaving the key out keeps what the
            // field had.
            if (value.is_null()) {
                type.set_handle(data, Handle{});
                return;
            }
            if (!value.is_string()) mismatch();
            // resolve checks the class the reference leads to; set_handle can still refuse the
            // handle, and its result must not be ignored.
            Object& target = resolve(value.get<std::string>(), *type.target, pointer);
            if (!type.set_handle(data, target.handle()))
                fail(pointer, "expected " + expected + ", the reference names another kind of object");
            return;
        }
        case ValueKind::List: {
            if (!value.is_array()) mismatch();
            // Sized to the JSON array before any element is read, so elements do not move while
            // they are being filled. An empty array empties the list.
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

// Writes the keys that are present and leaves the other fields alone, so they keep their defaults
// or, for a template override, the template's values.
void FileReader::read_fields(void* self, const ClassInfo& type, const json& object,
                             const std::string& pointer) {
    if (!object.is_object()) fail(pointer, "expected an object (" + type.name + ")");
    for (const auto& [key, value] : object.items()) {
        // Keys starting with '$' are instructions to the reader, such as "$type"; read_components
        // and read_overrides have already rejected the ones they do not know.
        if (!key.empty() && key.front() == '$') continue;
        // Only the top level of an asset file has an empty pointer. In a component or a record
        // "kind" is looked up like any other field.
        if (pointer.empty() && key == "kind") continue;
        const FieldInfo* field = type.find_field(key);
        if (field == nullptr) {
            // A field of that name wins over a property. A property has no address to write to, so
            // its value is read into a Value first and handed to the setter, which may refuse it.
            if (const PropertyInfo* property = type.find_property(key);
                property != nullptr && property->set) {
                const std::string p = child_pointer(pointer, key);
                if (!property->set(self, read_leaf(*property->type, value, p)))
                    fail(p, "expected " + detail::describe(*property->type));
                continue;
            }
            // Collects the names from this class up through its bases, so that the message also
            // offers inherited fields.
            std::string names;
            for (const ClassInfo* c = &type; c != nullptr; c = c->base)
                for (const FieldInfo& f : c->fields) names += (names.empty() ? "" : ", ") + f.name;
            fail(child_pointer(pointer, key),
                 "unknown field \"" + key + "\" of " + type.name +
                     (names.empty() ? " (it has no fields)" : " (fields: " + names + ")"));
        }
        const std::string p = child_pointer(pointer, key);
        void* data = field->address(self);
        // The value is stored first and its range checked afterwards, on what the field then
        // holds. An error here therefore leaves the bad value in the object.
        read(data, *field->type, value, p);
        if (!field->minimum && !field->maximum) continue;
        // Stays 0 unless a list is checked. For a list it is the index of the bad element, so a
        // wrong third entry of "/speeds" is reported at "/speeds/2".
        std::size_t item = 0;
        if (const auto bad = detail::out_of_range(*field, detail::read_value(data, *field->type), &item))
            fail(field->type->kind == ValueKind::List ? child_pointer(p, item) : p,
                 "expected " + detail::describe_ranged(*field) + ", got " + bad->to_string());
    }
}

// Reads through a local of the matching type, so a property gets the same checks as a field and
// nothing is written before they pass.
Value FileReader::read_leaf(const TypeDesc& type, const json& value, const std::string& pointer) {
    switch (type.kind) {
        case ValueKind::Bool: {
            bool v = false;
            read(&v, type, value, pointer);
            return Value(v);
        }
        // An enum travels as its number, in the 32 bits that read copies for it.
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
        // An array of three gets 1 as its fourth number, for a Vector4 as well as for a colour:
        // [0.2, 0.4, 0.6] is read as [0.2, 0.4, 0.6, 1]. Other lengths go to read unchanged and
        // fail there unless they are four.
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
        // Rotations, lists, records and listeners end here.
        default:
            fail(pointer, "this property cannot be set from content");
    }
}

// Binds a listener to an operation by name and checks now that the target's class has it, so that
// a misspelt name fails at load time. This runs from finish, as the target may be further down the
// file.
void FileReader::read_listener(Listener& listener, const json& value, const std::string& pointer) {
    if (!value.is_object())
        fail(pointer, "expected a listener {\"target\": \"/Path:Type\", \"op\": \"Name\", \"arg\": ...}");
    for (const auto& [key, v] : value.items())
        if (key != "target" && key != "op" && key != "arg")
            fail(child_pointer(pointer, key), "unknown key (a listener has target, op, arg)");
    const json& target = member(value, "target", pointer);
    const json& op = member(value, "op", pointer);
    if (!target.is_string()) fail(pointer + "/target", "expected a reference to an object or component");
    if (!op.is_string()) fail(pointer + "/op", "expected an operation name");
    // Asking for a plain Object lets the target be a scene object, a component or an asset.
    Object& object = resolve(target.get<std::string>(), class_info_of<Object>(), pointer + "/target");
    const ClassInfo* type = detail::class_of(object);
    const std::string name = op.get<std::string>();
    listener.target = object.handle();
    listener.operation = name;
    // Cleared so that a missing "arg" leaves no argument at all, which differs from a null
    // reference.
    listener.argument.reset();
    const auto arg = value.find("arg");
    if (type == nullptr) fail(pointer + "/target", "the target has no operations");
    // Without a fixed argument, operations taking none or one are both accepted. With one, just
    // the version with a single parameter will do, and its type decides how "arg" is read.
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
        // Goes through read for the 32-bit range check; the enum case does the same to look up the
        // name.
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

// Finds what a reference string names: "asset:" plus a content path, or an object path in this
// file with an optional component type and index. `target` is the class the caller needs. The
// result is a live object or an exception, never null.
Object& FileReader::resolve(const std::string& reference, const ClassInfo& target,
                            const std::string& pointer) {
    // Object is the base that everything here shares, so for it the class checks are skipped.
    const bool generic = &target == &class_info_of<Object>();
    if (reference.starts_with("asset:")) {
        // Drops the six characters of "asset:". The load may read another file in full, with a
        // reader of its own, before this one goes on.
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
    // Splits from left to right: "/Sun:Light#1" gives the path "/Sun", the type "Light" and the
    // index 1. Without '#' the index is 0, the first match.
    std::string path = reference;
    std::string type_part;
    int index = 0;
    if (const auto colon = path.find(':'); colon != std::string::npos) {
        type_part = path.substr(colon + 1);
        path = path.substr(0, colon);
        if (const auto hash = type_part.find('#'); hash != std::string::npos) {
            try {
                // stoi throws when there is no number or it does not fit an int. Both become -1
                // and are refused together with negative indices.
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
    // Goes on after the first match to count them all. Siblings may share a name, and that becomes
    // an error once a reference uses the path, since it would be unclear which one is meant.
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
        // Restricted to components, because the name after ':' is looked for on the object found
        // above.
        wanted = TypeRegistry::instance().find(type_part);
        if (wanted == nullptr || wanted->kind != ClassKind::Component)
            fail(pointer, "unknown component type \"" + type_part + "\"");
    }
    if (wanted == nullptr) {
        // Without a type in the reference, the needed class decides: the object itself, its
        // transform, or else its first component of that class.
        if (generic || &target == &class_info_of<SceneObject>()) return *object;
        if (&target == &class_info_of<Transform>()) return object->transform();
        wanted = &target;
    } else if (!generic && !wanted->derives_from(target)) {
        fail(pointer, "expected a reference to " + target.name + ", got a " + wanted->name);
    }
    // Counts just the components that derive from the wanted class. With Light, Camera, Light and
    // index 1, the first Light raises `seen` to 1, the Camera is passed over and the second Light
    // is returned.
    int seen = 0;
    for (const auto& c : object->components()) {
        if (!c->class_info().derives_from(*wanted)) continue;
        if (seen++ == index) return *c;
    }
    fail(pointer, "\"" + path + "\" has no " + wanted->name +
                      (index > 0 ? " #" + std::to_string(index) : std::string()));
}

// Used for template copies, which arrive with their children. Registering the whole subtree lets
// the file refer to objects inside the copy. The names must be final by now, as a stored path does
// not follow a later rename.
void FileReader::register_paths(SceneObject& object, const std::string& parent_path) {
    const std::string path = parent_path + "/" + object.name();
    m_paths.emplace_back(path, &object);
    for (SceneObject* child : object.children()) register_paths(*child, path);
}

namespace {
// Null means that the key is absent. A key whose value is JSON null gives a valid pointer, so it
// reaches the type checks and is not taken for a missing one.
const json* find_member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

struct TreeSize {
    std::size_t height = 0;   // how many objects deep (1 for an object without children)
    std::size_t objects = 0;  // how many objects in all
};

// Walks with a stack of its own, not by recursion. A root with two children, one of which has a
// child, gives height 3 and 4 objects.
TreeSize tree_size(const SceneObject& root) {
    TreeSize size;
    std::vector<std::pair<const SceneObject*, std::size_t>> stack{{&root, 1}};
    while (!stack.empty()) {
        const auto [object, depth] = stack.back();
        stack.pop_back();
        size.height = std::max(size.height, depth);
        ++size.objects;
        for (const SceneObject* child : object->children()) stack.emplace_back(child, depth + 1);
    }
    return size;
}

std::string too_many_objects() {
    return "more than " + std::to_string(k_max_objects_per_file) + " objects in one file";
}
}  // namespace

// Builds one node and everything below it. `owner` is a flat list that owns the objects of the
// whole tree, while parent and child links are plain pointers into it. The steps have a fixed
// order: a path needs the object's name and its parent's path, and children need the path of this
// object.
SceneObject& FileReader::build_object(const json& node, const std::string& pointer, SceneObject* parent,
                                      std::vector<std::unique_ptr<SceneObject>>& owner) {
    if (!node.is_object()) fail(pointer, "expected an object, got " + describe(node));
    // The tree is built, copied and walked recursively: its depth is what bounds the stack.
    struct Level {
        // Counts the levels of the current branch, the root being 1, and steps back on return and
        // on an exception alike.
        std::size_t& depth;
        explicit Level(std::size_t& d) : depth(++d) {}
        ~Level() { --depth; }
    } level(m_depth);
    if (m_depth > k_max_object_depth)
        fail(pointer, "objects nested more than " + std::to_string(k_max_object_depth) + " deep");
    const json* from_template = find_member(node, "template");
    SceneObject& object = from_template != nullptr ? instantiate(node, *from_template, pointer, owner)
                                                   : new_object(node, pointer, owner);
    read_identity(object, node, pointer, from_template != nullptr);
    read_pose(object, node, pointer);
    const std::string parent_path = attach_to_parent(object, parent);
    if (from_template != nullptr) {
        // The copy brings its components and children; the instance only overrides root component fields.
        register_paths(object, parent_path);
        if (const json* overrides = find_member(node, "components"))
            read_overrides(object, *overrides, pointer + "/components");
        // Children need no handling here: instantiate has already refused a "children" key on an
        // instance.
        return object;
    }
    // Must come before the children are built, since attach_to_parent looks up this entry to form
    // their paths.
    m_paths.emplace_back(parent_path + "/" + object.name(), &object);
    if (const json* components = find_member(node, "components"))
        read_components(object, *components, pointer + "/components");
    if (const json* children = find_member(node, "children"))
        build_children(object, *children, pointer + "/children", owner);
    return object;
}

// Places a copy of a template's tree. Its limits are checked before copying, since the template
// was read by another reader whose depth and object count do not include this file.
SceneObject& FileReader::instantiate(const json& node, const json& from, const std::string& pointer,
                                     std::vector<std::unique_ptr<SceneObject>>& owner) {
    for (const auto& [key, value] : node.items())
        if (key != "template" && key != "name" && key != "tag" && key != "active" && key != "position" &&
            key != "rotation" && key != "scale" && key != "components")
            fail(child_pointer(pointer, key),
                 "unknown key for a template instance (template, name, tag, active, position, rotation, "
                 "scale, components)");
    if (!from.is_string() || !from.get<std::string>().starts_with("asset:"))
        fail(pointer + "/template", "expected \"asset:templates/NAME.json\"");
    auto* t = dynamic_cast<Template*>(
        &m_content.load_asset(from.get<std::string>().substr(6), m_file, pointer + "/template"));
    if (t == nullptr) fail(pointer + "/template", from.get<std::string>() + " is not a template");
    const TreeSize size = tree_size(t->root());
    // The template's root takes the place of this node, which m_depth already counts, so one is
    // taken off. At depth 998 a tree 3 deep ends at 1000 and is accepted; one 4 deep is not.
    if (m_depth - 1 + size.height > k_max_object_depth)
        fail(pointer + "/template", "objects nested more than " + std::to_string(k_max_object_depth) +
                                        " deep (the template's tree, " + std::to_string(size.height) +
                                        " deep, placed at depth " + std::to_string(m_depth) + ")");
    // Written as a subtraction, which cannot wrap because m_objects is at most the limit here.
    // With 49990 objects present 10 more fit, and a template of 11 is refused.
    if (size.objects > k_max_objects_per_file - m_objects) {
        // Empty when a scene is being read, as only assets are on that list; the message then
        // names this file.
        const std::string chain = m_content.loading_chain();
        fail(pointer + "/template", too_many_objects() + ": " + from.get<std::string>() + " brings " +
                                        std::to_string(size.objects) + " to the " +
                                        std::to_string(m_objects) + " already here (through " +
                                        (chain.empty() ? m_file : chain) + ")");
    }
    m_objects += size.objects;
    // The template's own tree stays as it is for further instances; the copies are added to
    // `owner`.
    return World::copy_tree(t->root(), owner);
}

SceneObject& FileReader::new_object(const json& node, const std::string& pointer,
                                    std::vector<std::unique_ptr<SceneObject>>& owner) {
    // Counted before the object is made, so the one past the limit is never created.
    if (++m_objects > k_max_objects_per_file) fail(pointer, too_many_objects());
    for (const auto& [key, value] : node.items())
        if (key != "name" && key != "tag" && key != "active" && key != "position" && key != "rotation" &&
            key != "scale" && key != "components" && key != "children")
            fail(child_pointer(pointer, key),
                 "unknown key for an object (name, tag, active, position, rotation, scale, components, "
                 "children, or template)");
    // The name is a placeholder: read_identity replaces it or fails, as a new object must have
    // one. The reference stays valid as the list grows, because the list holds pointers.
    return *owner.emplace_back(std::make_unique<SceneObject>("Object"));
}

// Keys that are left out keep what the object has, which for an instance are the template's
// values. That is why an instance may go without a name.
void FileReader::read_identity(SceneObject& object, const json& node, const std::string& pointer,
                               bool from_template) {
    if (const json* name = find_member(node, "name")) {
        // A '/' separates the parts of a path, so a name containing one could not be told from two
        // objects.
        if (!name->is_string() || name->get<std::string>().empty() ||
            name->get<std::string>().find('/') != std::string::npos)
            fail(pointer + "/name", "expected a name without '/'");
        object.set_name(name->get<std::string>());
    } else if (!from_template) {
        fail(pointer, "missing \"name\"");
    }
    if (const json* tag = find_member(node, "tag")) {
        if (!tag->is_string()) fail(pointer + "/tag", "expected a tag string");
        EngineAccess::set_tag(object, tag->get<std::string>());
    }
    if (const json* active = find_member(node, "active")) {
        if (!active->is_boolean()) fail(pointer + "/active", "expected true or false");
        EngineAccess::active_self(object) = active->get<bool>();
    }
}

void FileReader::read_pose(SceneObject& object, const json& node, const std::string& pointer) {
    Transform& t = object.transform();
    // Starts from the present pose, so an instance that gives just "position" keeps the template's
    // rotation and scale.
    Vec3 position = t.local_position(), scale = t.local_scale();
    Quat rotation = t.local_rotation();
    if (const json* p = find_member(node, "position"))
        read(&position, type_of<Vec3>(), *p, pointer + "/position");
    if (const json* r = find_member(node, "rotation"))
        read(&rotation, type_of<Quat>(), *r, pointer + "/rotation");
    if (const json* s = find_member(node, "scale")) read(&scale, type_of<Vec3>(), *s, pointer + "/scale");
    EngineAccess::set_local_pose(t, position, rotation, scale);
}

// Links both ways and returns the parent's path, or an empty one for a root, whose own path is
// then "/Name".
std::string FileReader::attach_to_parent(SceneObject& object, SceneObject* parent) {
    if (parent == nullptr) return {};
    EngineAccess::parent(object) = parent;
    EngineAccess::children(*parent).push_back(&object);
    // Searched from the back because the parent was registered not long ago: for a first child it
    // is the last entry.
    for (auto it = m_paths.rbegin(); it != m_paths.rend(); ++it)
        if (it->second == parent) return it->first;
    return {};
}

void FileReader::read_overrides(SceneObject& root, const json& overrides, const std::string& pointer) {
    // Field overrides for the copy's root components: {"$type": "Ocean", "sun": "/Sun:Light"}.
    if (!overrides.is_array()) fail(pointer, "expected an array of component overrides");
    for (std::size_t i = 0; i < overrides.size(); ++i) {
        const json& c = overrides[i];
        const std::string p = child_pointer(pointer, i);
        const auto type_it = c.is_object() ? c.find("$type") : c.end();
        if (!c.is_object() || type_it == c.end() || !type_it->is_string())
            fail(p, "expected {\"$type\": ..., fields...} naming a component of the template's root");
        Component* target = nullptr;
        // The class name must match exactly, a derived class does not count, and the first match
        // is taken. Components of child objects are not searched.
        for (const auto& component : root.components())
            if (component->class_info().name == type_it->get<std::string>()) {
                target = component.get();
                break;
            }
        if (target == nullptr)
            fail(p + "/$type", "the template's root has no " + type_it->get<std::string>() + " to override");
        // "$enabled" is refused here, although read_components accepts it. Field names are checked
        // later, by read_fields.
        for (const auto& [key, value] : c.items())
            if (!key.empty() && key.front() == '$' && key != "$type")
                fail(child_pointer(p, key), "unknown key (a component override has $type and fields)");
        // Queued like the fields of new components, since an override may refer to objects of this
        // file that are not built yet.
        m_pending.push_back({target, &c, p});
    }
}

// Creates the components at once but queues their fields, so that references to a component can
// already be resolved when the fields are read.
void FileReader::read_components(SceneObject& object, const json& components, const std::string& pointer) {
    if (!components.is_array()) fail(pointer, "expected an array of components");
    for (std::size_t i = 0; i < components.size(); ++i) {
        const json& c = components[i];
        const std::string p = child_pointer(pointer, i);
        if (!c.is_object()) fail(p, "expected a component {\"$type\": ...}");
        const auto type_it = c.find("$type");
        if (type_it == c.end() || !type_it->is_string())
            fail(p + "/$type", "expected the component's \"$type\"");
        const ClassInfo* type = TypeRegistry::instance().find(type_it->get<std::string>());
        // A class without a create function cannot be made from a file, so it counts as unknown
        // and is left out of the suggested names as well.
        if (type == nullptr || type->kind != ClassKind::Component || type->create == nullptr) {
            std::vector<std::string> names;
            for (const ClassInfo* info : TypeRegistry::instance().classes())
                if (info->kind == ClassKind::Component && info->create != nullptr)
                    names.push_back(info->name);
            fail(p + "/$type", "unknown component type " + describe(*type_it) +
                                   suggestion(type_it->get<std::string>(), names));
        }
        for (const auto& [key, value] : c.items())
            if (!key.empty() && key.front() == '$' && key != "$type" && key != "$enabled")
                fail(child_pointer(p, key),
                     "unknown key (component keys starting with '$' are $type and $enabled)");
        Component& component = object.add_component(*type);
        // Applied right away, before the fields, because it depends on nothing else in the file.
        if (const auto enabled = c.find("$enabled"); enabled != c.end()) {
            if (!enabled->is_boolean()) fail(p + "/$enabled", "expected true or false");
            EngineAccess::enabled(component) = enabled->get<bool>();
        }
        // Keeps the address of the JSON value, not a copy.
        m_pending.push_back({&component, &c, p});
    }
}

// Recurses through build_object, which bounds the depth. Children are built in file order and go
// to the same owner list as their parent.
void FileReader::build_children(SceneObject& object, const json& children, const std::string& pointer,
                                std::vector<std::unique_ptr<SceneObject>>& owner) {
    if (!children.is_array()) fail(pointer, "expected an array of objects");
    for (std::size_t i = 0; i < children.size(); ++i)
        build_object(children[i], child_pointer(pointer, i), &object, owner);
}

// Call it once the last root is built; until then components hold their defaults or the template's
// values. Entries are handled in the order they were queued. Reading them can load further assets,
// but those have readers and queues of their own, so this list does not grow during the loop.
void FileReader::finish() {
    for (const PendingFields& p : m_pending) {
        const ClassInfo& type = p.component->class_info();
        read_fields(type.self(p.component), type, *p.values, p.pointer);
    }
    m_pending.clear();
}

}  // namespace rw::runtime
