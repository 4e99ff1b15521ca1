#pragma once
// Small pieces shared by the play components.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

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

/// The text a component shows on a label every frame, kept from one frame to the next: it is built again
/// only when the value it shows has changed, and written only when the label holds something else.
template <class Value>
class LabelText {
public:
    /// Sets `label`, when set, to `format(value)`.
    template <class Format>
    void show(const rw::Ref<rw::Text>& label, const Value& value, Format&& format) {
        if (!m_built || !(value == m_value)) {
            m_text = format(value);
            m_value = value;
            m_built = true;
        }
        if (rw::Text* text = label.get(); text != nullptr && text->text != m_text) text->text = m_text;
    }

private:
    Value m_value{};
    std::string m_text;
    bool m_built = false;
};

}  // namespace play
