#pragma once
// The machinery behind platform/reflect.h: the tables the engine reads (TypeDesc, ClassInfo and their
// members), the description of each C++ type a field can have, and the adapters that turn a member
// function into a named operation. Included by platform/reflect.h; game code includes that header.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/detail/member_key.h"
#include "platform/object.h"
#include "platform/time.h"
#include "platform/types.h"
#include "platform/value.h"

namespace rw {

class Component;
class Asset;
struct ClassInfo;
struct OperationInfo;

/// The kinds of value a field can hold.
enum class ValueKind : std::uint8_t {
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Vector4,
    Colour,
    Rotation,
    Enum,
    Ref,
    List,
    Record,
    Listener
};

/// Describes how a value of one C++ type is laid out and converted.
struct TypeDesc {
    ValueKind kind = ValueKind::Bool;
    std::string name;
    /// Leaf kinds: read as a Value, and write from one (false when the value does not fit).
    Value (*get_value)(const void* data) = nullptr;
    bool (*set_value)(void* data, const Value& value) = nullptr;
    /// Enum: names and values, filled when the enumeration is registered.
    std::vector<std::pair<std::string, std::int32_t>> enumerators;
    /// Ref: the class of the target; reading and writing the handle (a write of a handle to an object of
    /// another class leaves the reference empty and returns false).
    const ClassInfo* target = nullptr;
    Handle (*get_handle)(const void* data) = nullptr;
    bool (*set_handle)(void* data, Handle handle) = nullptr;
    /// List: the element type and access.
    const TypeDesc* element = nullptr;
    std::size_t (*list_size)(const void* data) = nullptr;
    void* (*list_at)(void* data, std::size_t index) = nullptr;
    void (*list_resize)(void* data, std::size_t size) = nullptr;
    /// Record: the record's class.
    const ClassInfo* record = nullptr;

    /// The enumerator's name for a value, or empty.
    std::string_view enum_name(std::int32_t value) const;
    /// True when values of this type can hold object references (directly or inside lists and records).
    bool holds_references() const {
        if (m_refs < 0) m_refs = compute_holds_references() ? 1 : 0;
        return m_refs == 1;
    }

private:
    bool compute_holds_references() const;
    mutable std::int8_t m_refs = -1;
};

/// A button or widget listener authored in content: an operation on a target object, with an optional
/// bound argument (without one, a widget passes its own value where the operation takes one).
struct Listener {
    Handle target;
    std::string operation;
    std::optional<Value> argument;

    /// Runs the listener with the widget's value for an unbound argument; errors are caught and logged.
    void invoke(const Value& dynamic_argument = {}) const;
};

struct FieldInfo {
    std::string name;
    const TypeDesc* type = nullptr;
    std::function<void*(void*)> address;  ///< from the class instance to the field
    /// The values a number field (or each item of a list of numbers) may take; content and scripts
    /// that give another are refused.
    std::optional<double> minimum;
    std::optional<double> maximum;
};

struct PropertyInfo {
    std::string name;
    const TypeDesc* type = nullptr;
    std::function<Value(void*)> get;
    std::function<bool(void*, const Value&)> set;  ///< runs the setter; false when the value does not fit
};

struct OperationInfo {
    std::string name;
    std::vector<const TypeDesc*> parameters;
    const TypeDesc* result = nullptr;  ///< null for no result
    bool routine = false;              ///< returns a Routine: started by name, not called
    /// Calls the operation; `self` is the class instance (null for class-wide operations). Throws
    /// ValueError when an argument does not fit its parameter.
    std::function<Value(void* self, std::span<const Value> arguments)> call;
    std::function<Routine(void* self)> start;
    /// The member function it calls, for calls named through the member.
    detail::MemberKey member;
};

struct StaticFieldInfo {
    std::string name;
    const TypeDesc* type = nullptr;
    void* address = nullptr;
    std::function<void()> reset;  ///< back to the value the program started with
};

/// Thrown by reflected calls and property writes when a value does not fit.
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ClassKind : std::uint8_t { Unregistered, Component, Record, Asset, SceneObject, Transform };

/// Which lifecycle hooks a component class defines; the engine dispatches only those.
struct HookSet {
    bool create = false, enable = false, disable = false, start = false, update = false, fixed_update = false,
         contact_begin = false, trigger_enter = false, trigger_stay = false, trigger_exit = false,
         overlay = false, debug_draw = false;
};

/// Everything the engine knows about one reflected class.
struct ClassInfo {
    std::string name;
    ClassKind kind = ClassKind::Unregistered;
    const ClassInfo* base = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<PropertyInfo> properties;
    std::vector<OperationInfo> operations;
    std::vector<StaticFieldInfo> static_fields;
    std::vector<OperationInfo> static_operations;
    HookSet hooks;
    /// Object classes: is this object an instance (of this class or a derived one); the class pointer.
    bool (*is_instance)(const Object*) = nullptr;
    void* (*self)(Object*) = nullptr;
    /// Components and data assets: a new default instance, and a copy of an instance.
    Object* (*create)() = nullptr;
    Object* (*clone)(const Object&) = nullptr;

