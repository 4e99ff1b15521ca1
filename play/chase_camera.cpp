#include "play/chase_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/time.h"

namespace {

constexpr float k_pi = std::numbers::pi_v<float>;

/// `a` minus `b` as the shorter turn, in (−π, π].
float turn_between(float a, float b) {
    float d = std::fmod(a - b, 2.0f * k_pi);
    if (d > k_pi) d -= 2.0f * k_pi;
    if (d <= -k_pi) d += 2.0f * k_pi;
    return d;
}

/// Past a moving body a ray looks again from just beyond it, this many times at most.
constexpr int k_tries = 8;
constexpr float k_step = 0.01f;
/// A ray to a point of the car's body stops this short of it, so a corner resting on the ground counts.
constexpr float k_touch = 0.05f;
/// Coming in to see the car: at full pull the camera is this share of its distance nearer and this much
/// higher; the steps tried each frame.
constexpr float k_pull_in = 0.5f;
constexpr float k_pull_up = 2.5f;
constexpr std::array<float, 3> k_pulls{0.0f, 0.5f, 1.0f};
/// Ground is looked for this far below a point; the way out to the camera is cut back in these steps.
constexpr float k_ground_depth = 30.0f;
constexpr int k_ground_steps = 4;
/// A car without a box collider is taken as this box (size, centre on its origin).
constexpr rw::Vec3 k_car_size{1.8f, 1.2f, 4.0f};
constexpr rw::Vec3 k_car_centre{0.0f, 0.6f, 0.0f};
/// At most this many shakes at once; a new one takes the place of the faintest.
constexpr std::size_t k_max_shakes = 8;
constexpr std::size_t k_max_faded = 32;

/// A shake's strength left after `age` seconds.
float left_of(float strength, float decay, float age) {
    return strength * std::exp(-std::max(decay, 0.1f) * age);
}

}  // namespace

void ChaseCamera::on_start() {
    instance = this;
    m_shakes.reserve(k_max_shakes);
    m_faded.reserve(k_max_faded);
}

void ChaseCamera::on_disable() {
    for (Faded& f : m_faded)
        if (rw::MeshRenderer* r = f.renderer.get()) r->fade = 1.0f;
    m_faded.clear();
}

void ChaseCamera::shake(float strength, float frequency, float decay) {
    if (!(strength > 0.0f)) return;
    const Shake added{strength, std::max(frequency, 0.0f), decay, 0.0f};
    if (m_shakes.size() < k_max_shakes) {
        m_shakes.push_back(added);
        return;
    }
    auto faintest = std::min_element(m_shakes.begin(), m_shakes.end(), [](const Shake& a, const Shake& b) {
        return left_of(a.strength, a.decay, a.age) < left_of(b.strength, b.decay, b.age);
    });
    *faintest = added;
}

rw::Vec3 ChaseCamera::shake_offset(float dt) {
    rw::Vec3 offset{0.0f};
    for (std::size_t i = 0; i < m_shakes.size();) {
        Shake& s = m_shakes[i];
        s.age += dt;
        const float left = left_of(s.strength, s.decay, s.age);
        if (left < 1e-3f) {
            s = m_shakes.back();
            m_shakes.pop_back();
            continue;
        }
        // Three axes at unrelated rates, so the wobble does not trace a line.
        const float phase = 2.0f * k_pi * s.frequency * s.age;
        offset += left * rw::Vec3(std::sin(phase), 0.8f * std::sin(phase * 1.31f + 1.7f),
                                  0.6f * std::sin(phase * 0.77f + 0.9f));
        ++i;
    }
    return offset;
}

std::array<rw::Vec3, 9> ChaseCamera::body_points(const rw::SceneObject& car) {
    const auto* box = car.get_component<rw::BoxCollider>();
    const rw::Vec3 half = (box != nullptr ? box->size : k_car_size) * 0.5f;
    const rw::Vec3 centre = box != nullptr ? box->center : k_car_centre;
    const rw::Transform& t = car.transform();
    std::array<rw::Vec3, 9> points{};
    for (int i = 0; i < 8; ++i) {
        const rw::Vec3 corner{(i & 1) != 0 ? half.x : -half.x, (i & 2) != 0 ? half.y : -half.y,
                              (i & 4) != 0 ? half.z : -half.z};
        points[static_cast<std::size_t>(i)] = t.transform_point(centre + corner);
    }
    points[8] = t.transform_point(centre);
    return points;
}

