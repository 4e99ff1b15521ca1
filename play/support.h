#pragma once
// Small pieces shared by the play components.

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/engine.h"

namespace play {

/// The entry of a per-level (or per-car) list for `index`. A stored index that has no entry (level 10
/// after the last level's next-level button, or a value from an edited save) reads the first entry
/// instead; an empty list yields null.
template <class T>
const T* entry_or_first(const std::vector<T>& list, int index) {
    if (list.empty()) return nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return &list.front();
    return &list[static_cast<std::size_t>(index)];
}

/// A stored counter plus an amount, held at the 32-bit limits instead of overflowing: a save edited up
/// to the largest balance stays there rather than wrapping round to a negative one.
inline std::int32_t add_stored(std::int32_t value, std::int32_t amount) {
    const std::int64_t sum = std::int64_t{value} + amount;
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

/// Sets an authored object's active flag; does nothing when the reference is empty.
inline void set_active(const rw::Ref<rw::SceneObject>& object, bool active) {
    if (object) object->set_active(active);
}

}  // namespace play
