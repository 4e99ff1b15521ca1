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
    const rw::Vec3 car_position = watched->transform().position();
    // Attached pieces are children of this base, so their local positions are their origins in the
    // base's frame: one change of frame for the car instead of a world position per piece. That holds
    // while the base's frame keeps distances (no scale on it or above it).
    const RigidPose base = world_pose(transform());
    const rw::Quat to_base = glm::conjugate(base.rotation);  // a unit quaternion's inverse
    const rw::Vec3 car_in_base = to_base * (car_position - base.position);
    for (const rw::Ref<rw::SceneObject>& track : AllTracks) {
        const rw::SceneObject* piece = track.get();
        if (piece == nullptr) continue;
        rw::Vec3 offset;
        if (!base.rigid)
            offset = piece->transform().position() - car_position;
        else if (piece->parent() == &object())
            offset = piece->transform().local_position() - car_in_base;
        else if (piece == &object())
            offset = car_in_base;
        else
            offset = to_base * (piece->transform().position() - base.position) - car_in_base;
        if (glm::dot(offset, offset) <= on_ramp_squared) return false;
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
