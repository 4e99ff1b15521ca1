#pragma once
// Reflection: each component, record and data asset lists its designer fields, properties and named
// operations once. That one table serves content loading, spawning (copy and remap), delayed calls and
// routines by name, button listeners and the scenario runner.
//
// A class lists its members in a static `reflect`, and its folder registers the class once at start-up:
//
//     class Beacon : public rw::Component {
//     public:
//         float range = 40.0f;
//         rw::Ref<rw::Transform> target;
//         static rw::Ref<Beacon> instance;
//         void Blink();
//         static void reflect(rw::Reflect<Beacon>& r) {
//             r.field("range", &Beacon::range).field("target", &Beacon::target);
//             r.op("Blink", &Beacon::Blink).static_field("instance", &Beacon::instance);
//         }
//     };
//     rw::TypeRegistry::instance().component<Beacon>("Beacon");  // in the folder's register_types()
//
// The tables the engine builds from this, and the templates that build them, are in
// platform/detail/reflect_impl.h.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/detail/reflect_impl.h"

namespace rw {

/// Builder passed to each class's static `reflect`: lists fields, properties and operations under the
/// names content, scripts and delayed calls use.
template <class C>
class Reflect {
public:
    explicit Reflect(ClassInfo& info) : m_info(info) {}

    /// A designer field: loaded from content, copied on spawn, readable and writable by scripts.
    template <class B, class M>
    Reflect& field(std::string_view name, M B::*member) {
        static_assert(std::is_base_of_v<B, C>);
        FieldInfo f;
        f.name = std::string(name);
        f.type = &type_of<M>();
        f.address = [member](void* self) -> void* { return &(static_cast<C*>(self)->*member); };
        m_info.fields.push_back(std::move(f));
        m_members_at_field = member_count();
        return *this;
    }

    /// The smallest value the field just listed may take (each item, for a list of numbers):
    /// `r.field("Total_Enemy", &GameManager::Total_Enemy).min(1)`.
    Reflect& min(double lowest) {
        range_field().minimum = lowest;
        return *this;
    }
    /// The largest value the field just listed may take.
    Reflect& max(double highest) {
        range_field().maximum = highest;
        return *this;
    }

    /// A property: a getter and a setter whose rule runs on every script write.
    template <class G, class S>
    Reflect& property(std::string_view name, G getter, S setter) {
        using T = std::decay_t<std::invoke_result_t<G, C&>>;
        property(name, getter);
        m_info.properties.back().set = [setter](void* self, const Value& v) {
            T value{};
            if (!type_of<T>().set_value(&value, v)) return false;
            std::invoke(setter, *static_cast<C*>(self), value);
            return true;
        };
        return *this;
    }

    /// A read-only property.
    template <class G>
    Reflect& property(std::string_view name, G getter) {
        using T = std::decay_t<std::invoke_result_t<G, C&>>;
        PropertyInfo p;
        p.name = std::string(name);
        p.type = &type_of<T>();
        p.get = [getter](void* self) {
            T value = std::invoke(getter, *static_cast<C*>(self));
            return type_of<T>().get_value(&value);
        };
        m_info.properties.push_back(std::move(p));
        return *this;
    }

    /// A named operation: a button handler, a delayed-call target, or a routine (returns Routine).
    /// Overloads share a name and differ in their number of arguments.
    template <class B, class R, class... A>
    Reflect& op(std::string_view name, R (B::*fn)(A...)) {
        static_assert(std::is_base_of_v<B, C>);
        m_info.operations.push_back(
            detail::make_operation<C, R, A...>(name, [fn](C* self, auto&&... args) -> R {
                return (self->*fn)(std::forward<decltype(args)>(args)...);
            }));
        m_info.operations.back().member = detail::member_key(fn);
        return *this;
    }
    template <class B, class R, class... A>
    Reflect& op(std::string_view name, R (B::*fn)(A...) const) {
        static_assert(std::is_base_of_v<B, C>);
        m_info.operations.push_back(
            detail::make_operation<C, R, A...>(name, [fn](C* self, auto&&... args) -> R {
                return (self->*fn)(std::forward<decltype(args)>(args)...);
            }));
        m_info.operations.back().member = detail::member_key(fn);
        return *this;
    }

    /// A class-wide field; reset to its starting value whenever a new world begins.
    template <class M>
    Reflect& static_field(std::string_view name, M* address) {
        StaticFieldInfo s;
        s.name = std::string(name);
        s.type = &type_of<M>();
        s.address = address;
        if constexpr (std::is_copy_assignable_v<M>) {
            s.reset = [address, initial = *address]() { *address = initial; };
        }
        m_info.static_fields.push_back(std::move(s));
        return *this;
    }