float ChaseCamera::clear_length(rw::Vec3 from, rw::Vec3 direction, float length) {
    // The closest hit only is reported: past a moving body, look again from just beyond it.
    float travelled = 0.0f;
    for (int i = 0; i < k_tries && travelled < length; ++i) {
        const auto hit = rw::physics::raycast(from + direction * travelled, direction, length - travelled);
        if (!hit) return length;
        if (hit->collider->attached_rigid_body() == nullptr) return travelled + hit->distance;
        travelled += hit->distance + k_step;
    }
    return std::min(travelled, length);
}

bool ChaseCamera::sees(rw::Vec3 eye, rw::Vec3 point, const rw::SceneObject& car) {
    const rw::Vec3 way = point - eye;
    const float length = glm::length(way) - k_touch;
    if (length <= 0.0f) return true;
    const rw::Vec3 direction = way / (length + k_touch);
    // Past another moving body, look again from just beyond it; the car's own body is where the ray ends.
    float travelled = 0.0f;
    for (int i = 0; i < k_tries && travelled < length; ++i) {
        const auto hit = rw::physics::raycast(eye + direction * travelled, direction, length - travelled);
        if (!hit || hit->body_object == &car) return true;
        if (hit->collider->attached_rigid_body() == nullptr) return false;
        travelled += hit->distance + k_step;
    }
    return true;
}

int ChaseCamera::count_seen(rw::Vec3 eye, const std::array<rw::Vec3, 9>& points, const rw::SceneObject& car,
                            int enough) {
    int seen = 0;
    // The centre first: most often it alone tells the way is open.
    for (std::size_t i = points.size(); i-- > 0 && seen < enough;) seen += sees(eye, points[i], car) ? 1 : 0;
    return seen;
}

float ChaseCamera::over_ground_length(rw::Vec3 from, rw::Vec3 direction, float length) {
    // Ground is a static collider below; a moving body there (the car itself, under the look point) is
    // looked past.
    auto ground_under = [](rw::Vec3 p) {
        float travelled = 0.0f;
        for (int i = 0; i < k_tries && travelled < k_ground_depth; ++i) {
            const auto hit = rw::physics::raycast(p - rw::math::k_up * travelled, -rw::math::k_up,
                                                  k_ground_depth - travelled);
            if (!hit) return false;
            if (hit->collider->attached_rigid_body() == nullptr) return true;
            travelled += hit->distance + k_step;
        }
        return false;
    };
    if (ground_under(from + direction * length) || !ground_under(from)) return length;
    // Never nearer than the first step: at a corner of the shore the car stays in the picture.
    for (int i = k_ground_steps - 1; i > 1; --i) {
        const float part = length * static_cast<float>(i) / static_cast<float>(k_ground_steps);
        if (ground_under(from + direction * part)) return part;
    }
    return length / static_cast<float>(k_ground_steps);
}

void ChaseCamera::on_update() {
    const float dt = rw::time::unscaled_delta();
    if (!m_target || !m_target->active_in_hierarchy()) {
        if (m_placed && !m_orbiting) {
            // The car was there last frame: circle the place it was destroyed, starting from behind it.
            m_orbiting = true;
            m_orbit_time = 0.0f;
            m_orbit_angle = m_yaw + k_pi;
        }
        m_target = rw::find_with_tag("Player");
        m_placed = false;
        if (m_target) m_orbiting = false;
    }
    const rw::SceneObject* car = m_target.get();
    if (car == nullptr) {
        if (m_orbiting) circle_wreck(dt);
        return;
    }
    // Eased the same way whatever the frame rate; real time, so pausing stops nothing but the car.
    const float ease = 1.0f - std::exp(-std::max(follow_rate, 0.0f) * dt);
    follow(*car, ease, dt);
}