    /// Looks a member up here, then in the base classes.
    const FieldInfo* find_field(std::string_view name) const;
    const PropertyInfo* find_property(std::string_view name) const;
    /// An operation by name and number of arguments, or the only one of that name when arity is -1.
    const OperationInfo* find_operation(std::string_view name, int arity = -1) const;
    /// The operation that calls this member function, or null.
    const OperationInfo* find_operation(const detail::MemberKey& member) const;
    const StaticFieldInfo* find_static_field(std::string_view name) const;
    const OperationInfo* find_static_operation(std::string_view name, int arity = -1) const;
    bool derives_from(const ClassInfo& other) const;
};

/// The one ClassInfo of a C++ class.
template <class T>
ClassInfo& class_info_of() {
    static ClassInfo info;
    return info;
}

template <class T>
const TypeDesc& type_of();

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using element = T;
};

template <class T>
class ReflectTag;
}  // namespace detail
template <class C>
class Reflect;
namespace detail {
/// A class reflects itself when it declares `static void reflect(Reflect<Self>&)` (an inherited one for a
/// base class does not count).
template <class T>
concept HasReflect = requires(Reflect<T>& r) {
    T::reflect(r);
};

template <class T>
bool set_number(void* data, const Value& value) {
    if (!value.is_number()) return false;
    if constexpr (std::is_integral_v<T>) {
        std::int64_t wide = 0;
        if (value.is_int()) {
            wide = value.as_int();
        } else {
            // Only whole numbers in range convert; the range check comes first, since converting an
            // out-of-range double is undefined.
            const double number = value.as_number();
            if (!(number >= static_cast<double>(std::numeric_limits<T>::min()) &&
                  number <= static_cast<double>(std::numeric_limits<T>::max())) ||
                number != std::floor(number))
                return false;
            wide = static_cast<std::int64_t>(number);
        }
        if (wide < std::numeric_limits<T>::min() || wide > std::numeric_limits<T>::max()) return false;
        *static_cast<T*>(data) = static_cast<T>(wide);
    } else {
        const double number = value.as_number();
        if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(std::numeric_limits<T>::max()))
            return false;
        *static_cast<T*>(data) = static_cast<T>(number);
    }
    return true;
}

bool set_vector(void* data, const Value& value, int size);
Value get_vector(const void* data, int size);

