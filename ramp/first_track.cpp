#include "ramp/first_track.h"

void FirstTrack::on_update() {
    if (!InGamePlay) return;
    if (!IsOut()) {
        Count = 0.0f;
        CountDownTime = 0.0f;
        if (CountDownObj) rw::destroy_now(*CountDownObj);
        return;
    }
    if (Count < k_off_ramp_seconds) {
        Count += rw::time::delta();
        return;
    }
    if (!CountDownObj && CountDownPrefab) CountDownObj = rw::spawn(*CountDownPrefab);
    if (CountDownTime < k_countdown_seconds) {
        CountDownTime += rw::time::delta();
        return;
    }
    if (CountDownObj) rw::destroy_now(*CountDownObj);
    Reset();
    InGamePlay = false;
}

namespace {

/// The world pose of `t` composed up its parents with quaternions, and whether every level keeps
/// distances (no scale anywhere on the way).
struct RigidPose {
    rw::Vec3 position;
    rw::Quat rotation;
    bool rigid;
};

RigidPose world_pose(const rw::Transform& t) {
    RigidPose pose{t.local_position(), t.local_rotation(), t.local_scale() == rw::Vec3{1.0f}};
    for (const rw::Transform* above = t.parent(); above != nullptr; above = above->parent()) {
        pose.position =
            above->local_position() + above->local_rotation() * (above->local_scale() * pose.position);
        pose.rotation = above->local_rotation() * pose.rotation;
        pose.rigid = pose.rigid && above->local_scale() == rw::Vec3{1.0f};
    }
    return pose;
}

}  // namespace

bool FirstTrack::IsOut() const {
    const rw::VehicleController* watched = car.get();
    if (watched == nullptr) return true;
    constexpr float on_ramp_squared = k_on_ramp_distance * k_on_ramp_distance;
    const auto within_reach = [](rw::Vec3 offset) { return glm::dot(offset, offset) <= on_ramp_squared; };
    const rw::Vec3 car_position = watched->transform().position();
    const RigidPose base = world_pose(transform());
    if (!base.rigid) {
        for (const rw::Ref<rw::SceneObject>& track : AllTracks)
            if (const rw::SceneObject* piece = track.get())
                if (within_reach(piece->transform().position() - car_position)) return false;
        return true;
    }
    // Attached pieces are children of this base, so their local positions are their origins in the
    // base's frame, where distances are the world's: the car changes frame once instead of every piece.
    // Pieces elsewhere are left to a second pass, which keeps this loop free of calls.
    const rw::Quat to_base = glm::conjugate(base.rotation);  // a unit quaternion's inverse
    const rw::Vec3 car_in_base = to_base * (car_position - base.position);
    const rw::SceneObject* self = &object();
    bool elsewhere = false;
    for (const rw::Ref<rw::SceneObject>& track : AllTracks) {
        const rw::SceneObject* piece = track.get();
        if (piece == nullptr) continue;
        if (piece->parent() == self) {
            if (within_reach(piece->transform().local_position() - car_in_base)) return false;
        } else if (piece == self) {
            if (within_reach(car_in_base)) return false;
        } else {
            elsewhere = true;
        }
    }
    if (!elsewhere) return true;
    for (const rw::Ref<rw::SceneObject>& track : AllTracks) {
        const rw::SceneObject* piece = track.get();
        if (piece != nullptr && piece != self && piece->parent() != self &&
            within_reach(piece->transform().position() - car_position))
            return false;
    }
    return true;
}

void FirstTrack::Reset() {
    Count = 0.0f;
    CountDownTime = 0.0f;
    if (CountDownObj) rw::destroy(*CountDownObj);
}

void FirstTrack::reflect(rw::Reflect<FirstTrack>& r) {
    r.field("CountDownPrefab", &FirstTrack::CountDownPrefab).field("CountDownObj", &FirstTrack::CountDownObj);
    r.field("TracksLenth", &FirstTrack::TracksLenth).field("AllTracks", &FirstTrack::AllTracks);
    r.field("InGamePlay", &FirstTrack::InGamePlay).field("Count", &FirstTrack::Count);
    r.field("CountDownTime", &FirstTrack::CountDownTime).field("car", &FirstTrack::car);
    r.op("IsOut", &FirstTrack::IsOut).op("Reset", &FirstTrack::Reset);
}
