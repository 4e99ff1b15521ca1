#pragma once
// A store that records how writes arrive: each one alone, or together in an atomic group.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store.h"

namespace rw::test {

/// Serves every call from `target` and records the keys written, one entry per unit that reaches a save
/// whole: a write outside any group is a unit of one key; an atomic group, with the groups inside it,
/// is one unit.
class GroupRecordingStore final : public Store {
public:
    explicit GroupRecordingStore(Store& target) : m_target(target) {}

    std::vector<std::vector<std::string>> units;

    std::int32_t get_int(std::string_view key, std::int32_t default_value = 0) const override {
        return m_target.get_int(key, default_value);
    }
    float get_float(std::string_view key, float default_value = 0.0f) const override {
        return m_target.get_float(key, default_value);
    }
    void set_int(std::string_view key, std::int32_t value) override {
        record(key);
        m_target.set_int(key, value);
    }
    void set_float(std::string_view key, float value) override {
        record(key);
        m_target.set_float(key, value);
    }
    bool has_key(std::string_view key) const override { return m_target.has_key(key); }
    void erase(std::string_view key) override {
        record(key);
        m_target.erase(key);
    }
    void erase_all() override {
        record("*");
        m_target.erase_all();
    }
    std::vector<StoreEntry> entries() const override { return m_target.entries(); }
    void atomic_group(const std::function<void()>& writes) override {
        if (m_depth++ == 0) units.emplace_back();
        try {
            writes();
        } catch (...) {
            --m_depth;
            throw;
        }
        --m_depth;
    }

private:
    void record(std::string_view key) {
        if (m_depth == 0) units.emplace_back();
        units.back().emplace_back(key);
    }

    Store& m_target;
    int m_depth = 0;
};

}  // namespace rw::test
