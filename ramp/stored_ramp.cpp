#include "ramp/stored_ramp.h"

#include <utility>

#include "platform/store.h"
#include "platform/system.h"
#include "ramp/customized_ramp_holder.h"
#include "ramp/ramp_pieces.h"

namespace ramp {

std::string tilt_key(std::size_t piece) {
    return std::string(k_tilt_key_prefix) + std::to_string(piece);
}

void write_ramp(std::span<const std::int32_t> steps) {
    // One atomic group: a run cut short leaves the old ramp or the new one, never a mix.
    rw::Store& store = rw::store();
    store.atomic_group([&] {
        for (std::size_t i = 0; i < steps.size(); ++i) store.set_int(tilt_key(i), steps[i]);
        store.set_int(k_pieces_key, static_cast<std::int32_t>(steps.size()));
    });
}

std::optional<std::vector<std::int32_t>> read_stored_ramp() {
    const rw::Store& store = rw::store();
    if (!store.has_key(k_pieces_key)) return std::nullopt;
    const auto ignored = [](const std::string& why) {
        rw::log_warning("Stored custom ramp ignored: " + why);
        return std::nullopt;
    };
    // A missing key, or one that holds a float, reads as the default -1, which is no count and no step.
    const std::int32_t count = store.get_int(k_pieces_key, -1);
    if (count < 1)
        return ignored(std::string(k_pieces_key) + " is not a piece count from 1 to " +
                       std::to_string(k_max_pieces));
    if (count > k_max_pieces)
        return ignored(std::string(k_pieces_key) + " is " + std::to_string(count) + ", more than " +
                       std::to_string(k_max_pieces) + " pieces");
    std::vector<std::int32_t> steps;
    steps.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const std::string key = tilt_key(i);
        const std::int32_t step = store.get_int(key, -1);
        if (step < 0 || step >= k_tilt_steps_per_turn)
            return ignored(key + " is not a tilt step from 0 to " +
                           std::to_string(k_tilt_steps_per_turn - 1));
        steps.push_back(step);
    }
    return steps;
}

}  // namespace ramp

void StoredRamp::on_start() {
    auto* holder = get_component<CustomizedRampHolder>();
    // A second holder removes itself; only the registered one builds the ramp.
    if (holder == nullptr || CustomizedRampHolder::instance.get() != holder || holder->AnyCustomRampExists())
        return;
    const std::optional<std::vector<std::int32_t>> steps = ramp::read_stored_ramp();
    if (!steps || !BasePrefab || !TrackPrefab) return;
    if (rw::SceneObject* built = ramp::build_ramp(*BasePrefab, *TrackPrefab, *steps))
        holder->SetRampCustomDesignRamp(built, false);
}
