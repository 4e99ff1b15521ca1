#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include "platform/engine.h"
#include "runtime/core/values.h"
#include "runtime/core/world.h"

namespace rw {

std::string_view TypeDesc::enum_name(std::int32_t value) const {
    for (const auto& [n, v] : enumerators)
        if (v == value) return n;
    return {};
}

bool TypeDesc::compute_holds_references() const {
    switch (kind) {
        case ValueKind::Ref:
        case ValueKind::Listener:
            return true;
        case ValueKind::List:
            return element->holds_references();
        case ValueKind::Record:
            for (const ClassInfo* c = record; c != nullptr; c = c->base)
                for (const FieldInfo& f : c->fields)
                    if (f.type->holds_references()) return true;
            return false;
        default:
            return false;
    }
}

namespace {
template <class List>
auto find_named(const List& list, std::string_view name) -> decltype(&list.front()) {
    for (const auto& item : list)
        if (item.name == name) return &item;
    return nullptr;
}

const OperationInfo* find_op(const std::vector<OperationInfo>& ops, std::string_view name, int arity) {
    const OperationInfo* only = nullptr;
    int count = 0;
    for (const OperationInfo& op : ops) {
        if (op.name != name) continue;
        if (arity >= 0 && static_cast<int>(op.parameters.size()) == arity) return &op;
        only = &op;
        ++count;
    }
    return arity < 0 && count == 1 ? only : nullptr;
}
}  // namespace

const FieldInfo* ClassInfo::find_field(std::string_view n) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->base)
        if (const FieldInfo* f = find_named(c->fields, n)) return f;
    return nullptr;
}

const PropertyInfo* ClassInfo::find_property(std::string_view n) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->base)
        if (const PropertyInfo* p = find_named(c->properties, n)) return p;
    return nullptr;
}

const OperationInfo* ClassInfo::find_operation(std::string_view n, int arity) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->base)
        if (const OperationInfo* op = find_op(c->operations, n, arity)) return op;
    return nullptr;
}

const StaticFieldInfo* ClassInfo::find_static_field(std::string_view n) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->base)
        if (const StaticFieldInfo* f = find_named(c->static_fields, n)) return f;
    return nullptr;
}

const OperationInfo* ClassInfo::find_static_operation(std::string_view n, int arity) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->base)
        if (const OperationInfo* op = find_op(c->static_operations, n, arity)) return op;
    return nullptr;
}

bool ClassInfo::derives_from(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->base)
        if (c == &other) return true;
    return false;
}

namespace detail {

bool set_vector(void* data, const Value& value, int size) {
    float parts[4] = {0, 0, 0, 0};
    if (value.is_list()) {
        const auto& list = value.as_list();
        if (static_cast<int>(list.size()) != size) return false;
        for (int i = 0; i < size; ++i) {
            if (!list[static_cast<std::size_t>(i)].is_number()) return false;
            parts[i] = static_cast<float>(list[static_cast<std::size_t>(i)].as_number());
        }
    } else if (size == 2 && std::holds_alternative<Vec2>(value.data())) {
        const Vec2 v = std::get<Vec2>(value.data());
        parts[0] = v.x, parts[1] = v.y;
    } else if (size == 3 && std::holds_alternative<Vec3>(value.data())) {
        const Vec3 v = std::get<Vec3>(value.data());
        parts[0] = v.x, parts[1] = v.y, parts[2] = v.z;
    } else if (size == 4 && std::holds_alternative<Vec4>(value.data())) {
        const Vec4 v = std::get<Vec4>(value.data());
        parts[0] = v.x, parts[1] = v.y, parts[2] = v.z, parts[3] = v.w;
    } else {
        return false;
    }
    // Vec2/Vec3/Vec4, Color (r, g, b, a) and Quat (x, y, z, w with GLM_FORCE_XYZW_ONLY) are plain floats.
    std::copy(parts, parts + size, static_cast<float*>(data));
    return true;
}

Value get_vector(const void* data, int size) {
    const auto* f = static_cast<const float*>(data);
    switch (size) {
        case 2:
            return Value(Vec2{f[0], f[1]});
        case 3:
            return Value(Vec3{f[0], f[1], f[2]});
        default:
            return Value(Vec4{f[0], f[1], f[2], f[3]});
    }
}

TypeDesc& register_enum_desc(TypeDesc& desc, std::string_view name,
                             std::vector<std::pair<std::string, std::int32_t>> enumerators) {
    desc.name = std::string(name);
    desc.enumerators = std::move(enumerators);
    return desc;
}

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
            return Value(std::int64_t{raw});
        }
        case ValueKind::Record:
        case ValueKind::Listener:
            return {};
        default:
            return type.get_value(data);
    }
}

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

