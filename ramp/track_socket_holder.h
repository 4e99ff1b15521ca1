#pragma once
// The socket markers of a track piece: where the piece starts and where the next piece's origin goes.

#include "platform/engine.h"

class TrackSocketHolder : public rw::Component {
public:
    /// The end socket: where the next piece's origin goes.
    rw::Ref<rw::Transform> NextPointRef;
    /// The start socket.
    rw::Ref<rw::Transform> PrevPointRef;

    /// World position of the end socket; the zero vector when it is not set.
    rw::Vec3 getNextPostion() const { return NextPointRef ? NextPointRef->position() : rw::Vec3{0.0f}; }
    /// World position of the start socket; the zero vector when it is not set.
    rw::Vec3 GetPrevPosition() const { return PrevPointRef ? PrevPointRef->position() : rw::Vec3{0.0f}; }

    static void reflect(rw::Reflect<TrackSocketHolder>& r) {
        r.field("NextPointRef", &TrackSocketHolder::NextPointRef)
            .field("PrevPointRef", &TrackSocketHolder::PrevPointRef);
        r.op("getNextPostion", &TrackSocketHolder::getNextPostion)
            .op("GetPrevPosition", &TrackSocketHolder::GetPrevPosition);
    }
};
