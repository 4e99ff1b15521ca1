/*
 * Turns a list of tilt steps into a chain of pieces, and reads such a chain back. build_ramp tilts
 * the base's authored piece, then attaches and tilts one copy for each further step. A piece must
 * have its tilt before the next is attached, because tilting can move the end socket that the next
 * origin is placed on.
 */
#include "ramp/ramp_pieces.h"

#include <cmath>

#include "platform/math.h"
#include "play/check_point.h"
#include "ramp/first_track.h"
#include "ramp/track_socket_holder.h"

namespace ramp {

rw::Quat tilt_rotation(std::int32_t level) {
    return rw::math::euler(static_cast<float>(level) * -k_tilt_step_degrees, 0.0f, 0.0f);
}

rw::SceneObject& attach_piece(FirstTrack& base, const rw::Transform& current, const rw::Template& piece) {
    rw::SceneObject& added = rw::spawn(piece);
    added.transform().set_parent(&base.transform(), true);
    // A piece without a socket holder has no end socket either: the new piece goes to the origin.
    const auto* sockets = current.object().get_component<TrackSocketHolder>();
    added.transform().set_position(sockets != nullptr ? sockets->getNextPostion() : rw::Vec3{0.0f});
    added.transform().set_rotation(current.rotation());
    // The piece being left joins the list, not the new one: three steps end with the base, first
    // and second pieces listed and a TracksLenth of 3.
    base.AllTracks.emplace_back(current.object());
    ++base.TracksLenth;
    return added;
}

void mark_finish(rw::SceneObject& last_piece) {
    if (auto* finish = last_piece.get_component_in_children<CheckPoint>())
        finish->type = CheckPointType::LastPoint;
}

std::vector<rw::Transform*> editable_pieces(const FirstTrack& base) {
    std::vector<rw::Transform*> pieces;
    for (rw::SceneObject* child : base.object().children())
        if (child->get_component<TrackSocketHolder>() != nullptr) pieces.push_back(&child->transform());
    return pieces;
}

std::int32_t tilt_step(const rw::Transform& base, const rw::Transform& piece) {
    // A turn about X alone is (cos a/2, sin a/2, 0, 0); the sign of the quaternion only adds a whole turn.
    const rw::Quat relative = glm::inverse(base.rotation()) * piece.rotation();
    const float degrees = glm::degrees(2.0f * std::atan2(relative.x, relative.w));
    const auto step = static_cast<std::int32_t>(std::lround(-degrees / k_tilt_step_degrees));
    // In C++ the remainder keeps the sign: a turn read as 60 degrees gives step -4, and adding 24
    // before the second remainder makes it 20.
    return ((step % k_tilt_steps_per_turn) + k_tilt_steps_per_turn) % k_tilt_steps_per_turn;
}

rw::SceneObject* build_ramp(const rw::Template& base_template, const rw::Template& piece,
                            std::span<const std::int32_t> steps) {
    rw::SceneObject& base_object = rw::spawn(base_template);
    auto* base = base_object.get_component<FirstTrack>();
    const std::vector<rw::Transform*> authored =
        base != nullptr ? editable_pieces(*base) : std::vector<rw::Transform*>{};
    // The front() calls below need at least one piece and one step.
    if (authored.empty() || steps.empty()) {
        rw::destroy_now(base_object);
        return nullptr;
    }
    base->AllTracks.assign(1, rw::Ref<rw::SceneObject>(base_object));
    base->TracksLenth = 1;
    const rw::Quat level = base_object.transform().rotation();
    rw::Transform* current = authored.front();
    current->set_rotation(level * tilt_rotation(steps.front()));
    for (const std::int32_t step : steps.subspan(1)) {
        current = &attach_piece(*base, *current, piece).transform();
        // Measured from the base and replacing the rotation copied from the previous piece, so
        // steps do not add up.
        current->set_rotation(level * tilt_rotation(step));
    }
    mark_finish(current->object());
    return &base_object;
}

}  // namespace ramp
