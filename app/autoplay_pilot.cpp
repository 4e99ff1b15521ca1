#include "app/autoplay_pilot.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/physics.h"
#include "platform/vehicle.h"

namespace rw::app {

namespace {

constexpr float k_degrees = 57.2957795f;
constexpr Vec3 k_down{0.0f, -1.0f, 0.0f};

Vec3 flat(Vec3 v) {
    v.y = 0.0f;
    const float length = glm::length(v);
    return length > 1.0e-4f ? v / length : Vec3{0.0f};
}

/// `direction` (on the ground) turned by `degrees` to the right.
Vec3 turned(Vec3 direction, float degrees) {
    const float a = degrees / k_degrees;
    // Right of forward (0, 0, 1) is (1, 0, 0): a turn to the right rotates z towards x.
    return {direction.x * std::cos(a) + direction.z * std::sin(a), 0.0f,
            direction.z * std::cos(a) - direction.x * std::sin(a)};
}

bool part_of(const SceneObject* object, const SceneObject* ancestor) {
    for (const Transform* t = object != nullptr ? &object->transform() : nullptr; t != nullptr;
         t = t->parent())
        if (&t->object() == ancestor) return true;
    return false;
}

/// Where a ray from `from` along the ground direction `direction` enters the circle (0 from inside when
/// it heads inwards), or a negative number when it never does.
float enters(Vec3 from, Vec3 direction, const AvoidZone& zone) {
    const Vec3 offset{from.x - zone.center.x, 0.0f, from.z - zone.center.z};
    const float along = glm::dot(offset, direction);
    const float c = glm::dot(offset, offset) - zone.radius * zone.radius;
    if (c <= 0.0f) return along < 0.0f ? 0.0f : -1.0f;  // inside: only heading out is clear
    const float disc = along * along - c;
    if (along >= 0.0f || disc < 0.0f) return -1.0f;
    return -along - std::sqrt(disc);
}

}  // namespace

void Pilot::release(runtime::World& world) {
    for (Key key : {Key::W, Key::S, Key::A, Key::D, Key::Space}) world.set_key(key, false);
}

void Pilot::hold(runtime::World& world, bool forward, bool backward, float steer, bool brake) {
    world.set_key(Key::W, forward);
    world.set_key(Key::S, backward);
    world.set_key(Key::D, steer > 0.0f);
    world.set_key(Key::A, steer < 0.0f);
    world.set_key(Key::Space, brake);
}

float Pilot::clearance(const SceneObject& car, const DriveGoal& goal, const std::vector<AvoidZone>& avoid,
                       Vec3 from, Vec3 direction, float reach) const {
    float clear = reach;
    Vec3 origin = from + direction * m_tune.probe_ahead;
    float travelled = 0.0f;
    // Cars rammed, our own body and slopes do not stop the look: it goes on past them.
    for (int tries = 0; tries < 3 && travelled < reach; ++tries) {
        const auto hit = physics::raycast(origin, direction, reach - travelled);
        if (!hit) break;
        const bool passable = part_of(hit->body_object, goal.target) || part_of(hit->body_object, &car) ||
                              hit->normal.y >= m_tune.drivable_normal_y;
        if (!passable) {
            clear = travelled + hit->distance;
            break;
        }
        travelled += hit->distance + 0.5f;
        origin = origin + direction * (hit->distance + 0.5f);
    }
    // The ground must go on under the way: probes cast down along it; the way ends at the last probe
    // that found ground.
    float grounded = 0.0f;
    for (float fraction : m_tune.edge_probe_fractions) {
        const Vec3 above = from + direction * (clear * fraction) + Vec3{0.0f, 2.0f, 0.0f};
        const auto ground = physics::raycast(above, k_down, 2.0f + m_tune.ground_drop);
        if (!ground || ground->point.y < from.y - m_tune.ground_drop) {
            clear = grounded;
            break;
        }
        grounded = clear * fraction;
    }
    for (const AvoidZone& zone : avoid) {
        const float at = enters(from, direction, zone);
        if (at >= 0.0f) clear = std::min(clear, at);
    }
    return clear;
}

void Pilot::look(const SceneObject& car, const DriveGoal& goal, const std::vector<AvoidZone>& avoid) {
    const Vec3 position = car.transform().position() + Vec3{0.0f, m_tune.probe_height, 0.0f};
    const Vec3 to_goal = flat(goal.point - position);
    const float distance = glm::length(Vec3{goal.point.x - position.x, 0.0f, goal.point.z - position.z});
    const auto* vehicle = car.get_component<VehicleController>();
    const float speed = vehicle != nullptr ? std::abs(vehicle->forward_speed()) : 0.0f;
    const float reach = m_tune.look_ahead + speed * m_tune.look_ahead_time;
    const float needed = std::min(distance, m_tune.min_clear + speed * m_tune.min_clear_time);

    PilotView& view = m_state.view;
    const float straight = clearance(car, goal, avoid, position, to_goal, std::min(reach, distance));
    view.blocked = straight < std::min(reach, distance) - 0.5f;
    view.chosen = 0.0f;
    view.clear_ahead = straight;
    if (!view.blocked) return;
    float best_cost = m_tune.blocked_cost * (1.0f - straight / reach);
    for (float angle : m_tune.probe_angles) {
        const float clear = clearance(car, goal, avoid, position, turned(to_goal, angle), reach);
        if (clear < needed) continue;
        const float cost = std::abs(angle) * m_tune.turn_cost_per_degree +
                           m_tune.blocked_cost * (1.0f - std::min(clear, reach) / reach);
        if (cost < best_cost) {
            best_cost = cost;
            view.chosen = angle;
            view.clear_ahead = clear;
        }
    }
}

void Pilot::drive(runtime::World& world, const SceneObject& car, const DriveGoal& goal,
                  const std::vector<AvoidZone>& avoid) {
    const double now = world.game_time();
    const Transform& pose = car.transform();
    const Vec3 position = pose.position();
    const Vec3 nose = flat(pose.forward());
    const Vec3 to_goal = goal.point - position;
    const float distance = glm::length(Vec3{to_goal.x, 0.0f, to_goal.z});
    const auto* vehicle = car.get_component<VehicleController>();
    const float speed = vehicle != nullptr ? vehicle->forward_speed() : 0.0f;
    PilotView& view = m_state.view;

    if (now >= m_state.next_look) {
        m_state.next_look = now + m_tune.look_every;
        look(car, goal, avoid);
        // Where the car will be in a moment at this speed: no ground there, it heads back.
        const auto* body = car.get_component<RigidBody>();
        // Crawling, it looks at least `edge_reach` ahead of its way: a car rammed towards the edge slides.
        const Vec3 velocity = body != nullptr ? flat(body->velocity()) : Vec3{0.0f};
        const float moving = glm::length(velocity);
        const Vec3 way = moving > 1.0e-3f ? velocity / moving : nose;
        const Vec3 ahead =
            position + way * std::max(moving * m_tune.edge_time, m_tune.edge_reach) + Vec3{0.0f, 2.0f, 0.0f};
        const auto ground = physics::raycast(ahead, k_down, 2.0f + m_tune.ground_drop);
        view.edge =
            moving > m_tune.edge_speed && (!ground || ground->point.y < position.y - m_tune.ground_drop);
    }
    if (view.edge) {
        // Towards the start, nose or tail first, whichever faces it: against a push, too.
        const Vec3 local = pose.inverse_transform_point(m_home);
        const bool ahead = local.z > 0.0f;
        const float steer = (local.x > 0.0f) == ahead ? 1.0f : -1.0f;
        hold(world, ahead, !ahead, steer, false);
        return;
    }
    if (goal.brake) {
        hold(world, false, false, 0.0f, true);
        m_state.progress_since = -1.0;
        return;
    }
    if (goal.reverse) {
        // Reversing with the wheels turned right swings the tail right.
        const Vec3 local = pose.inverse_transform_point(goal.point);
        const float tail_error = std::atan2(local.x, -local.z) * k_degrees;
        const float steer =
            std::abs(tail_error) > m_tune.steer_dead_band * 2.0f ? (tail_error > 0.0f ? 1.0f : -1.0f) : 0.0f;
        hold(world, false, true, steer, false);
        m_state.progress_since = -1.0;
        return;
    }
    const Vec3 heading = turned(flat(to_goal), view.chosen);
    const float error =
        std::atan2(glm::dot(heading, flat(pose.right())), glm::dot(heading, nose)) * k_degrees;
    view.heading_error = error;

    // Backing up: to get unstuck, or to turn round towards a goal close behind.
    if (now < m_state.reverse_until) {
        hold(world, false, true, m_state.reverse_steer, false);
        return;
    }
    view.stuck = false;
    // Not when it is on the bumper: backing into it then is a shoving match.
    const bool close_behind = std::abs(error) > m_tune.reverse_turn_angle &&
                              distance < m_tune.reverse_turn_distance &&
                              distance > m_tune.reverse_turn_closest && speed < m_tune.brake_turn_speed;
    bool stuck = false;
    if (m_state.progress_since < 0.0) {
        m_state.progress_since = now;
        m_state.progress_from = position;
    } else if (now - m_state.progress_since >= m_tune.stuck_window) {
        stuck = glm::length(position - m_state.progress_from) < m_tune.stuck_distance;
        m_state.progress_since = now;
        m_state.progress_from = position;
    }
    if ((stuck || close_behind) && !goal.stop) {
        if (stuck) {
            ++m_times_stuck;
            view.stuck = true;
        }
        // Reversing with the wheels turned left swings the nose right.
        m_state.reverse_steer = error > 0.0f ? -1.0f : 1.0f;
        m_state.reverse_until = now + m_tune.reverse_time;
        m_state.progress_since = -1.0;
        hold(world, false, true, m_state.reverse_steer, false);
        return;
    }

    float steer = 0.0f;
    if (std::abs(error) > m_tune.steer_dead_band) {
        // Full lock for large errors; short taps near the line, one frame in `1 / share`.
        const float lock = vehicle != nullptr ? vehicle->max_steer_angle : 30.0f;
        const float share = std::min(1.0f, std::abs(error) * m_tune.steer_gain / lock);
        m_state.steer_phase += share;
        if (m_state.steer_phase >= 1.0f) {
            m_state.steer_phase -= 1.0f;
            steer = error > 0.0f ? 1.0f : -1.0f;
        }
    }
    const float stopping = speed * speed / (2.0f * m_tune.deceleration) + m_tune.stop_margin;
    bool brake = std::abs(error) > m_tune.brake_turn_angle && speed > m_tune.brake_turn_speed;
    if (view.clear_ahead < stopping && speed > 1.0f && view.clear_ahead < distance) brake = true;
    if (goal.stop && distance < stopping) brake = true;
    if (goal.stop && distance < m_tune.arrive_distance) {
        hold(world, false, false, 0.0f, true);
        return;
    }
    hold(world, !brake, false, steer, brake);
}

}  // namespace rw::app
