/*
 * Keeps one typed value per key; reads go through one lookup and writes through another that
 * creates the entry if needed.
 */
#include "runtime/store/memory_store.h"

#include <algorithm>

namespace rw::runtime {

const MemoryStore::Value* MemoryStore::find(std::string_view key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

MemoryStore::Value& MemoryStore::slot(std::string_view key) {
    // Looking up first means a std::string is built only for a new key.
    if (const auto it = m_values.find(key); it != m_values.end()) return it->second;
    return m_values.emplace(std::string(key), Value{}).first->second;
}

std::int32_t MemoryStore::get_int(std::string_view key, std::int32_t default_value) const {
    const Value* value = find(key);
    // There is no conversion between types: a key holding a float yields the default here,
    // although has_key reports it.
    return value != nullptr && value->type == StoreType::Int ? value->int_value : default_value;
}

float MemoryStore::get_float(std::string_view key, float default_value) const {
    const Value* value = find(key);
    return value != nullptr && value->type == StoreType::Float ? value->float_value : default_value;
}

void MemoryStore::set_int(std::string_view key, std::int32_t value) {
    // Replaces the whole value, type included: after set_float("a", 1.5) and set_int("a", 3),
    // get_float("a", 0) gives 0.
    slot(key) = Value{StoreType::Int, value, 0.0f};
}

void MemoryStore::set_float(std::string_view key, float value) {
    slot(key) = Value{StoreType::Float, 0, value};
}

bool MemoryStore::has_key(std::string_view key) const {
    return find(key) != nullptr;
}

void MemoryStore::erase(std::string_view key) {
    if (const auto it = m_values.find(key); it != m_values.end()) m_values.erase(it);
}

void MemoryStore::erase_all() {
    m_values.clear();
}

std::vector<StoreEntry> MemoryStore::entries() const {
    std::vector<StoreEntry> result;
    result.reserve(m_values.size());
    for (const auto& [key, value] : m_values) {
        result.push_back(StoreEntry{key, value.type, value.int_value, value.float_value});
    }
    // The hash map has no defined order; sorting by its unique keys gives the same list for the
    // same contents.
    std::sort(result.begin(), result.end(),
              [](const StoreEntry& a, const StoreEntry& b) { return a.key < b.key; });
    return result;
}

void MemoryStore::reserve(std::size_t count) {
    m_values.reserve(count);
}

}  // namespace rw::runtime
