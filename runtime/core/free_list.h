#pragma once
// Slot tables that reuse freed slots: the handle table and the scheduler's entries and routines.

#include <cstdint>
#include <vector>

#include "platform/assert.h"

namespace rw::runtime {

/// The index of a slot for a new item: the slot freed last when there is one, else a default slot
/// appended to `slots`.
template <class Slot>
std::uint32_t take_slot(std::vector<Slot>& slots, std::vector<std::uint32_t>& free_slots) {
    if (free_slots.empty()) {
        slots.emplace_back();
        return static_cast<std::uint32_t>(slots.size() - 1);
    }
    const std::uint32_t index = free_slots.back();
    RW_ASSERT(index < slots.size(), "a free slot index past the end of its table");
    free_slots.pop_back();
    return index;
}

}  // namespace rw::runtime
