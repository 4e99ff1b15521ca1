/*
 * Steps a car's paint and wheel choices through their lists and puts them on the model. The
 * component caches no index: the store holds each choice. A step therefore reads the index, writes
 * the next one and calls apply, which reads it back.
 */
#include "game/car_look.h"

#include "platform/reflect.h"
#include "platform/store.h"

namespace game {

namespace {
// An empty list also gives 0, which is then no valid entry, so callers check for emptiness before
// indexing.
std::int32_t stored_index(const std::string& key, std::size_t count) {
    const std::int32_t index = rw::store().get_int(key, 0);
    return index >= 0 && static_cast<std::size_t>(index) < count ? index : 0;
}
}  // namespace

std::int32_t CarLook::color_index() const {
    return stored_index(key + "Color", colors.size());
}
std::int32_t CarLook::wheel_index() const {
    return stored_index(key + "Wheel", wheels.size());
}

void CarLook::NextColor() {
    if (colors.empty() || key.empty()) return;
    // With three paints, a stored 2 becomes (2 + 1) % 3 = 0; a stored 7 reads as 0 and so steps to
    // 1.
    rw::store().set_int(key + "Color", static_cast<std::int32_t>(
                                           (static_cast<std::size_t>(color_index()) + 1) % colors.size()));
    apply();
}

void CarLook::NextWheel() {
    if (wheels.empty() || key.empty()) return;
    rw::store().set_int(key + "Wheel", static_cast<std::int32_t>(
                                           (static_cast<std::size_t>(wheel_index()) + 1) % wheels.size()));
    apply();
}

void CarLook::apply() {
    if (body && !colors.empty()) {
        if (rw::Material* paint = body->material())
            paint->set_color("_Color", colors[static_cast<std::size_t>(color_index())]);
    }
    if (!wheels.empty()) {
        // If the chosen mesh is null, the filters keep the wheels they already show.
        rw::Mesh* mesh = wheels[static_cast<std::size_t>(wheel_index())].get();
        for (const auto& filter : wheel_filters)
            if (filter && mesh != nullptr) filter->mesh = mesh;
    }
}

void CarLook::reflect(rw::Reflect<CarLook>& r) {
    r.field("key", &CarLook::key).field("colors", &CarLook::colors).field("wheels", &CarLook::wheels);
    r.field("body", &CarLook::body).field("wheel_filters", &CarLook::wheel_filters);
    r.property("color_index", &CarLook::color_index).property("wheel_index", &CarLook::wheel_index);
    r.op("NextColor", &CarLook::NextColor).op("NextWheel", &CarLook::NextWheel);
}

}  // namespace game
