// The reflection tables (platform/reflect.h): member lookups, the type registry and listeners.

#include <algorithm>
#include <functional>
#include <set>

#include "platform/engine.h"
#include "runtime/core/values.h"
#include "runtime/core/world.h"

namespace rw {

// The first enumerator with the value wins when several share it, and an unknown value gives an
// empty view. The view points into this descriptor's own strings, so it must not outlive them.
std::string_view TypeDesc::enum_name(std::int32_t value) const {
    for (const auto& [n, v] : enumerators)
        if (v == value) return n;
    return {};
}

// A list answers for its element type, and a record for its own fields and those of its bases,
// since an inherited reference counts just as much.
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
// Returns a pointer into the list itself, or null; adding items to a vector may move its storage
// and leave such a pointer dangling.
template <class List>
auto find_named(const List& list, std::string_view name) -> decltype(&list.front()) {
    for (const auto& item : list)
        if (item.name == name) return &item;
    return nullptr;
}

// With an arity of 0 or more, the parameter count must match exactly. A negative arity means
// "whichever there is" and succeeds only when the name is unique in this list: with "hit" taking
// one and two parameters, arity 2 finds the second, while -1 gives null.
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

// The nearest class wins, so a derived class's field hides a base field of the same name.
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

// A class that has the name but not the arity does not end the search. If the derived class has
// "hit" with one parameter and the base has it with none, asking for arity 0 reaches the base's,
// unlike C++ name hiding.
const OperationInfo* ClassInfo::find_operation(std::string_view n, int arity) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->base)
        if (const OperationInfo* op = find_op(c->operations, n, arity)) return op;
    return nullptr;
}

// Matches the registered member pointer instead of the name, so it gives the entry for exactly
// that member even where a derived class has registered the same name again.
const OperationInfo* ClassInfo::find_operation(const detail::MemberKey& member) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->base)
        for (const OperationInfo& op : c->operations)
            if (op.member == member) return &op;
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

// A class counts as deriving from itself. Classes are compared by address, so there must be one
// ClassInfo per class.
bool ClassInfo::derives_from(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c != nullptr; c = c->base)
        if (c == &other) return true;
    return false;
}

namespace detail {

// Accepts a list of exactly `size` numbers or the vector type of that size; nothing is padded or
// cut, so a list of two numbers is refused for size 3. Values are gathered in `parts` first, which
// leaves the target untouched on failure. `size` must be 2 to 4, and `data` must have room for
// that many floats.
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

// Any size other than 2 or 3 reads four floats, so colours and quaternions come back as Vec4.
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

// Fills the descriptor in place, replacing earlier enumerators. validate() reports an enumeration
// whose list is still empty.
TypeDesc& register_enum_desc(TypeDesc& desc, std::string_view name,
                             std::vector<std::pair<std::string, std::int32_t>> enumerators) {
    desc.name = std::string(name);
    desc.enumerators = std::move(enumerators);
    return desc;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------------

TypeRegistry& TypeRegistry::instance() {
    // Built on first use, so classes can register during static initialization whatever order the
    // source files are initialized in.
    static TypeRegistry registry;
    return registry;
}

// A false result tells the caller that the class is already described. `kind` serves as the marker
// and is set here rather than in finish(), so a nested begin() for the same class also gets false.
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
    // A component registered without a base gets Component as its base, so that lookups reach
    // inherited members such as "enabled". Component itself is left out: as its own base it would
    // make every walk up the base chain endless.
    if (info.kind == ClassKind::Component && info.base == nullptr && &info != &class_info_of<Component>())
        info.base = &class_info_of<Component>();
    m_classes.push_back(&info);
}

const ClassInfo* TypeRegistry::find(std::string_view name) const {
    for (const ClassInfo* info : m_classes)
        if (info->name == name) return info;
    return nullptr;
}

// Static fields with no reset function keep their value.
void TypeRegistry::reset_statics() const {
    for (const ClassInfo* info : m_classes)
        for (const StaticFieldInfo& s : info->static_fields)
            if (s.reset) s.reset();
}

// Collects the problems as text instead of stopping at the first, so one run shows them together.
// An empty result means none were found.
std::vector<std::string> TypeRegistry::validate() const {
    std::vector<std::string> problems;
    std::set<const TypeDesc*> seen;
    std::function<void(const std::string&, const TypeDesc&)> check = [&](const std::string& where,
                                                                         const TypeDesc& t) {
        // Each descriptor is visited once. This ends the recursion for types that contain
        // themselves through a list, and a faulty type used in several places is reported only
        // under the first path that reached it.
        if (!seen.insert(&t).second) return;
        if (t.kind == ValueKind::Record && t.record->kind == ClassKind::Unregistered)
            problems.push_back(where + ": record type is not registered");
        if (t.kind == ValueKind::Ref && t.target->kind == ClassKind::Unregistered)
            problems.push_back(where + ": referenced class is not registered");
        if (t.kind == ValueKind::Enum && t.enumerators.empty())
            problems.push_back(where + ": enumeration is not registered");
        // The path grows with the nesting: a list of unregistered records in field "parts" of
        // "Door" is reported as "Door.parts[]: record type is not registered".
        if (t.kind == ValueKind::List) check(where + "[]", *t.element);
        if (t.kind == ValueKind::Record)
            for (const FieldInfo& f : t.record->fields) check(t.record->name + "." + f.name, *f.type);
    };
    for (const ClassInfo* info : m_classes) {
        // Fields and properties share one set, so a property named like a field of the same class
        // is a duplicate. The set is new for each class, so reusing a base class's name is not
        // reported.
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

// Finds the target, settles the arguments, looks up the operation by their count, then calls it
// under the World's guard. Failures on the way are logged or reported and end the call.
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
    // A stored argument takes precedence over the one the event sends. The event's value is passed
    // on only if the target has a one-parameter version; otherwise the operation is looked up with
    // no arguments. An event sending 0.5 can therefore still trigger an operation that takes
    // nothing.
    if (argument)
        args.push_back(*argument);
    else if (!dynamic_argument.is_none() && type != nullptr && type->find_operation(operation, 1) != nullptr)
        args.push_back(dynamic_argument);
    const OperationInfo* op =
        type != nullptr ? type->find_operation(operation, static_cast<int>(args.size())) : nullptr;
    // Null for a target that is not a component; the error report and the guard then receive a
    // null component.
    auto* component = dynamic_cast<Component*>(object);
    if (op == nullptr) {
        world.report_error(component, operation,
                           "no such operation with " + std::to_string(args.size()) + " argument(s)");
        return;
    }
    // Operations expect the pointer that the class's own self() makes from the object, not the
    // Object pointer.
    void* self = type->self(object);
    if (op->routine && component != nullptr) {
        world.guarded(component, operation, [&] { world.scheduler().start_routine(*component, *op); });
        return;
    }
    world.guarded(component, operation, [&] { op->call(self, args); });
}

}  // namespace rw