template <class T>
TypeDesc make_type_desc() {
    TypeDesc desc;
    if constexpr (std::is_same_v<T, bool>) {
        desc.kind = ValueKind::Bool;
        desc.name = "bool";
        desc.get_value = [](const void* d) { return Value(*static_cast<const bool*>(d)); };
        desc.set_value = [](void* d, const Value& v) {
            if (!v.is_bool()) return false;
            *static_cast<bool*>(d) = v.as_bool();
            return true;
        };
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        desc.kind = ValueKind::Int;
        desc.name = "integer";
        desc.get_value = [](const void* d) {
            return Value(std::int64_t{*static_cast<const std::int32_t*>(d)});
        };
        desc.set_value = &set_number<std::int32_t>;
    } else if constexpr (std::is_same_v<T, float>) {
        desc.kind = ValueKind::Float;
        desc.name = "float";
        desc.get_value = [](const void* d) { return Value(double{*static_cast<const float*>(d)}); };
        desc.set_value = &set_number<float>;
    } else if constexpr (std::is_same_v<T, std::string>) {
        desc.kind = ValueKind::String;
        desc.name = "string";
        desc.get_value = [](const void* d) { return Value(*static_cast<const std::string*>(d)); };
        desc.set_value = [](void* d, const Value& v) {
            if (!v.is_string()) return false;
            *static_cast<std::string*>(d) = v.as_string();
            return true;
        };
    } else if constexpr (std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4> ||
                         std::is_same_v<T, Color> || std::is_same_v<T, Quat>) {
        constexpr int size = std::is_same_v<T, Vec2> ? 2 : std::is_same_v<T, Vec3> ? 3 : 4;
        desc.kind = std::is_same_v<T, Vec2>    ? ValueKind::Vector2
                    : std::is_same_v<T, Vec3>  ? ValueKind::Vector3
                    : std::is_same_v<T, Vec4>  ? ValueKind::Vector4
                    : std::is_same_v<T, Color> ? ValueKind::Colour
                                               : ValueKind::Rotation;
        desc.name = std::is_same_v<T, Color> ? "colour" : std::is_same_v<T, Quat> ? "rotation" : "vector";
        desc.get_value = [](const void* d) { return get_vector(d, size); };
        desc.set_value = [](void* d, const Value& v) { return set_vector(d, v, size); };
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(sizeof(T) == sizeof(std::int32_t), "reflected enumerations are 32-bit");
        desc.kind = ValueKind::Enum;
        desc.name = "enumeration";
        desc.get_value = [](const void* d) {
            return Value(std::int64_t{static_cast<std::int32_t>(*static_cast<const T*>(d))});
        };
        desc.set_value = [](void* d, const Value& v) {
            std::int32_t raw = 0;
            if (!set_number<std::int32_t>(&raw, v)) return false;
            *static_cast<T*>(d) = static_cast<T>(raw);
            return true;
        };
    } else if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::target;
        desc.kind = ValueKind::Ref;
        desc.name = "reference";
        desc.target = &class_info_of<Target>();
        desc.get_handle = [](const void* d) { return static_cast<const T*>(d)->handle(); };
        desc.set_handle = [](void* d, Handle h) {
            auto& ref = *static_cast<T*>(d);
            ref = T::from_handle(h);
            return h == Handle{} || static_cast<bool>(ref);
        };
        desc.get_value = [](const void* d) { return Value(static_cast<const T*>(d)->handle()); };
        desc.set_value = [](void* d, const Value& v) {
            auto& ref = *static_cast<T*>(d);
            if (v.is_none()) {
                ref.reset();
                return true;
            }
            if (!v.is_object()) return false;
            ref = T::from_handle(v.as_object());
            return v.as_object() == Handle{} || static_cast<bool>(ref);
        };
    } else if constexpr (IsVector<T>::value) {
        using Element = typename IsVector<T>::element;
        desc.kind = ValueKind::List;
        desc.name = "list";
        desc.element = &type_of<Element>();
        desc.list_size = [](const void* d) { return static_cast<const T*>(d)->size(); };
        desc.list_at = [](void* d, std::size_t i) -> void* { return &(*static_cast<T*>(d))[i]; };
        desc.list_resize = [](void* d, std::size_t n) { static_cast<T*>(d)->resize(n); };
    } else if constexpr (std::is_same_v<T, Listener>) {
        desc.kind = ValueKind::Listener;
        desc.name = "listener";
    } else {
        static_assert(HasReflect<T>, "field type is not reflectable: add a static reflect() to the record");
        desc.kind = ValueKind::Record;
        desc.name = "record";
        desc.record = &class_info_of<T>();
    }
    return desc;
}

