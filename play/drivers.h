#pragma once
// The drivers that feed a car's VehicleController: the player's keys, an enemy's runs at the player.

#include <cstdint>
#include <string>
#include <vector>

#include "game/options.h"
#include "platform/engine.h"

namespace rw {
class HealthBar;
class VehicleController;
}  // namespace rw

/// Drives the VehicleController on its own object from the keys held: W or Up forwards, S or Down
/// backwards, A or Left and D or Right to steer, Space to brake; R asks the car's CarRecovery to put
/// it back on its wheels.
class PlayerDriver final : public rw::Component {
public:
    void on_update() override;
    static void reflect(rw::Reflect<PlayerDriver>& r);

private:
    bool m_unflip_held = false;
};

/// One tier of an enemy's fight, from level index `from_level` on (up to the next tier's). Difficulty
/// scales it (see `EnemyDriver::tier`).
struct EnemyTier {
    std::int32_t from_level = 0;
    /// Share of the car's top speed it drives at.
    float speed = 0.85f;
    /// 0 to 1: how short its pause before a run is (`wait_time` at 0, none at 1) and how much of the
    /// player's motion it leads (none at 0, `lead_time` at 1).
    float aggression = 0.5f;
    /// Metres from the player it drives out to before each new run.
    float run_up = 30.0f;
    /// Seconds it takes to see a change: where the player has gone, a contact, a live blast.
    float reaction = 0.3f;

    static void reflect(rw::Reflect<EnemyTier>& r);
};

/// Drives the VehicleController on its own object against the object tagged "Player", as a small state
/// machine: `run_up` (drives out to a point `run_up` metres from the player on its own side), `wait`
/// (turns to face the player for a pause), `ram` (full speed at where the player will be), `break`
/// (after a contact: backs out from a player ahead, swerves away from one beside or behind, until
/// `break_distance` from it or for `break_time` seconds at most), then a new run-up from a side turned
/// `spread_angle` degrees further round, so that the enemies come from different sides. Held against the
/// player for `pinned_time` seconds (closer than `pinned_distance`, slower than 3 units per second relative
/// to it) it backs off; within `blast_margin` of a live bomb blast it drives away from it (`evade`).
/// Everything it sees is `reaction` seconds old. Below `wary_below` of its health it grows wary: after a
/// run-up it waits, facing the player, until the player comes within half its run-up (or drives off further
/// than one and a half). The tier is the last of `tiers` whose `from_level` is at most the level index (free
/// drive: level 0), scaled by the difficulty. It keeps out of the water: where a ray cast down
/// `edge_look_ahead` units plus `edge_look_time` seconds of its speed ahead finds no ground within
/// `edge_depth`, it turns to the side that has ground (braking above `turn_speed`), or stops and backs
/// away when neither side has. A look that finds ground holds for `edge_look_hold` seconds of game time,
/// and looks that much further ahead so that an edge is still seen in time; the cars' looks are spread
/// over the hold. It brakes to turn tighter when its goal is more than `turn_angle` off its heading at
/// more than `turn_speed`, and stands still while the player is closer than `brake_distance`.
class EnemyDriver final : public rw::Component {
public:
    enum class Phase : std::uint8_t { RunUp, Wait, Ram, Break, Evade };

    std::vector<EnemyTier> tiers;
    float brake_distance = 0.0f;
    float turn_angle = 90.0f;
    float turn_speed = 8.0f;
    float break_time = 2.5f;
    float break_distance = 10.0f;
    float pinned_time = 1.0f;
    float pinned_distance = 5.5f;
    float wait_time = 3.0f;
    float lead_time = 1.2f;
    float spread_angle = 75.0f;
    float blast_margin = 6.0f;
    float wary_below = 0.5f;
    float edge_look_ahead = 4.0f;
    float edge_look_time = 1.0f;
    float edge_depth = 6.0f;
    float edge_look_hold = 0.1f;

    /// The tier in force: the one for `level` scaled by the difficulty.
    EnemyTier tier(std::int32_t level, game::Difficulty difficulty) const;
    Phase phase() const { return m_phase; }
    /// "run_up", "wait", "ram", "break", "evade".
    std::string phase_name() const;
    /// Runs begun, contacts with the player seen.
    std::int32_t runs() const { return m_runs; }
    std::int32_t contacts() const { return m_contacts; }
    /// Ground distance to the player now; -1 without one.
    float distance_to_player() const;

    void on_start() override;
    void on_update() override;
    void on_contact_begin(const rw::Contact& contact) override;
    /// Starts a run at the player now.
    void ram();
    static void reflect(rw::Reflect<EnemyDriver>& r);

private:
    /// Steers away from an edge ahead (looking no further than just past the player); false, inputs
    /// untouched, when the way ahead has ground.
    bool keep_off_water(rw::VehicleController& car, float target_distance);
    void enter(Phase phase, double now);
    void look(const rw::SceneObject& target, double now);
    /// Full throttle up to the tier's speed, steering at `goal`.
    void drive_at(rw::VehicleController& car, rw::Vec3 goal, float speed_share);
    bool wary() const;

    rw::Ref<rw::SceneObject> m_target;
    EnemyTier m_tier;
    Phase m_phase = Phase::RunUp;
    double m_phase_since = 0.0;
    /// What it last saw, and when it looks next.
    rw::Vec3 m_seen{0.0f};
    rw::Vec3 m_seen_velocity{0.0f};
    double m_looked_at = 0.0;
    double m_next_look = -1.0;
    /// The direction from the player its next run comes from (ground plane, unit).
    rw::Vec3 m_side{0.0f, 0.0f, 1.0f};
    float m_turn = 1.0f;
    /// The last contact with the player, seen once `reaction` has passed.
    double m_contact_at = -1.0;
    bool m_contact_seen = true;
    /// Pressed against the player since, or below 0.
    double m_pressed_since = -1.0;
    /// The live blast kept away from, while it lasts.
    rw::Vec3 m_blast{0.0f};
    float m_blast_reach = 0.0f;
    double m_next_blast_look = 0.0;
    /// Break: reversing (the player ahead) or swerving, and to which side.
    bool m_reverse = false;
    float m_break_steer = 0.0f;
    std::int32_t m_runs = 0;
    std::int32_t m_contacts = 0;
    rw::Ref<rw::HealthBar> m_health;
    /// Game time until which the last look ahead's finding of ground holds; below 0 before the first.
    double m_ground_until = -1.0;
};
