// Reads and writes of reflected values (runtime/core/values.h) and the text of a Value (platform/value.h).

#include "runtime/core/values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/engine.h"

namespace rw {

namespace detail {

// Dispatches on the kind of the target: lists recurse into their elements, enumerations are turned
// into a number here, and other leaves go to the type's own set_value.
bool assign_value(void* data, const TypeDesc& type, const Value& value) {
    switch (type.kind) {
        case ValueKind::List: {
            if (!value.is_list()) return false;
            const auto& items = value.as_list();
            // Check every element against a scratch copy first, so a bad list changes nothing.
            const std::size_t old_size = type.list_size(data);
            type.list_resize(data, items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!assign_value(type.list_at(data, i), *type.element, items[i])) {
                    type.list_resize(data, old_size);
                    return false;
                }
            }
            return true;
        }
        // An enumeration takes a name or a number. A name must match an enumerator exactly, case
        // included, or nothing is written; a number goes through set_number and is not compared
        // with the enumerators.
        case ValueKind::Enum: {
            std::int32_t raw = 0;
            if (value.is_string()) {
                bool found = false;
                for (const auto& [n, v] : type.enumerators)
                    if (n == value.as_string()) raw = v, found = true;
                if (!found) return false;
            } else if (!set_number<std::int32_t>(&raw, value)) {
                return false;
            }
            // The target is an untyped address, so the four bytes are copied. read_value uses the
            // same width, and both depend on reflected enumerations being stored in 32 bits.
            std::memcpy(data, &raw, sizeof raw);
            return true;
        }
        case ValueKind::Record:
        case ValueKind::Listener:
            return false;
        default:
            return type.set_value(data, value);
    }
}

// Follows the same kinds as assign_value in the other direction. An empty list gives an empty list
// value, which differs from the empty Value returned for records and listeners.
Value read_value(const void* data, const TypeDesc& type) {
    switch (type.kind) {
        case ValueKind::List: {
            Value::List items;
            const std::size_t n = type.list_size(data);
            for (std::size_t i = 0; i < n; ++i)
                items.push_back(read_value(type.list_at(const_cast<void*>(data), i), *type.element));
            return Value(std::move(items));
        }
        case ValueKind::Enum: {
            std::int32_t raw = 0;
            std::memcpy(&raw, data, sizeof raw);
            // An enumeration is read as its number, not its name: one stored as 2 gives the
            // integer 2.
            return Value(std::int64_t{raw});
        }
        case ValueKind::Record:
        case ValueKind::Listener:
            return {};
        default:
            return type.get_value(data);
    }
}

// Builds a phrase with its own article, so it can go into a message as it stands. Lists nest by
// recursion: a list of booleans reads "a list of a boolean".
std::string describe(const TypeDesc& type) {
    switch (type.kind) {
        case ValueKind::Bool:
            return "a boolean";
        case ValueKind::Int:
            return "a 32-bit integer";
        case ValueKind::Float:
            return "a number";
        case ValueKind::String:
            return "a string";
        case ValueKind::Vector2:
            return "an array of 2 numbers";
        case ValueKind::Vector3:
            return "an array of 3 numbers";
        case ValueKind::Vector4:
            return "an array of 4 numbers";
        case ValueKind::Colour:
            return "a colour [r, g, b] or [r, g, b, a]";
        case ValueKind::Rotation:
            return "Euler angles [x, y, z] in degrees";
        case ValueKind::Enum: {
            std::string names;
            for (const auto& [n, v] : type.enumerators) names += (names.empty() ? "" : ", ") + n;
            return "one of " + names;
        }
        case ValueKind::Ref:
            return "a reference to " +
                   (type.target->name.empty() ? std::string("an object") : type.target->name);
        case ValueKind::List:
            return "a list of " + describe(*type.element);
        case ValueKind::Record:
            return "an object (" + type.record->name + ")";
        case ValueKind::Listener:
            return "a listener {\"target\": ..., \"op\": ...}";
    }
    return "a value";
}

// Both limits are inclusive: with a range of 0 to 1, the list [0.5, 1, 3] gives back 3 and sets
// item to 2. When the value itself is the number outside, item is not written, so a caller that
// must tell the two apart has to set it beforehand.
std::optional<Value> out_of_range(const FieldInfo& field, const Value& value, std::size_t* item) {
    if (!field.minimum && !field.maximum) return std::nullopt;
    // Written so that NaN, which compares false with everything, is outside every range.
    const auto outside = [&](const Value& v) {
        return v.is_number() && ((field.minimum && !(v.as_number() >= *field.minimum)) ||
                                 (field.maximum && !(v.as_number() <= *field.maximum)));
    };
    if (outside(value)) return value;
    if (!value.is_list()) return std::nullopt;
    const auto& items = value.as_list();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (outside(items[i])) {
            if (item != nullptr) *item = i;
            return items[i];
        }
    return std::nullopt;
}

// A range on a list field applies to its items, so the element type is described: a list of
// integers with limits 1 and 8 gives "a 32-bit integer from 1 to 8".
std::string describe_ranged(const FieldInfo& field) {
    const TypeDesc& leaf = field.type->kind == ValueKind::List ? *field.type->element : *field.type;
    const auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", v);
        return std::string(text);
    };
    std::string text = describe(leaf);
    if (field.minimum && field.maximum)
        return text + " from " + number(*field.minimum) + " to " + number(*field.maximum);
    if (field.minimum) return text + " of at least " + number(*field.minimum);
    if (field.maximum) return text + " of at most " + number(*field.maximum);
    return text;
}