const ClassInfo* class_of(const Object& object) {
    if (auto* c = dynamic_cast<const Component*>(&object)) return &c->class_info();
    if (dynamic_cast<const SceneObject*>(&object)) return &class_info_of<SceneObject>();
    if (dynamic_cast<const Transform*>(&object)) return &class_info_of<Transform>();
    // The most derived registered asset class: a class content can create (a data asset, which need not
    // name its base) over the engine's base classes, and a class derived from the one found so far.
    const ClassInfo* best = nullptr;
    for (const ClassInfo* info : TypeRegistry::instance().classes())
        if (info->kind == ClassKind::Asset && info->is_instance != nullptr && info->is_instance(&object) &&
            (best == nullptr || (best->create == nullptr && info->create != nullptr) ||
             info->derives_from(*best)))
            best = info;
    return best;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------------

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

bool TypeRegistry::begin(ClassInfo& info, std::string_view name, ClassKind kind) {
    if (info.kind != ClassKind::Unregistered) return false;  // registered already
    for (const ClassInfo* existing : m_classes)
        if (existing->name == name)
            throw std::logic_error("class name registered twice: " + std::string(name));
    info.name = std::string(name);
    info.kind = kind;
    return true;
}

void TypeRegistry::finish(ClassInfo& info) {
    if (info.kind == ClassKind::Component && info.base == nullptr && &info != &class_info_of<Component>())
        info.base = &class_info_of<Component>();
    m_classes.push_back(&info);
}

const ClassInfo* TypeRegistry::find(std::string_view name) const {
    for (const ClassInfo* info : m_classes)
        if (info->name == name) return info;
    return nullptr;
}

void TypeRegistry::reset_statics() const {
    for (const ClassInfo* info : m_classes)
        for (const StaticFieldInfo& s : info->static_fields)
            if (s.reset) s.reset();
}

std::vector<std::string> TypeRegistry::validate() const {
    std::vector<std::string> problems;
    std::set<const TypeDesc*> seen;
    std::function<void(const std::string&, const TypeDesc&)> check = [&](const std::string& where,
                                                                         const TypeDesc& t) {
        if (!seen.insert(&t).second) return;
        if (t.kind == ValueKind::Record && t.record->kind == ClassKind::Unregistered)
            problems.push_back(where + ": record type is not registered");
        if (t.kind == ValueKind::Ref && t.target->kind == ClassKind::Unregistered)
            problems.push_back(where + ": referenced class is not registered");
        if (t.kind == ValueKind::Enum && t.enumerators.empty())
            problems.push_back(where + ": enumeration is not registered");
        if (t.kind == ValueKind::List) check(where + "[]", *t.element);
        if (t.kind == ValueKind::Record)
            for (const FieldInfo& f : t.record->fields) check(t.record->name + "." + f.name, *f.type);
    };
    for (const ClassInfo* info : m_classes) {
        std::set<std::string> names;
        for (const FieldInfo& f : info->fields) {
            if (!names.insert(f.name).second)
                problems.push_back(info->name + "." + f.name + ": duplicate field");
            check(info->name + "." + f.name, *f.type);
        }
        for (const PropertyInfo& p : info->properties) {
            if (!names.insert(p.name).second)
                problems.push_back(info->name + "." + p.name + ": duplicate member");
            check(info->name + "." + p.name, *p.type);
        }
        for (const StaticFieldInfo& s : info->static_fields) check(info->name + "." + s.name, *s.type);
        for (const OperationInfo& op : info->operations)
            for (const TypeDesc* p : op.parameters) check(info->name + "." + op.name + "()", *p);
    }
    return problems;
}

// ---------------------------------------------------------------------------------------------------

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

void Listener::invoke(const Value& dynamic_argument) const {
    runtime::World& world = runtime::World::get();
    Object* object = detail::resolve(target);
    if (object == nullptr) {
        world.log().write(runtime::LogLevel::Error,
                          "Listener for '" + operation + "' has no target (it was destroyed or never set)");
        return;
    }
    const ClassInfo* type = detail::class_of(*object);
    std::vector<Value> args;
    if (argument)
        args.push_back(*argument);
    else if (!dynamic_argument.is_none() && type != nullptr && type->find_operation(operation, 1) != nullptr)
        args.push_back(dynamic_argument);
    const OperationInfo* op =
        type != nullptr ? type->find_operation(operation, static_cast<int>(args.size())) : nullptr;
    auto* component = dynamic_cast<Component*>(object);
    if (op == nullptr) {
        world.report_error(component, operation,
                           "no such operation with " + std::to_string(args.size()) + " argument(s)");
        return;
    }
    void* self = type->self(object);
    if (op->routine && component != nullptr) {
        world.guarded(component, operation, [&] { world.scheduler().start_routine(*component, *op); });
        return;
    }
    world.guarded(component, operation, [&] { op->call(self, args); });
}

}  // namespace rw
