/*
 * Turns held keys, or an enemy's view of the player, into throttle, steering and brake for the
 * VehicleController on the same object. An enemy's update refreshes its target and its delayed
 * look first, then lets pressing, contacts and blasts change the phase, and only then drives as
 * the phase asks. Phases change through `enter`, which stamps the time that the timeouts count
 * from. A contact only leaves a mark, which the update acts on once the reaction time is over. The
 * tier has to be chosen before the first look, because it sets when the next one is due.
 */
#include "play/drivers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "combat/bomb_blast.h"
#include "platform/health_bar.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "platform/vehicle.h"
#include "play/car_recovery.h"
#include "play/game_manager.h"

// Keys are fully on or off and opposite ones cancel in the subtractions: W with S gives throttle
// 0, A with D gives steering 0.
void PlayerDriver::on_update() {
    auto* car = get_component<rw::VehicleController>();
    if (car == nullptr) return;
    using rw::Key;
    using rw::input::key_held;
    const float forward = (key_held(Key::W) || key_held(Key::Up)) ? 1.0f : 0.0f;
    const float backward = (key_held(Key::S) || key_held(Key::Down)) ? 1.0f : 0.0f;
    const float right = (key_held(Key::D) || key_held(Key::Right)) ? 1.0f : 0.0f;
    const float left = (key_held(Key::A) || key_held(Key::Left)) ? 1.0f : 0.0f;
    car->set_input(forward - backward, right - left, key_held(Key::Space) ? 1.0f : 0.0f);
    // R asks for the car back on its wheels, once per press.
    const bool unflip = key_held(Key::R);
    // Compares with the state of the previous update, so a key kept down asks once;
    // `m_unflip_held` must therefore be stored after this test.
    if (unflip && !m_unflip_held)
        if (auto* recovery = get_component<CarRecovery>()) recovery->request_unflip();
    m_unflip_held = unflip;
}

void PlayerDriver::reflect(rw::Reflect<PlayerDriver>&) {}