// Components carry their class and the two fixed object types have one each, so only an asset
// needs the search through the registry. Null means that no registered asset class recognised the
// object.
const ClassInfo* class_of(const Object& object) {
    if (auto* c = dynamic_cast<const Component*>(&object)) return &c->class_info();
    if (dynamic_cast<const SceneObject*>(&object)) return &class_info_of<SceneObject>();
    if (dynamic_cast<const Transform*>(&object)) return &class_info_of<Transform>();
    // The most derived registered asset class: a class content can create (a data asset, which need not
    // name its base) over the engine's base classes, and a class derived from the one found so far.
    const ClassInfo* best = nullptr;
    // Once a class with a create function is held, only a class derived from it can replace it, so
    // an unrelated base met later in the registry does not win.
    for (const ClassInfo* info : TypeRegistry::instance().classes())
        if (info->kind == ClassKind::Asset && info->is_instance != nullptr && info->is_instance(&object) &&
            (best == nullptr || (best->create == nullptr && info->create != nullptr) ||
             info->derives_from(*best)))
            best = info;
    return best;
}

}  // namespace detail

// The cases are positions of the alternatives in the variant m_data, so adding or reordering
// alternatives means renumbering them here.
std::string Value::kind_name() const {
    switch (m_data.index()) {
        case 0:
            return "nothing";
        case 1:
            return "a boolean";
        case 2:
            return "an integer";
        case 3:
            return "a float";
        case 4:
            return "a string";
        case 5:
        case 6:
        case 7:
            return "a vector";
        case 8:
            return "an object";
        default:
            return "a list";
    }
}

namespace {
// Whole numbers below 1e15 keep one decimal, which tells a float from an integer in the text: 3 as
// a float gives "3.0". The rest, infinities and NaN included, go through %.9g, so 0.25 stays
// "0.25" and 1e15 becomes "1e+15".
std::string format_number(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", v);
        return buffer;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}
}  // namespace

std::string Value::to_string() const {
    struct Visitor {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return format_number(d); }
        std::string operator()(const std::string& s) const {
            std::string out = "\"";
            for (char c : s) {
                // Quotes and backslashes get a backslash in front and a line break becomes a
                // backslash and an n, so the string stays on one line and its end can be seen.
                if (c == '"' || c == '\\') out += '\\';
                if (c == '\n') {
                    out += "\\n";
                    continue;
                }
                out += c;
            }
            return out + "\"";
        }
        std::string operator()(Vec2 v) const { return numbers({v.x, v.y}); }
        std::string operator()(Vec3 v) const { return numbers({v.x, v.y, v.z}); }
        std::string operator()(Vec4 v) const { return numbers({v.x, v.y, v.z, v.w}); }
        static std::string numbers(std::initializer_list<float> parts) {
            std::string out = "[";
            // Each float widens to a double before printing, so 0.1f shows as 0.100000001.
            for (const float p : parts) {
                if (out.size() > 1) out += ", ";
                out += format_number(p);
            }
            out += ']';
            return out;
        }
        std::string operator()(Handle h) const {
            Object* o = detail::resolve(h);
            if (o == nullptr) return "none";
            if (auto* so = dynamic_cast<SceneObject*>(o)) return "object " + so->name();
            if (auto* c = dynamic_cast<Component*>(o)) return c->class_info().name + " on " + c->name();
            if (auto* t = dynamic_cast<Transform*>(o)) return "transform of " + t->object().name();
            if (auto* a = dynamic_cast<Asset*>(o)) return "asset " + a->name();
            return "object";
        }
        std::string operator()(const List& l) const {
            std::string out = "[";
            for (std::size_t i = 0; i < l.size(); ++i) out += (i ? ", " : "") + l[i].to_string();
            return out + "]";
        }
    };
    return std::visit(Visitor{}, m_data);
}

}  // namespace rw