    /// A class-wide read-only property (computed on every read, e.g. a lazily found instance).
    template <class G>
    Reflect& static_property(std::string_view name, G getter) {
        using R = std::invoke_result_t<G>;
        m_info.static_operations.push_back(
            detail::make_operation<void, R>(name, [getter](void*) -> R { return getter(); }));
        m_info.static_operations.back().name = "get:" + std::string(name);
        return *this;
    }

    /// A class-wide operation.
    template <class R, class... A>
    Reflect& static_op(std::string_view name, R (*fn)(A...)) {
        m_info.static_operations.push_back(detail::make_operation<void, R, A...>(
            name, [fn](void*, auto&&... args) -> R { return fn(std::forward<decltype(args)>(args)...); }));
        return *this;
    }

    /// Declares that C extends another reflected class, whose members it inherits.
    template <class Base>
    Reflect& base() {
        static_assert(std::is_base_of_v<Base, C>);
        m_info.base = &class_info_of<Base>();
        return *this;
    }

private:
    std::size_t member_count() const {
        return m_info.fields.size() + m_info.properties.size() + m_info.operations.size() +
               m_info.static_fields.size() + m_info.static_operations.size();
    }
    FieldInfo& range_field() {
        if (m_info.fields.empty() || m_members_at_field != member_count())
            throw std::logic_error(m_info.name + ": min and max follow the field they limit");
        FieldInfo& f = m_info.fields.back();
        const TypeDesc* t = f.type->kind == ValueKind::List ? f.type->element : f.type;
        if (t->kind != ValueKind::Int && t->kind != ValueKind::Float)
            throw std::logic_error(m_info.name + "." + f.name + ": only number fields have a range");
        return f;
    }

    ClassInfo& m_info;
    std::size_t m_members_at_field = 0;
};

/// The process-wide table of reflected classes, by name. Game folders register their classes once at
/// start-up; a name can be registered only once.
class TypeRegistry {
public:
    static TypeRegistry& instance();

    template <class T>
    void component(std::string_view name) {
        ClassInfo& info = class_info_of<T>();
        if (!begin(info, name, ClassKind::Component)) return;
        fill_object_class<T>(info);
        info.create = []() -> Object* { return new T(); };
        info.clone = [](const Object& source) -> Object* { return new T(static_cast<const T&>(source)); };
        info.hooks = hooks_of<T>();
        Reflect<T> r(info);
        if constexpr (detail::HasReflect<T>) T::reflect(r);
        finish(info);
    }

    template <class T>
    void record(std::string_view name) {
        ClassInfo& info = class_info_of<T>();
        if (!begin(info, name, ClassKind::Record)) return;
        Reflect<T> r(info);
        T::reflect(r);
        finish(info);
    }

    /// A data asset class (loaded from a content file of kind "data").
    template <class T>
    void data_asset(std::string_view name) {
        ClassInfo& info = class_info_of<T>();
        if (!begin(info, name, ClassKind::Asset)) return;
        fill_object_class<T>(info);
        info.create = []() -> Object* { return new T(); };
        Reflect<T> r(info);
        if constexpr (detail::HasReflect<T>) T::reflect(r);
        finish(info);
    }

    /// An engine class that content can reference but not create (scene objects, assets).
    template <class T>
    void object_class(std::string_view name, ClassKind kind) {
        ClassInfo& info = class_info_of<T>();
        if (!begin(info, name, kind)) return;
        fill_object_class<T>(info);
        Reflect<T> r(info);
        if constexpr (detail::HasReflect<T>) T::reflect(r);
        finish(info);
    }

    template <class E>
    void enumeration(std::string_view name, std::vector<std::pair<std::string, E>> values) {
        std::vector<std::pair<std::string, std::int32_t>> raw;
        raw.reserve(values.size());
        for (auto& [n, v] : values) raw.emplace_back(n, static_cast<std::int32_t>(v));
        detail::register_enum_desc(const_cast<TypeDesc&>(type_of<E>()), name, std::move(raw));
    }

    const ClassInfo* find(std::string_view name) const;
    const std::vector<const ClassInfo*>& classes() const { return m_classes; }
    /// Resets every class-wide field to its starting value (a new world begins).
    void reset_statics() const;
    /// Problems with the registered tables (a field whose record or target class was never registered,
    /// a duplicate member name); empty when all is well.
    std::vector<std::string> validate() const;

private:
    template <class T>
    static void fill_object_class(ClassInfo& info) {
        info.is_instance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
        info.self = [](Object* o) -> void* { return static_cast<T*>(o); };
    }
    template <class T>
    static HookSet hooks_of();

    bool begin(ClassInfo& info, std::string_view name, ClassKind kind);
    void finish(ClassInfo& info);

    std::vector<const ClassInfo*> m_classes;
};

}  // namespace rw
