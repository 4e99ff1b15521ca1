#pragma once
// The ramp editor: attaches track pieces at the current piece's end socket, tilts the current piece in
// 15-degree steps, hands the finished ramp to the persistent holder, or starts over.

#include <cstdint>

#include "platform/engine.h"
#include "ramp/first_track.h"

class AdditionalWorks : public rw::Component {
public:
    /// The track piece: a TrackSocketHolder, and a CheckPoint on it or below it.
    rw::Ref<rw::Template> TrackPrefab;
    /// The base piece: parent of every attached piece.
    rw::Ref<::FirstTrack> FirstTrack;
    /// The current piece: the one that tilts and whose end socket takes the next piece.
    rw::Ref<rw::Transform> Ramp;
    /// Piece limit, the base counted; 30 from start.
    std::int32_t MaxTrackLimit = 0;
    /// Tilt step of the current piece, 0 to 12.
    std::int32_t Level = 0;
    rw::Ref<rw::SceneObject> PlusBtn;
    rw::Ref<rw::SceneObject> MinusBtn;
    rw::Ref<rw::SceneObject> AttachBtn;
    /// The point the editor camera frames; moved to each new piece.
    rw::Ref<rw::SceneObject> OtherCamTarget;

    /// Stores mode 2, sets the limit and counts the base as the ramp's first piece.
    void on_start() override;
    /// Hides the attach button once the ramp has reached the limit.
    void on_update() override;

    /// Tilts the current piece one step up (down); each button hides itself at its end of the range.
    void Plus();
    void Minus();
    /// Sets the current piece's world rotation to the tilt of Level.
    void RotateRamp();
    /// Attaches a new piece at the current piece's end socket; it becomes the current piece.
    void AttachAnOther();
    /// Makes the last piece's checkpoint the finish, keeps the ramp in the save, hands it to the holder
    /// inactive and loads the main menu.
    void Done();
    /// Loads the editor's scene again; the ramp being built goes with it.
    void Restart();

    static void reflect(rw::Reflect<AdditionalWorks>& r);
};
