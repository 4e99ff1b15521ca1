#include "combat/contact_event.h"

#include <algorithm>

#include "platform/reflect.h"

void ContactEvent::on_contact_begin(const rw::Contact& contact) {
    if (fired || contact.other_object == nullptr) return;
    const rw::SceneObject& other = *contact.other_object;
    if (std::none_of(tags.begin(), tags.end(),
                     [&](const std::string& tag) { return other.compare_tag(tag); }))
        return;
    if (glm::length(contact.relative_velocity) < minimum_speed) return;
    fired = true;
    // A listener may remove this object (a shatter does); run from a copy.
    const std::vector<rw::Listener> listeners = on_contact;
    for (const rw::Listener& listener : listeners) listener.invoke();
}
