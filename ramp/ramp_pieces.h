#pragma once
// What the editor and the stored-ramp rebuild share: tilting a piece, attaching the next one at the
// current piece's end socket, marking the finish, and reading a built ramp's tilt steps back.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine.h"

class FirstTrack;

namespace ramp {

/// Pieces a ramp may have, the base counted.
inline constexpr std::int32_t k_max_pieces = 30;
/// Degrees per tilt step; step n turns a piece by n × −15 degrees about the world X axis.
inline constexpr float k_tilt_step_degrees = 15.0f;
/// Tilt steps the editor's buttons reach (0 to 12), and those a stored piece may hold (a whole turn).
inline constexpr std::int32_t k_top_tilt_step = 12;
inline constexpr std::int32_t k_tilt_steps_per_turn = 24;

/// The world rotation of tilt step `level`: Euler (level × −15, 0, 0) degrees.
rw::Quat tilt_rotation(std::int32_t level);

/// Attaches a copy of `piece` to `base`'s ramp after `current`: the copy becomes a child of the base at
/// `current`'s end socket (the world origin when `current` has no end socket) with `current`'s world
/// rotation; `current` joins the base's AllTracks and TracksLenth goes up by one. Returns the copy.
rw::SceneObject& attach_piece(FirstTrack& base, const rw::Transform& current, const rw::Template& piece);

/// Makes the first CheckPoint on `last_piece` or its active descendants the finish (LastPoint).
void mark_finish(rw::SceneObject& last_piece);

/// The base's editable pieces in the order they were attached: its children that carry a
/// TrackSocketHolder (the first editable piece is authored as the first of them).
std::vector<rw::Transform*> editable_pieces(const FirstTrack& base);

/// The tilt step (0 to 23) of `piece` relative to `base`: its turn about X, rounded to 15 degrees.
std::int32_t tilt_step(const rw::Transform& base, const rw::Transform& piece);

/// Builds a ramp from a copy of `base_template` as the editor would: the first editable piece takes
/// tilt step `steps[0]`, and each further step attaches a copy of `piece` and tilts it; the last piece's
/// checkpoint becomes the finish. Null when the base template has no FirstTrack or no editable piece
/// (the copy is destroyed again).
rw::SceneObject* build_ramp(const rw::Template& base_template, const rw::Template& piece,
                            std::span<const std::int32_t> steps);

}  // namespace ramp