void ChaseCamera::circle_wreck(float dt) {
    if (m_orbit_time < orbit_seconds) {
        m_orbit_angle += orbit_rate * dt;
        m_orbit_time += dt;
    }
    const rw::Vec3 look = m_last_car + rw::math::k_up * look_height;
    const rw::Vec3 around =
        m_last_car + rw::math::k_up * orbit_height +
        rw::Vec3(std::sin(m_orbit_angle), 0.0f, std::cos(m_orbit_angle)) * std::max(orbit_radius, 0.0f);
    const rw::Vec3 way = around - look;
    const float length = glm::length(way);
    rw::Vec3 target = around;
    if (length > 1e-4f) {
        const float open = clear_length(look, way / length, length);
        if (open < length) target = look + way / length * std::max(open - std::max(wall_margin, 0.0f), 0.0f);
    }
    const float ease = 1.0f - std::exp(-std::max(follow_rate, 0.0f) * dt);
    const rw::Vec3 at = transform().position();
    transform().set_position(at + (target - at) * ease + shake_offset(dt));
    transform().look_at(look);
}

void ChaseCamera::follow(const rw::SceneObject& car, float ease, float dt) {
    const rw::Vec3 position = car.transform().position();
    const rw::Vec3 forward = car.transform().forward();
    m_last_car = position;
    // The heading on the ground plane; a car pointing straight up or down keeps the last one.
    const bool has_heading = std::hypot(forward.x, forward.z) > 0.1f;
    const float yaw = has_heading ? std::atan2(forward.x, forward.z) : m_yaw;
    const bool back = rw::input::key_held(rw::Key::C);
    const bool jump = !m_placed || back != m_looking_back;
    m_looking_back = back;
    if (!m_placed) {
        m_yaw = yaw;
        m_anchor_y = position.y;
        m_pull = 0.0f;
    } else {
        m_yaw += turn_between(yaw, m_yaw) * ease;
        m_anchor_y += (position.y - m_anchor_y) * ease;
    }
    const float view_yaw = back ? m_yaw + k_pi : m_yaw;

    const rw::Vec3 anchor{position.x, m_anchor_y, position.z};
    const rw::Vec3 look = anchor + rw::math::k_up * look_height;
    const rw::Vec3 behind =
        -rw::Vec3(std::sin(view_yaw), 0.0f, std::cos(view_yaw)) * std::max(distance, 0.0f);
    auto pose = [&](float pull) {
        return look + behind * (1.0f - k_pull_in * pull) +
               rw::math::k_up * (height - look_height + k_pull_up * pull);
    };
    // As far out as the car stays in sight: the first of the steps in and up from which enough of its
    // body is seen, else the nearest.
    const std::array<rw::Vec3, 9> points = body_points(car);
    const int enough = std::clamp(visible_points, 0, 9);
    float wanted_pull = k_pulls.back();
    for (float pull : k_pulls)
        if (count_seen(pose(pull), points, car, enough) >= enough) {
            wanted_pull = pull;
            break;
        }
    m_pull = jump ? wanted_pull : m_pull + (wanted_pull - m_pull) * ease;

    const rw::Vec3 way = pose(m_pull) - look;
    const float length = glm::length(way);
    if (length < 1e-4f) {
        transform().set_position(look + way);
        m_placed = true;
        return;
    }
    const rw::Vec3 direction = way / length;
    // Never inside a wall, and over ground while the car is.
    const float open = clear_length(look, direction, length);
    float clear = open < length ? std::max(open - std::max(wall_margin, 0.0f), 0.0f) : length;
    clear = std::min(clear, over_ground_length(look, direction, clear));
    m_reach = jump ? length : m_reach + (length - m_reach) * ease;
    m_reach = std::min(m_reach, clear);
    m_placed = true;

    const rw::Vec3 eye = look + direction * m_reach;
    fade_between(eye, points, car, dt);
    transform().set_position(eye + shake_offset(dt));
    transform().look_at(look);
}

