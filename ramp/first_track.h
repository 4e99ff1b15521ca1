#pragma once
// The base piece of a ramp: parent of every attached piece, their count and list, and the off-ramp
// watchdog that shows a countdown once the car has been away from every piece for too long.

#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/vehicle.h"

class FirstTrack : public rw::Component {
public:
    /// Seconds off the ramp before the countdown shows, and how long it shows.
    static constexpr float k_off_ramp_seconds = 15.0f;
    static constexpr float k_countdown_seconds = 3.0f;
    /// A car this close to a piece's origin, or closer, is on the ramp.
    static constexpr float k_on_ramp_distance = 13.0f;

    /// The countdown shown when the car has been off the ramp too long, spawned at its own pose.
    rw::Ref<rw::Template> CountDownPrefab;
    /// The spawned countdown, if any.
    rw::Ref<rw::SceneObject> CountDownObj;
    /// Pieces in the ramp: 0 on creation; the editor sets 1 and counts up.
    std::int32_t TracksLenth = 0;
    /// The pieces the off-ramp test looks at, in order.
    std::vector<rw::Ref<rw::SceneObject>> AllTracks;
    /// The watchdog runs only while this is true.
    bool InGamePlay = false;
    /// Seconds the car has been off the ramp, and seconds the countdown has been shown.
    float Count = 0.0f;
    float CountDownTime = 0.0f;
    /// The watched car.
    rw::Ref<rw::VehicleController> car;

    /// Off-ramp watchdog: 15 s away from every piece shows the countdown, 3 s more ends it and switches
    /// the watchdog off; coming back at any moment clears both timers.
    void on_update() override;

    /// Whether the car is off the ramp: true without a car, else true unless some piece's origin lies
    /// within 13 units of the car's.
    bool IsOut() const;
    /// Clears both timers and destroys the countdown, if any, at the end of the frame.
    void Reset();

    static void reflect(rw::Reflect<FirstTrack>& r);
};
