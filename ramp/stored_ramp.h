#pragma once
// The finished ramp in the save: its editable pieces' tilt steps, written on "done" and built again
// after the holder starts in a later run.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/keys.h"
#include "platform/engine.h"

namespace ramp {

/// Save keys (game/keys.h): the number of editable pieces (1 to 30), and one tilt step (0 to 23) per piece
/// under "CustomRampTilt0", "CustomRampTilt1", ... Keys past the count are left from longer ramps and
/// never read.
inline constexpr std::string_view k_pieces_key = game::keys::CustomRampPieces;
inline constexpr std::string_view k_tilt_key_prefix = game::keys::CustomRampTilt;
std::string tilt_key(std::size_t piece);

/// Writes the ramp's piece count and tilt steps to the save together.
void write_ramp(std::span<const std::int32_t> steps);

/// The stored ramp's tilt steps; none when no ramp is stored, or when the stored one is unreadable or
/// too long (then one warning line says why).
std::optional<std::vector<std::int32_t>> read_stored_ramp();

}  // namespace ramp

/// Builds the stored ramp again and hands it to the holder on its own object, inactive. It sits on the
/// holder's object after the CustomizedRampHolder, so it starts after the holder has cleared LastRamp.
class StoredRamp : public rw::Component {
public:
    /// The base piece (with its first editable piece) and the piece the editor attaches.
    rw::Ref<rw::Template> BasePrefab;
    rw::Ref<rw::Template> TrackPrefab;

    void on_start() override;

    static void reflect(rw::Reflect<StoredRamp>& r) {
        r.field("BasePrefab", &StoredRamp::BasePrefab).field("TrackPrefab", &StoredRamp::TrackPrefab);
    }
};