void ChaseCamera::want_faded(rw::SceneObject& object) {
    if (auto* renderer = object.get_component<rw::MeshRenderer>()) {
        auto it = std::find_if(m_faded.begin(), m_faded.end(),
                               [renderer](const Faded& f) { return f.renderer.get() == renderer; });
        if (it != m_faded.end())
            it->unseen = 0;
        else if (m_faded.size() < k_max_faded)
            m_faded.push_back(Faded{rw::Ref<rw::MeshRenderer>(*renderer), 0});
    }
    for (rw::SceneObject* child : object.children()) want_faded(*child);
}

void ChaseCamera::fade_between(rw::Vec3 eye, const std::array<rw::Vec3, 9>& points,
                               const rw::SceneObject& car, float dt) {
    // Half the points one frame, the other half the next: what stands in the way stays faded while a
    // ray of either half met it.
    m_fade_turn ^= 1;
    for (std::size_t p = static_cast<std::size_t>(m_fade_turn); p < points.size(); p += 2) {
        const rw::Vec3 way = points[p] - eye;
        const float length = glm::length(way) - k_touch;
        if (length <= 0.0f) continue;
        const rw::Vec3 direction = way / (length + k_touch);
        float travelled = 0.0f;
        for (int i = 0; i < k_tries && travelled < length; ++i) {
            const auto hit = rw::physics::raycast(eye + direction * travelled, direction, length - travelled);
            if (!hit || hit->body_object == &car) break;
            rw::SceneObject* body = hit->body_object;
            const bool moving = hit->collider->attached_rigid_body() != nullptr;
            if (!moving && hit->object != nullptr)
                want_faded(*hit->object);
            else if (moving && body != nullptr &&
                     (body->compare_tag("EnemyCollider") || body->compare_tag("Enemy")))
                want_faded(*body);
            travelled += hit->distance + k_step;
        }
    }
    const float ease = 1.0f - std::exp(-std::max(fade_rate, 0.0f) * dt);
    const float amount = std::clamp(fade_amount, 0.0f, 1.0f);
    for (std::size_t i = 0; i < m_faded.size();) {
        Faded& f = m_faded[i];
        rw::MeshRenderer* renderer = f.renderer.get();
        const bool wanted = f.unseen < 2;
        // The renderer's fade is the share drawn (1 whole); the camera eases the share left out.
        if (renderer != nullptr) {
            const float left_out = 1.0f - renderer->fade;
            renderer->fade = 1.0f - (left_out + ((wanted ? amount : 0.0f) - left_out) * ease);
        }
        if (renderer == nullptr || (!wanted && renderer->fade > 0.99f)) {
            if (renderer != nullptr) renderer->fade = 1.0f;
            f = m_faded.back();
            m_faded.pop_back();
            continue;
        }
        f.unseen = std::min(f.unseen + 1, 2);
        ++i;
    }
}

void ChaseCamera::reflect(rw::Reflect<ChaseCamera>& r) {
    r.base<game::CameraShake>();
    r.field("distance", &ChaseCamera::distance).field("height", &ChaseCamera::height);
    r.field("look_height", &ChaseCamera::look_height).field("follow_rate", &ChaseCamera::follow_rate);
    r.field("wall_margin", &ChaseCamera::wall_margin);
    r.field("visible_points", &ChaseCamera::visible_points).min(0.0).max(9.0);
    r.field("fade_amount", &ChaseCamera::fade_amount).min(0.0).max(1.0);
    r.field("fade_rate", &ChaseCamera::fade_rate).min(0.0);
    r.field("orbit_seconds", &ChaseCamera::orbit_seconds).min(0.0);
    r.field("orbit_radius", &ChaseCamera::orbit_radius).min(0.0);
    r.field("orbit_height", &ChaseCamera::orbit_height);
    r.field("orbit_rate", &ChaseCamera::orbit_rate);
    r.property("looking_back", [](const ChaseCamera& c) { return c.m_looking_back; });
    r.property("orbiting", [](const ChaseCamera& c) { return c.m_orbiting; });
}
