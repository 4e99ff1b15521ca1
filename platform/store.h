#pragma once
// Saved progress: 32-bit integers and floats under string keys.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rw {

/// What a key holds in the store.
enum class StoreType { Int, Float };

/// One stored key, as listed by `Store::entries`.
struct StoreEntry {
    std::string key;
    StoreType type = StoreType::Int;
    std::int32_t int_value = 0;
    float float_value = 0.0f;
};

/// The persistent key-value store. A read names its default: a key that was never written, or that
/// holds the other type (an integer read of a float key and the reverse), reads as that default.
/// A write replaces the value and type at once; later reads in the same run see it. Callers never
/// flush: a write that has returned is durable.
class Store {
public:
    virtual ~Store() = default;

    virtual std::int32_t get_int(std::string_view key, std::int32_t default_value = 0) const = 0;
    virtual float get_float(std::string_view key, float default_value = 0.0f) const = 0;
    virtual void set_int(std::string_view key, std::int32_t value) = 0;
    virtual void set_float(std::string_view key, float value) = 0;

    /// True when the key holds a value of either type.
    virtual bool has_key(std::string_view key) const = 0;
    /// Removes one key; erasing an absent key does nothing.
    virtual void erase(std::string_view key) = 0;
    /// Removes every key.
    virtual void erase_all() = 0;
    /// Every stored key, sorted by key.
    virtual std::vector<StoreEntry> entries() const = 0;

    /// Runs `writes` and makes every write it does to this store one atomic group: whenever the game
    /// stops (killed, crashed), the save holds all of them or none. Reads inside see each write at
    /// once, as anywhere else. A group inside a group joins it. Use it wherever one player action
    /// changes several keys (a purchase: the balance and the ownership flag).
    virtual void atomic_group(const std::function<void()>& writes) = 0;
};

/// The store of the running world.
Store& store();

}  // namespace rw