TypeDesc& register_enum_desc(TypeDesc& desc, std::string_view name,
                             std::vector<std::pair<std::string, std::int32_t>> enumerators);

/// Converts a Value to an argument of type A; throws ValueError when it does not fit.
template <class A>
struct ArgumentFrom {
    using Stored = std::decay_t<A>;
    static Stored convert(const Value& value, std::size_t index) {
        Stored result{};
        if constexpr (std::is_same_v<Stored, std::string_view>) {
            static_assert(!std::is_same_v<Stored, std::string_view>,
                          "take std::string, not std::string_view");
        } else if (!type_of<Stored>().set_value(&result, value)) {
            throw ValueError("argument " + std::to_string(index + 1) + ": expected " +
                             type_of<Stored>().name + ", got " + value.kind_name());
        }
        return result;
    }
    static const TypeDesc* desc() { return &type_of<Stored>(); }
};
template <class T>
struct ArgumentFrom<T*> {
    using Stored = T*;
    static T* convert(const Value& value, std::size_t index) {
        if (value.is_none()) return nullptr;
        if (!value.is_object())
            throw ValueError("argument " + std::to_string(index + 1) + ": expected an object, got " +
                             value.kind_name());
        T* object = dynamic_cast<T*>(detail::resolve(value.as_object()));
        if (object == nullptr && value.as_object() != Handle{})
            throw ValueError("argument " + std::to_string(index + 1) + ": object is not a " +
                             class_info_of<T>().name);
        return object;
    }
    static const TypeDesc* desc() { return &type_of<Ref<T>>(); }
};

template <class R>
Value result_to_value(R&& result) {
    using D = std::decay_t<R>;
    if constexpr (std::is_pointer_v<D>) {
        return result == nullptr ? Value(Handle{}) : Value(result->handle());
    } else {
        return type_of<D>().get_value(&result);
    }
}

template <class R>
const TypeDesc* result_desc() {
    using D = std::decay_t<R>;
    if constexpr (std::is_void_v<D> || std::is_same_v<D, Routine>)
        return nullptr;
    else if constexpr (std::is_pointer_v<D>)
        return &type_of<Ref<std::remove_pointer_t<D>>>();
    else
        return &type_of<D>();
}

template <class Self, class R, class... A, class F>
OperationInfo make_operation(std::string_view name, F invoke) {
    OperationInfo op;
    op.name = std::string(name);
    op.parameters = {ArgumentFrom<A>::desc()...};
    op.result = result_desc<R>();
    if constexpr (std::is_same_v<R, Routine>) {
        static_assert(sizeof...(A) == 0, "routines started by name take no arguments");
        op.routine = true;
        op.start = [invoke](void* self) { return invoke(static_cast<Self*>(self)); };
        op.call = [invoke](void* self, std::span<const Value>) -> Value {
            (void)invoke(static_cast<Self*>(self));
            return {};
        };
    } else {
        op.call = [invoke](void* self, std::span<const Value> args) -> Value {
            if (args.size() != sizeof...(A))
                throw ValueError("expected " + std::to_string(sizeof...(A)) + " arguments, got " +
                                 std::to_string(args.size()));
            return [&]<std::size_t... I>(std::index_sequence<I...>)->Value {
                auto converted =
                    std::tuple<typename ArgumentFrom<A>::Stored...>{ArgumentFrom<A>::convert(args[I], I)...};
                if constexpr (std::is_void_v<R>) {
                    invoke(static_cast<Self*>(self), std::get<I>(converted)...);
                    return {};
                } else {
                    return result_to_value(invoke(static_cast<Self*>(self), std::get<I>(converted)...));
                }
            }
            (std::index_sequence_for<A...>{});
        };
    }
    return op;
}

}  // namespace detail

/// The description of type T (fields of that type use it).
template <class T>
const TypeDesc& type_of() {
    static TypeDesc desc = detail::make_type_desc<T>();
    return desc;
}

}  // namespace rw
