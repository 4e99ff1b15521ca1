#pragma once
// The autoplay bot's hands on the wheel: drives the player's car towards a goal with the driving keys
// only (W, S, A, D, Space). It looks ahead with ray casts straight and to the sides for walls and cars,
// with rays cast down for the ground's edge, keeps out of zones it is told to avoid (blasts), and backs
// up when throttling gets it nowhere.

#include <vector>

#include "app/autoplay_tunables.h"
#include "platform/engine.h"
#include "runtime/core/world.h"

namespace rw::app {

/// Where to drive.
struct DriveGoal {
    Vec3 point{0.0f};
    /// Rays that hit this object (or its children) do not count as obstacles: the enemy rammed.
    const SceneObject* target = nullptr;
    /// Stop at the point instead of driving through it at full speed.
    bool stop = false;
    /// Back up to the point, the car's tail first (ramming an enemy behind, backing off).
    bool reverse = false;
    /// Hold the brake, nothing else (an enemy on the tail runs into the car).
    bool brake = false;
};

/// A circle on the ground the car must keep out of.
struct AvoidZone {
    Vec3 center{0.0f};
    float radius = 0.0f;
};

/// What the pilot saw and did at its last look, for the play-by-play and tests.
struct PilotView {
    float heading_error = 0.0f;  ///< degrees from the nose to the goal, positive right
    float chosen = 0.0f;         ///< degrees from the nose of the heading taken
    float clear_ahead = 0.0f;    ///< clear distance along the chosen heading
    bool blocked = false;        ///< the straight way to the goal was not clear: the pilot went round
    bool stuck = false;          ///< backing up to get unstuck
    bool edge = false;           ///< the ground ends where the car is going: braking and turning back
};

class Pilot {
public:
    explicit Pilot(const DrivingTunables& tunables) : m_tune(tunables) {}

    /// Holds the keys that take `car` towards `goal` this frame. Looks at the road again every
    /// `look_every` seconds of game time.
    void drive(runtime::World& world, const SceneObject& car, const DriveGoal& goal,
               const std::vector<AvoidZone>& avoid);
    /// Lets go of every key (the car rolls on).
    static void release(runtime::World& world);
    /// Where to turn back to when the ground ends ahead (the start of the level).
    void set_home(Vec3 home) { m_home = home; }
    /// Forgets what it remembered of the road (a new scene, a new car).
    void reset() { m_state = State{}; }

    const PilotView& view() const { return m_state.view; }
    /// Times the pilot found itself stuck and backed up.
    int times_stuck() const { return m_times_stuck; }

private:
    void look(const SceneObject& car, const DriveGoal& goal, const std::vector<AvoidZone>& avoid);
    /// Metres clear from `from` along the ground direction `direction`, up to `reach`.
    float clearance(const SceneObject& car, const DriveGoal& goal, const std::vector<AvoidZone>& avoid,
                    Vec3 from, Vec3 direction, float reach) const;
    static void hold(runtime::World& world, bool forward, bool backward, float steer, bool brake);

    DrivingTunables m_tune;
    struct State {
        PilotView view;
        double next_look = 0.0;
        // Progress while throttling, to notice being stuck.
        Vec3 progress_from{0.0f};
        double progress_since = -1.0;
        double reverse_until = -1.0;
        float reverse_steer = 0.0f;
        float steer_phase = 0.0f;
    };
    State m_state;
    Vec3 m_home{0.0f};
    int m_times_stuck = 0;
};

}  // namespace rw::app
