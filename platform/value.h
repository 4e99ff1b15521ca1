#pragma once
// A dynamically typed value: what reflection, scripts and bound button arguments pass around.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/object.h"
#include "platform/types.h"

namespace rw {

class Value {
public:
    using List = std::vector<Value>;
    using Data =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, Vec2, Vec3, Vec4, Handle, List>;

    Value() = default;
    Value(bool v) : m_data(v) {}
    Value(int v) : m_data(std::int64_t{v}) {}
    Value(std::int64_t v) : m_data(v) {}
    Value(float v) : m_data(double{v}) {}
    Value(double v) : m_data(v) {}
    Value(std::string v) : m_data(std::move(v)) {}
    Value(const char* v) : m_data(std::string(v)) {}
    Value(Vec2 v) : m_data(v) {}
    Value(Vec3 v) : m_data(v) {}
    Value(Vec4 v) : m_data(v) {}
    Value(Handle v) : m_data(v) {}
    Value(List v) : m_data(std::move(v)) {}

    bool is_none() const { return std::holds_alternative<std::monostate>(m_data); }
    bool is_bool() const { return std::holds_alternative<bool>(m_data); }
    bool is_int() const { return std::holds_alternative<std::int64_t>(m_data); }
    bool is_float() const { return std::holds_alternative<double>(m_data); }
    bool is_number() const { return is_int() || is_float(); }
    bool is_string() const { return std::holds_alternative<std::string>(m_data); }
    bool is_object() const { return std::holds_alternative<Handle>(m_data); }
    bool is_list() const { return std::holds_alternative<List>(m_data); }

    bool as_bool() const { return std::get<bool>(m_data); }
    std::int64_t as_int() const { return std::get<std::int64_t>(m_data); }
    /// The number as a double, for an integer or a float.
    double as_number() const { return is_int() ? static_cast<double>(as_int()) : std::get<double>(m_data); }
    const std::string& as_string() const { return std::get<std::string>(m_data); }
    Handle as_object() const { return std::get<Handle>(m_data); }
    const List& as_list() const { return std::get<List>(m_data); }

    const Data& data() const { return m_data; }

    /// A readable rendering: 3, 0.5, true, "text", [1, 2, 3], the object's name for an object.
    std::string to_string() const;
    /// The name of the kind of value held ("integer", "float", "string", ...).
    std::string kind_name() const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    Data m_data;
};

}  // namespace rw