namespace {

/// Whether a solid collider lies under the point, less than 2 units above it to `depth` below it.
bool ground_under(rw::Vec3 point, float depth) {
    // Starting 2 units up lets ground that rises a little towards the point still be met from
    // above; the ray is 2 units longer to make up for it.
    return rw::physics::raycast(point + rw::Vec3{0.0f, 2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, depth + 2.0f)
        .has_value();
}

/// The part of the hold (0 to 15/16) that a car's first look ahead covers, from the bits of where it
/// stands: cars that start together look in different frames from then on.
double look_phase(rw::Vec3 here) {
    // Unsigned arithmetic wraps, so overflow is well defined here; the multiplication carries
    // small differences in x into the top bits, the ones used below.
    const std::uint32_t bits =
        (std::bit_cast<std::uint32_t>(here.x) * 2654435761u) ^ std::bit_cast<std::uint32_t>(here.z);
    // The top four bits give 0 to 15, so 8 becomes 0.5 and 15 becomes 0.9375. The same place gives
    // the same phase again.
    return static_cast<double>(bits >> 28u) / 16.0;
}

}  // namespace

// True means the inputs are already set and the caller must return without touching them. Only a
// find of ground is held: with an edge ahead the next update looks again, so the turn lasts until
// the way ahead has ground.
bool EnemyDriver::keep_off_water(rw::VehicleController& car, float target_distance) {
    const double now = rw::time::time();
    if (now < m_ground_until) return false;
    rw::Vec3 heading = transform().forward();
    heading.y = 0.0f;
    // A car pointing almost straight up or down has no usable heading on the ground plane, and
    // normalising one of length 0 would give NaNs.
    if (glm::length(heading) < 0.1f) return false;
    heading = glm::normalize(heading);
    // Far enough to cover the way to the next look too. Not past the player: one standing near the edge
    // can still be rammed.
    const float hold = std::max(edge_look_hold, 0.0f);
    // With the default settings at 10 units per second this is 4 + 10 × (1 + 0.1) = 15 units; a
    // target 5 units away caps it at 9. Reversing counts as speed 0.
    const float reach =
        std::min(edge_look_ahead + std::max(car.forward_speed(), 0.0f) * (edge_look_time + hold),
                 target_distance + edge_look_ahead);
    const rw::Vec3 here = transform().position();
    if (ground_under(here + heading * reach, edge_depth)) {
        // `m_ground_until` is negative only until the first find, so the phase shortens one hold:
        // with a hold of 0.1 s and a phase of 0.5 the next look is due after 0.05 s, later ones
        // after 0.1 s.
        m_ground_until = now + hold * (m_ground_until < 0.0 ? look_phase(here) : 1.0);
        return false;
    }
    // The edge is ahead: turn to the side that has ground, slowing down to make the turn.
    const rw::Vec3 right = glm::normalize(glm::cross(rw::Vec3{0.0f, 1.0f, 0.0f}, heading));
    // `heading + right` is √2 long, so 0.7 puts the side points, 45 degrees off, about as far away
    // as the one ahead: a reach of 15 gives 14.85.
    const float side_reach = reach * 0.7f;
    const bool right_clear = ground_under(here + (heading + right) * side_reach, edge_depth);
    const bool left_clear = ground_under(here + (heading - right) * side_reach, edge_depth);
    const float brake = car.forward_speed() > turn_speed ? 1.0f : 0.0f;
    // Right wins when both sides have ground. With neither, the car brakes down to 1 unit per
    // second before it reverses.
    if (right_clear || left_clear)
        car.set_input(brake > 0.0f ? 0.0f : 0.5f, right_clear ? 1.0f : -1.0f, brake);
    else
        car.set_input(car.forward_speed() > 1.0f ? 0.0f : -1.0f, 0.0f,
                      car.forward_speed() > 1.0f ? 1.0f : 0.0f);
    return true;
}

namespace {

/// How each difficulty scales a tier: speed, aggression, run-up and reaction time.
struct TierScale {
    float speed, aggression, run_up, reaction;
};
constexpr TierScale k_easy{0.85f, 0.6f, 1.3f, 1.6f};
constexpr TierScale k_normal{1.0f, 1.0f, 1.0f, 1.0f};
constexpr TierScale k_hard{1.1f, 1.35f, 0.8f, 0.7f};
/// Slower than this relative to the player, close to it: pressed against it.
constexpr float k_pressed_speed = 3.0f;
/// A run-up point reached within this distance; a run-up or a ram given up after this long.
constexpr float k_run_up_reached = 8.0f;
constexpr double k_phase_give_up = 8.0;

// Height is left out, so a car on a ramp above another counts as close to it.
float ground_distance(rw::Vec3 a, rw::Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Points closer than a millimetre give no reliable direction; `fallback` is then returned as
// given, neither flattened nor normalised.
rw::Vec3 flat_direction(rw::Vec3 from, rw::Vec3 to, rw::Vec3 fallback) {
    const rw::Vec3 d{to.x - from.x, 0.0f, to.z - from.z};
    const float length = std::hypot(d.x, d.z);
    return length > 1.0e-3f ? d / length : fallback;
}

// Turns about the up axis and drops the height: 90 degrees takes +z to +x.
rw::Vec3 turned(rw::Vec3 v, float degrees) {
    const float a = glm::radians(degrees);
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.z * s, 0.0f, -v.x * s + v.z * c};
}

}  // namespace

void EnemyTier::reflect(rw::Reflect<EnemyTier>& r) {
    r.field("from_level", &EnemyTier::from_level).min(0);
    r.field("speed", &EnemyTier::speed).min(0.0).max(1.0);
    r.field("aggression", &EnemyTier::aggression).min(0.0).max(1.0);
    r.field("run_up", &EnemyTier::run_up).min(0.0);
    r.field("reaction", &EnemyTier::reaction).min(0.0);
}

// The order of `tiers` does not matter: the highest `from_level` not above `level` wins, and the
// later entry wins a tie. An empty list leaves the defaults of EnemyTier, which are scaled too.
EnemyTier EnemyDriver::tier(std::int32_t level, game::Difficulty difficulty) const {
    EnemyTier chosen;
    bool found = false;
    for (const EnemyTier& t : tiers) {
        if (t.from_level <= level && (!found || t.from_level >= chosen.from_level)) {
            chosen = t;
            found = true;
        }
    }
    // No tier starts this low, so the first in the list stands in, whatever its `from_level`.
    if (!found && !tiers.empty()) chosen = tiers.front();
    const TierScale& scale = difficulty == game::Difficulty::Easy   ? k_easy
                             : difficulty == game::Difficulty::Hard ? k_hard
                                                                    : k_normal;
    // On hard the default tier becomes speed 0.935, aggression 0.675, run-up 24 and reaction 0.21.
    // The caps matter for high tiers: 0.95 × 1.1 would ask for more than top speed.
    chosen.speed = std::min(chosen.speed * scale.speed, 1.0f);
    chosen.aggression = std::min(chosen.aggression * scale.aggression, 1.0f);
    chosen.run_up *= scale.run_up;
    chosen.reaction *= scale.reaction;
    return chosen;
}

float EnemyDriver::distance_to_player() const {
    const rw::SceneObject* target = m_target.get();
    return target != nullptr ? ground_distance(transform().position(), target->transform().position())
                             : -1.0f;
}

std::string EnemyDriver::phase_name() const {
    switch (m_phase) {
        case Phase::RunUp:
            return "run_up";
        case Phase::Wait:
            return "wait";
        case Phase::Ram:
            return "ram";
        case Phase::Break:
            return "break";
        case Phase::Evade:
            return "evade";
    }
    return "run_up";
}

// The order counts: `look` needs the tier's reaction time, and `m_side` needs the target. `m_side`
// starts as the direction from the player to this car, so the first run-up goes out on the side
// where the car already is.
void EnemyDriver::on_start() {
    const std::int32_t level = GameManager::instance ? GameManager::instance->Level_Index : 0;
    m_tier = tier(level, game::options().difficulty);
    const rw::Vec3 here = transform().position();
    // Cars that start together turn different ways round the player.
    m_turn = look_phase(here) < 0.5 ? 1.0f : -1.0f;
    m_target = rw::find_with_tag("Player");
    const rw::Vec3 back = -transform().forward();
    m_side = m_target ? flat_direction(m_target->transform().position(), here, back)
                      : flat_direction(rw::Vec3{0.0f}, back, {0.0f, 0.0f, 1.0f});
    if (m_target) look(*m_target, rw::time::time());
    m_health = get_component<rw::HealthBar>();
    enter(Phase::RunUp, rw::time::time());
}

// A car without a health bar, or with a maximum of 0, is never wary. The test is strict: with a
// maximum of 100 and `wary_below` 0.5, 50 is not wary and 49 is.
bool EnemyDriver::wary() const {
    const rw::HealthBar* health = m_health.get();
    return health != nullptr && health->maximum > 0 &&
           static_cast<float>(health->Value()) < wary_below * static_cast<float>(health->maximum);
}

// Skips the run-up and the pause, but the next update can still break it off for a contact, a
// blast or being pressed.
void EnemyDriver::ram() {
    enter(Phase::Ram, rw::time::time());
}

// Only records the contact; `on_update` reacts to it. Another contact before the reaction time is
// over starts that time again, so the two lead to one break.
void EnemyDriver::on_contact_begin(const rw::Contact& contact) {
    const rw::SceneObject* other = contact.other_object;
    if (other == nullptr || !other->compare_tag("Player")) return;
    ++m_contacts;
    m_contact_at = rw::time::time();
    m_contact_seen = false;
}

// Entering a phase again restarts its clock, and each entry into Ram counts as a run.
void EnemyDriver::enter(Phase phase, double now) {
    if (phase == Phase::Ram) ++m_runs;
    m_phase = phase;
    m_phase_since = now;
}

// Takes the snapshot that run-up, wait and ram aim by until the next look. A target without a
// RigidBody counts as standing still, so a ram then heads for where it was seen.
void EnemyDriver::look(const rw::SceneObject& target, double now) {
    m_seen = target.transform().position();
    const auto* body = target.get_component<rw::RigidBody>();
    m_seen_velocity = body != nullptr ? body->velocity() : rw::Vec3{0.0f};
    m_looked_at = now;
    m_next_look = now + std::max(m_tier.reaction, 1.0f / 60.0f);
}

// Steering grows with the angle to the goal up to full lock: with a `max_steer_angle` of 30, a
// goal 15 degrees to the right gives 0.5. The throttle is either full or off, switching at the
// wanted share of top speed.
void EnemyDriver::drive_at(rw::VehicleController& car, rw::Vec3 goal, float speed_share) {
    const rw::Vec3 local = glm::inverse(transform().rotation()) * (goal - transform().position());
    const float angle = glm::degrees(std::atan2(local.x, local.z));  // 0 ahead, positive to the right
    const float steer =
        car.max_steer_angle > 0.0f ? std::clamp(angle / car.max_steer_angle, -1.0f, 1.0f) : 0.0f;
    if (std::abs(angle) > turn_angle && car.forward_speed() > turn_speed) {
        car.set_input(0.0f, steer, 1.0f);
        return;
    }
    car.set_input(car.forward_speed() < speed_share * car.max_speed ? 1.0f : 0.0f, steer, 0.0f);
}

void EnemyDriver::on_update() {
    auto* car = get_component<rw::VehicleController>();
    if (car == nullptr) return;
    // The target may be destroyed or switched off during play, so it is looked up again by tag;
    // with none found the car brakes.
    if (!m_target || !m_target->active_in_hierarchy()) m_target = rw::find_with_tag("Player");
    rw::SceneObject* target = m_target.get();
    if (target == nullptr) {
        car->set_input(0.0f, 0.0f, 1.0f);
        return;
    }
    const double now = rw::time::time();
    if (now >= m_next_look) look(*target, now);
    const rw::Vec3 here = transform().position();
    const rw::Vec3 there = target->transform().position();
    const float distance = ground_distance(here, there);
    // Uses the true distance, not the delayed look. At the default of 0 this never applies, since
    // a distance is not below 0.
    if (distance < brake_distance) {
        car->set_input(0.0f, 0.0f, 1.0f);
        return;
    }
    const rw::Vec3 local = glm::inverse(transform().rotation()) * (there - here);
    const float angle = glm::degrees(std::atan2(local.x, local.z));
    const float reaction = m_tier.reaction;

    auto start_break = [&] {
        // From a player ahead it backs out, steering its nose away; from one beside or behind it swerves
        // off; either way its next run comes from further round.
        m_reverse = std::abs(angle) < 90.0f;
        // Steering away from the player's side is right for driving forwards. In reverse the nose
        // swings against the wheels, so the sign flips: a player ahead to the right gives +1, and
        // the nose moves left.
        m_break_steer = angle >= 0.0f ? -1.0f : 1.0f;
        if (m_reverse) m_break_steer = -m_break_steer;
        m_side = turned(flat_direction(there, here, m_side), spread_angle * m_turn);
        enter(Phase::Break, now);
    };

    // Pushing a pinned player, or pinned itself: never a steady state.
    const auto* own_body = get_component<rw::RigidBody>();
    const auto* their_body = target->get_component<rw::RigidBody>();
    const rw::Vec3 relative = (own_body != nullptr ? own_body->velocity() : rw::Vec3{0.0f}) -
                              (their_body != nullptr ? their_body->velocity() : rw::Vec3{0.0f});
    // Both have to hold without a gap for `pinned_time`; one update apart, or moving faster
    // against each other, clears the timer.
    if (distance < pinned_distance && glm::length(relative) < k_pressed_speed) {
        if (m_pressed_since < 0.0) m_pressed_since = now;
        if (now - m_pressed_since > pinned_time && m_phase != Phase::Break) {
            start_break();
            // Restarting the timer gives the break time to work; a car still pressed when the
            // break ends, after more than `pinned_time`, starts another.
            m_pressed_since = now;
        }
    } else {
        m_pressed_since = -1.0;
    }
    // Marked as seen even while breaking or evading, so a contact made then does not set off a
    // second break later.
    if (!m_contact_seen && now >= m_contact_at + reaction) {
        m_contact_seen = true;
        if (m_phase != Phase::Break && m_phase != Phase::Evade) start_break();
    }
    // A live blast near by is kept away from.
    if (now >= m_next_blast_look) {
        // Searching the scene at intervals keeps the cost down, and the 0.1 s floor holds even for
        // a tier with no reaction time.
        m_next_blast_look = now + std::max(reaction, 0.1f);
        if (const BombBlast* blast = rw::find_first<BombBlast>()) {
            const auto* box = blast->get_component<rw::BoxCollider>();
            const rw::Vec3 size =
                box != nullptr ? box->size * blast->transform().lossy_scale() : rw::Vec3{9.0f};
            // Half the ground diagonal covers the box's corners whichever way it is turned: 9 by 9
            // gives 6.36, and with the default margin 12.36.
            const float reach = 0.5f * std::hypot(size.x, size.z) + blast_margin;
            const rw::Vec3 at = blast->transform().position();
            if (ground_distance(here, at) < reach && m_phase != Phase::Evade) {
                m_blast = at;
                m_blast_reach = reach;
                enter(Phase::Evade, now);
            }
        }
    }

    switch (m_phase) {
        case Phase::Break: {
            // The 0.3 s minimum keeps the break from ending at once when the player is already
            // beyond `break_distance`. Leaving the switch lets the new run-up drive in this same
            // update.
            if (now - m_phase_since >= break_time ||
                (now - m_phase_since > 0.3 && distance > break_distance)) {
                enter(Phase::RunUp, now);
                break;
            }
            if (m_reverse) {
                car->set_input(-1.0f, m_break_steer, 0.0f);
                return;
            }
            if (keep_off_water(*car, distance)) return;
            car->set_input(1.0f, m_break_steer, 0.0f);
            return;
        }
        case Phase::Evade: {
            // The place and reach were stored on entering, so the car finishes evading even if the
            // blast object is gone; `k_live` bounds the time.
            if (ground_distance(here, m_blast) > m_blast_reach ||
                now - m_phase_since > static_cast<double>(BombBlast::k_live)) {
                enter(Phase::RunUp, now);
                break;
            }
            // Backs away from a blast ahead; drives off from one beside or behind.
            const rw::Vec3 blast_local = glm::inverse(transform().rotation()) * (m_blast - here);
            // Ahead means within 45 degrees of the nose: the sideways offset is smaller than the
            // forward one.
            if (blast_local.z > 0.0f && std::abs(blast_local.x) < blast_local.z) {
                car->set_input(car->forward_speed() > 1.0f ? 0.0f : -1.0f, 0.0f,
                               car->forward_speed() > 1.0f ? 1.0f : 0.0f);
                return;
            }
            // The huge distance lifts the cap on the look ahead, as there is no player to ram
            // here.
            if (keep_off_water(*car, 1.0e6f)) return;
            drive_at(*car, here + flat_direction(m_blast, here, transform().forward()) * 20.0f, 1.0f);
            return;
        }
        default:
            break;
    }
    if (m_phase == Phase::RunUp) {
        // The goal moves with each new look at the player, so it may stay out of reach; the
        // give-up time ends the run-up then.
        const rw::Vec3 goal = m_seen + m_side * m_tier.run_up;
        if (ground_distance(here, goal) < k_run_up_reached || now - m_phase_since > k_phase_give_up) {
            // Aggression 0.5 with a `wait_time` of 3 pauses 1.5 s. A wary car goes to Wait even
            // with no pause, because the check for the player coming close is made there.
            const float pause = (1.0f - m_tier.aggression) * wait_time;
            enter(pause > 0.05f || wary() ? Phase::Wait : Phase::Ram, now);
        } else {
            if (keep_off_water(*car, ground_distance(here, goal))) return;
            drive_at(*car, goal, m_tier.speed);
            return;
        }
    }
    if (m_phase == Phase::Wait) {
        const bool waited = now - m_phase_since >= (1.0f - m_tier.aggression) * wait_time;
        const float seen = ground_distance(here, m_seen);
        // With a run-up of 30, a wary car drives out anew when the player is seen beyond 45 and
        // rams only once the player is within 15 and the pause is over; in between it stands and
        // waits.
        if (wary() && seen > 1.5f * m_tier.run_up) {
            enter(Phase::RunUp, now);
        } else if (waited && (!wary() || seen < 0.5f * m_tier.run_up)) {
            enter(Phase::Ram, now);
        } else {
            // Turns round to face the player, slowly, and stands.
            if (keep_off_water(*car, distance)) return;
            // A car cannot turn on the spot, so it creeps forward at full lock, and brakes once
            // the player is within 15 degrees of the nose.
            const float steer = angle >= 0.0f ? 1.0f : -1.0f;
            if (std::abs(angle) > 15.0f)
                car->set_input(car->forward_speed() < 5.0f ? 0.6f : 0.0f, steer, 0.0f);
            else
                car->set_input(0.0f, 0.0f, 1.0f);
            return;
        }
    }
    // Ram: at where the player will be, as far ahead as the tier leads.
    if (now - m_phase_since > k_phase_give_up) {
        // A ram that never touched the player ends here, and the next run comes from a side turned
        // on by `spread_angle`, as after a break.
        m_side = turned(flat_direction(there, here, m_side), spread_angle * m_turn);
        enter(Phase::RunUp, now);
        return;
    }
    const float seen_distance = ground_distance(here, m_seen);
    // The second term is the time to reach the player, so the lead shrinks close in: at speed 20
    // from 6 units it is 0.3 s, not the 0.6 s of the default tier. The floor of 8 avoids dividing
    // by 0 when standing or reversing.
    const float lead =
        std::min(lead_time * m_tier.aggression, seen_distance / std::max(car->forward_speed(), 8.0f));
    // The age of the look is added to the lead: a player seen 0.2 s ago at 10 units per second,
    // with a lead of 0.6 s, is aimed at 8 units further on.
    const rw::Vec3 goal = m_seen + m_seen_velocity * (lead + static_cast<float>(now - m_looked_at));
    if (keep_off_water(*car, distance)) return;
    drive_at(*car, goal, m_tier.speed);
}

// Settings are bound as fields, while the running state is bound through getters, so `phase` reads
// as the text from `phase_name`. A new setting needs its own line here.
void EnemyDriver::reflect(rw::Reflect<EnemyDriver>& r) {
    r.field("tiers", &EnemyDriver::tiers);
    r.field("brake_distance", &EnemyDriver::brake_distance).field("turn_angle", &EnemyDriver::turn_angle);
    r.field("turn_speed", &EnemyDriver::turn_speed);
    r.field("break_time", &EnemyDriver::break_time).min(0.0);
    r.field("break_distance", &EnemyDriver::break_distance).min(0.0);
    r.field("pinned_time", &EnemyDriver::pinned_time).min(0.0);
    r.field("pinned_distance", &EnemyDriver::pinned_distance).min(0.0);
    r.field("wait_time", &EnemyDriver::wait_time).min(0.0);
    r.field("lead_time", &EnemyDriver::lead_time).min(0.0);
    r.field("spread_angle", &EnemyDriver::spread_angle);
    r.field("blast_margin", &EnemyDriver::blast_margin).min(0.0);
    r.field("edge_look_ahead", &EnemyDriver::edge_look_ahead)
        .field("edge_look_time", &EnemyDriver::edge_look_time);
    r.field("edge_depth", &EnemyDriver::edge_depth);
    r.field("edge_look_hold", &EnemyDriver::edge_look_hold).min(0.0);
    r.field("wary_below", &EnemyDriver::wary_below).min(0.0).max(1.0);
    r.property("phase", &EnemyDriver::phase_name);
    r.property("runs", &EnemyDriver::runs).property("contacts", &EnemyDriver::contacts);
    r.property("distance_to_player", &EnemyDriver::distance_to_player);
    r.op("ram", &EnemyDriver::ram);
}
