#pragma once
// Every number the autoplay bot plays by, in one place: how it drives (look-ahead, ray probes, steering,
// getting unstuck), how it fights (pick-ups, rockets, bomb pads, blasts), and the shape of its run
// (retries, free drive, the ramp it builds). Re-tuning the bot for new arenas starts here.

#include <array>

namespace rw::app {

struct DrivingTunables {
    /// Seconds between two looks at the road (rays cast, a heading chosen); keys are held in between.
    double look_every = 0.05;
    /// The probes start this far ahead of the car's origin and this high above it: clear of its own
    /// body, at bumper height.
    float probe_ahead = 2.4f;
    float probe_height = 0.6f;
    /// How far ahead the bot looks for walls, edges and blasts: this much, plus this many seconds of
    /// its speed.
    float look_ahead = 10.0f;
    float look_ahead_time = 1.1f;
    /// Headings probed besides the one towards the goal, degrees off the car's nose (positive right).
    std::array<float, 6> probe_angles{-80.0f, -45.0f, -20.0f, 20.0f, 45.0f, 80.0f};
    /// A hit whose surface normal points up at least this much is a slope to drive up, not a wall.
    float drivable_normal_y = 0.7f;
    /// A ray cast down ahead must find ground within this drop below the car; otherwise the probe has
    /// reached an edge.
    float ground_drop = 4.0f;
    /// Where the car will be this many seconds on at its speed must have ground under it; otherwise it
    /// drives back towards the start, nose or tail first.
    float edge_time = 1.6f;
    /// ... and at least this far along its way, at any speed above `edge_speed`.
    float edge_reach = 3.0f;
    float edge_speed = 0.5f;
    /// Down probes along a heading: at these fractions of its clear distance.
    std::array<float, 4> edge_probe_fractions{0.25f, 0.5f, 0.75f, 1.0f};
    /// Cost of turning away from the goal, per degree, against cost of a blocked heading (0 clear ... 1).
    float turn_cost_per_degree = 1.0f / 90.0f;
    float blocked_cost = 2.0f;
    /// A heading whose clear distance is below this (plus `min_clear_time` seconds of speed) is not taken.
    float min_clear = 3.0f;
    float min_clear_time = 0.35f;
    /// Steering: the share of full lock per degree of heading error, over the car's steering angle;
    /// keys are tapped to give the share on average. Errors below the dead band are not steered.
    float steer_gain = 1.6f;
    float steer_dead_band = 1.5f;
    /// A goal more than this far off the nose at more than this speed: brake while turning.
    float brake_turn_angle = 100.0f;
    float brake_turn_speed = 9.0f;
    /// Brakes to stop short of a wall: when the clear distance ahead is below the braking distance
    /// (speed² / (2 × deceleration)) plus the margin.
    float deceleration = 8.0f;
    float stop_margin = 2.0f;
    /// A goal to stop at is reached within this distance.
    float arrive_distance = 2.5f;
    /// Stuck: less than `stuck_distance` covered in `stuck_window` seconds. Then the bot backs up for
    /// `reverse_time` seconds, steering to swing the nose towards the goal.
    double stuck_window = 1.5;
    float stuck_distance = 1.5f;
    double reverse_time = 1.2;
    /// A goal this far off the nose and this close, at low speed: back up while turning towards it.
    float reverse_turn_angle = 120.0f;
    float reverse_turn_distance = 12.0f;
    float reverse_turn_closest = 6.0f;
};

struct FightTunables {
    /// Pick-ups further than this are not worth the detour.
    float pickup_range = 45.0f;
    /// The repair kit is fetched below this share of full health (it gives back 20).
    float repair_below = 0.7f;
    /// An enemy this close, roughly ahead, is rammed whatever else the bot was doing.
    float ram_anyway_distance = 18.0f;
    float ram_anyway_angle = 35.0f;
    /// Pressed against an enemy (closer than this, slower than this relative to it) for this long, no
    /// new contact hurts it: the bot breaks away, backing up from one in front and driving off to the
    /// side from one behind (not while it merely follows a car driving on faster than `pressed_speed`),
    /// for `break_time` seconds, then goes at it again.
    float pressed_distance = 6.5f;
    float pressed_speed = 4.0f;
    double pressed_time = 0.4;
    double break_time = 1.0;
    /// After a break-away the bot goes at the enemy for at least this long before the next.
    double break_pause = 1.0;
    /// Choosing whom to ram: metres of distance one degree off the nose is worth.
    float target_metres_per_degree = 0.25f;
    /// Bomb pads: the bot lines up this far before a pad, on the side away from its blast, drives through
    /// along that line and on for `pad_escape_distance` metres, for `pad_escape_time` seconds at most.
    float pad_stage_distance = 14.0f;
    float pad_line_width = 2.0f;
    float pad_escape_distance = 18.0f;
    double pad_escape_time = 1.5;
    /// Pads further than this are left alone.
    float pad_range = 90.0f;
    /// Pads not driven over on purpose are kept this far off.
    float pad_keep_off = 4.5f;
    /// A blast is avoided for this long after it appears (it is live for 5 s), by this much more than
    /// its half size.
    double blast_live = 5.2;
    float blast_margin = 3.5f;
    /// An enemy this close to an unlit fuse may light it: its blast ground is kept clear of meanwhile.
    float fuse_threat_distance = 15.0f;
    /// The enemy being rammed is finished by ramming, not with a rocket, when its bar shows less than
    /// this share of its health and it is this close.
    float ram_finish_below = 0.35f;
    float ram_finish_distance = 30.0f;
    /// A slower player: what it sees reaches its hands this many seconds late (it chooses what to do no
    /// more often, and fires once the crosshair has been red that long); 0 at once.
    double reaction = 0.0;
    /// Whether it aims a ram at where the enemy will be, or only at where it is.
    bool predicts = true;
};

struct RunTunables {
    /// A lost level is tried again this many times before the bot gives up on the run.
    int retries = 3;
    /// A car below this height has fallen off the ground.
    float fallen_below = -4.0f;
    /// A fallen car is put back at its start by the game; the bot waits this long for it before it
    /// restarts the level.
    double recovery_wait = 6.0;
    /// A level that has not ended after this many seconds is stuck.
    double level_give_up = 900.0;
    /// Free drive: the highest enemy slot chosen (0-based), and how long the bot drives among them.
    int free_drive_enemy_slot = 2;
    double free_drive_length = 30.0;
    /// The one pause and resume in a play scene, seconds into it, and how long the bot stays paused.
    double pause_at = 10.0;
    double pause_length = 1.0;
    /// The ramp the bot builds: the tilt step of each piece it adds (each press of ADD PIECE takes the
    /// newest piece's tilt; TILT UP/DOWN change it).
    std::array<int, 4> ramp_tilts{0, 1, 1, 0};
    /// Seconds the bot may take to drive the ramp before it gives up on it.
    double ramp_drive_limit = 40.0;
    /// Seconds between two play-by-play reports of the HUD.
    double report_every = 15.0;
};

struct Tunables {
    DrivingTunables driving;
    FightTunables fight;
    RunTunables run;
};

}  // namespace rw::app
