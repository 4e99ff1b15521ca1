#pragma once
// A store that lives in memory only: the backend for unit tests and scenario runs, and the read cache
// of the SQLite store.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/store.h"

namespace rw::runtime {

/// Keeps every value in a hash map. Reads do not allocate; a write allocates only for a new key.
/// Not thread-safe: one thread (the game's) uses a store.
class MemoryStore final : public Store {
public:
    std::int32_t get_int(std::string_view key, std::int32_t default_value = 0) const override;
    float get_float(std::string_view key, float default_value = 0.0f) const override;
    void set_int(std::string_view key, std::int32_t value) override;
    void set_float(std::string_view key, float value) override;
    bool has_key(std::string_view key) const override;
    void erase(std::string_view key) override;
    void erase_all() override;
    std::vector<StoreEntry> entries() const override;
    /// Nothing in memory survives the process, so any group is whole: it just runs `writes`.
    void atomic_group(const std::function<void()>& writes) override { writes(); }

    /// Makes room for `count` keys, so that loading a save rehashes once.
    void reserve(std::size_t count);

private:
    struct Value {
        StoreType type = StoreType::Int;
        std::int32_t int_value = 0;
        float float_value = 0.0f;
    };

    // Transparent hash and equality let `find` take a string_view without building a std::string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };

    const Value* find(std::string_view key) const;
    Value& slot(std::string_view key);

    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> m_values;
};

}  // namespace rw::runtime
