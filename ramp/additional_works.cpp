/*
 * Lets the player build a ramp piece by piece: Plus and Minus tilt the current piece,
 * AttachAnOther adds one and makes it current, and Done hands over the result, stores it and
 * leaves for another scene. `Ramp` points at the piece being edited and `Level` holds its tilt
 * step. The piece list and count live on the FirstTrack component, which must be set before
 * on_start runs.
 */
#include "ramp/additional_works.h"

#include <vector>

#include "game/keys.h"
#include "platform/store.h"
#include "play/support.h"
#include "ramp/customized_ramp_holder.h"
#include "ramp/ramp_pieces.h"
#include "ramp/stored_ramp.h"

namespace {
constexpr std::int32_t k_ramp_mode = 2;
constexpr int k_main_menu_build_index = 2;
}  // namespace

void AdditionalWorks::on_start() {
    rw::store().set_int(game::keys::SelectedModeIndex, k_ramp_mode);
    MaxTrackLimit = ramp::k_max_pieces;
    ::FirstTrack& base = *FirstTrack;
    // The base piece is entered as the first track, so it counts towards MaxTrackLimit. The type
    // is written `::FirstTrack` because the member of the same name hides it here.
    base.AllTracks.emplace_back(base.object());
    base.TracksLenth = 1;
}

void AdditionalWorks::on_update() {
    // Checked on each update against the shared count, so the attach button goes away however the
    // limit was reached.
    if (FirstTrack && FirstTrack->TracksLenth >= MaxTrackLimit) play::set_active(AttachBtn, false);
}

// Level stays between 0 and the top step, and a button hides when its end is reached. The else
// branch matters after AttachAnOther, which shows both buttons even when Level is already at the
// top: the press then changes no step and hides Plus again.
void AdditionalWorks::Plus() {
    if (Level <= ramp::k_top_tilt_step - 1) {
        ++Level;
        play::set_active(MinusBtn, true);
        if (Level == ramp::k_top_tilt_step) play::set_active(PlusBtn, false);
    } else {
        play::set_active(PlusBtn, false);
    }
    RotateRamp();
}

void AdditionalWorks::Minus() {
    if (Level >= 1) {
        --Level;
        play::set_active(PlusBtn, true);
        if (Level == 0) play::set_active(MinusBtn, false);
    } else {
        play::set_active(MinusBtn, false);
    }
    RotateRamp();
}

void AdditionalWorks::RotateRamp() {
    // The rotation is worked out from Level as a whole, not added to the current one, so repeated
    // presses build up no error.
    Ramp->set_rotation(ramp::tilt_rotation(Level));
}

void AdditionalWorks::AttachAnOther() {
    rw::SceneObject& added = ramp::attach_piece(*FirstTrack, *Ramp, *TrackPrefab);
    // From here on Plus and Minus act on the new piece. Level is not reset, so the next press
    // continues from the previous piece's step.
    Ramp = added.transform();
    play::set_active(MinusBtn, true);
    play::set_active(PlusBtn, true);
    if (OtherCamTarget) OtherCamTarget->transform().set_position(added.transform().position());
}

void AdditionalWorks::Done() {
    ::FirstTrack& base = *FirstTrack;
    // Ramp is the last piece attached, or the authored one if none was, so the finish goes at the
    // end of the track.
    if (Ramp) ramp::mark_finish(Ramp->object());
    CustomizedRampHolder::instance->SetRampCustomDesignRamp(&base.object(), false);
    // Kept for later runs once the holder has it; the holder rebuilds it from these steps.
    std::vector<std::int32_t> steps;
    // Steps are read back from the placed pieces relative to the base, because Level knows just
    // the current piece's tilt.
    for (const rw::Transform* piece : ramp::editable_pieces(base))
        steps.push_back(ramp::tilt_step(base.transform(), *piece));
    ramp::write_ramp(steps);
    rw::scenes::load(k_main_menu_build_index);
}

// Reloads without writing: a ramp is stored by Done alone, so the unfinished one is dropped.
void AdditionalWorks::Restart() {
    rw::scenes::load(rw::scenes::active_build_index());
}

void AdditionalWorks::reflect(rw::Reflect<AdditionalWorks>& r) {
    r.field("TrackPrefab", &AdditionalWorks::TrackPrefab).field("FirstTrack", &AdditionalWorks::FirstTrack);
    r.field("Ramp", &AdditionalWorks::Ramp).field("MaxTrackLimit", &AdditionalWorks::MaxTrackLimit);
    r.field("Level", &AdditionalWorks::Level);
    r.field("PlusBtn", &AdditionalWorks::PlusBtn).field("MinusBtn", &AdditionalWorks::MinusBtn);
    r.field("AttachBtn", &AdditionalWorks::AttachBtn)
        .field("OtherCamTarget", &AdditionalWorks::OtherCamTarget);
    r.op("Plus", &AdditionalWorks::Plus).op("Minus", &AdditionalWorks::Minus);
    r.op("RotateRamp", &AdditionalWorks::RotateRamp).op("AttachAnOther", &AdditionalWorks::AttachAnOther);
    r.op("Done", &AdditionalWorks::Done).op("Restart", &AdditionalWorks::Restart);
}
