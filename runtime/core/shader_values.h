#pragma once
// The global shader values of a world, indexed by shader-value id (platform/render.h), so a frame's
// writes are array stores; names are read through the ids.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render.h"

namespace rw::runtime {

/// One global shader value.
struct ShaderValue {
    enum class Type { Float, Vector, Matrix } type = Type::Float;
    float number = 0.0f;
    Vec4 vector{0.0f};
    Mat4 matrix{1.0f};
};

/// The values written so far, each under its id; a value stays until overwritten.
class ShaderValues {
public:
    /// The slot of `property`, made (unset) when the world has not held it yet; marks it written.
    ShaderValue& write(ShaderProperty property) {
        const std::size_t index = property.id();
        if (index >= m_slots.size()) m_slots.resize(index + 1);
        Slot& slot = m_slots[index];
        if (!slot.written) {
            slot.written = true;
            slot.name = property.name();
            ++m_count;
        }
        return slot.value;
    }
    /// The value written under `property`, or null.
    const ShaderValue* find(ShaderProperty property) const {
        const std::size_t index = property.id();
        return index < m_slots.size() && m_slots[index].written ? &m_slots[index].value : nullptr;
    }
    /// The value written under `name`, or null.
    const ShaderValue* find(std::string_view name) const { return find(shader_id(name)); }
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }

    /// Walks the written values in id order as (name, value) pairs:
    /// `for (const auto& [name, value] : world.shader_values)`.
    class Iterator {
    public:
        Iterator(const ShaderValues& values, std::size_t index) : m_values(&values), m_index(index) {
            skip();
        }
        std::pair<std::string_view, const ShaderValue&> operator*() const {
            return {m_values->m_slots[m_index].name, m_values->m_slots[m_index].value};
        }
        Iterator& operator++() {
            ++m_index;
            skip();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        void skip() {
            while (m_index < m_values->m_slots.size() && !m_values->m_slots[m_index].written) ++m_index;
        }
        const ShaderValues* m_values;
        std::size_t m_index;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, m_slots.size()}; }

private:
    struct Slot {
        ShaderValue value;
        std::string_view name;
        bool written = false;
    };
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

}  // namespace rw::runtime
