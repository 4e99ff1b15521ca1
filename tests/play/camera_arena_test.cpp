// The chase camera in every shipped arena: a scripted drive along both sides of every wall, crate and
// pillar, away from each of them, and through every gate keeps the car on the screen and enough of its body
// in sight. The rays are the test's own, from the camera to the car body's 8 corners and centre, stopped only
// by static colliders (moving bodies are drawn see-through).

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "level_fixture.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "play/chase_camera.h"

namespace play::test {
namespace {

/// Of the 9 points, at least this many in sight; in at least this share of the frames.
constexpr int k_points_in_sight = 3;
constexpr double k_share = 0.98;
/// The drive: this far out from a piece's side, at this speed, the camera settling first.
constexpr float k_clearance = 2.6f;
constexpr float k_speed = 0.5f;  // units per frame (30 units a second)
constexpr int k_settle_frames = 40;

class CameraInArena : public PlayTest, public ::testing::WithParamInterface<int> {
protected:
    struct Tally {
        long frames = 0;
        long good = 0;
        std::ostringstream worst;
        int noted = 0;
    };

    /// Ground under a point (a static collider above the water), and its height.
    static bool ground_at(rw::Vec3 p, float& y) {
        const auto hit = rw::physics::raycast({p.x, 4.0f, p.z}, {0.0f, -1.0f, 0.0f}, 12.0f);
        if (!hit || hit->collider->attached_rigid_body() != nullptr || hit->point.y < -1.0f) return false;
        y = hit->point.y;
        return true;
    }
    /// Whether a car standing at `p` would be inside a static piece.
    static bool blocked(rw::Vec3 p) {
        for (const rw::Collider* c : rw::physics::overlap_sphere(p + rw::Vec3{0.0f, 1.3f, 0.0f}, 1.1f))
            if (!c->is_trigger && c->attached_rigid_body() == nullptr) return true;
        return false;
    }
    static int seen(rw::Vec3 eye, const rw::SceneObject& car) {
        int n = 0;
        for (const rw::Vec3 p : ChaseCamera::body_points(car)) {
            const rw::Vec3 way = p - eye;
            const float length = glm::length(way) - 0.05f;
            const rw::Vec3 dir = way / glm::length(way);
            bool stopped = false;
            float from = 0.0f;
            for (int i = 0; i < 8 && from < length && !stopped; ++i) {
                const auto hit = rw::physics::raycast(eye + dir * from, dir, length - from);
                if (!hit) break;
                stopped = hit->collider->attached_rigid_body() == nullptr;
                from += hit->distance + 0.01f;
            }
            n += stopped ? 0 : 1;
        }
        return n;
    }

    /// Drives the car from `a` to `b` (its height from the ground), counting the frames where it is in
    /// view; stretches without ground or inside a piece are left out, the camera settling after each.
    void drive(rw::Vec3 a, rw::Vec3 b, const std::string& what, Tally& tally) {
        const rw::Vec3 way = b - a;
        const float length = glm::length(way);
        if (length < 1e-3f) return;
        const rw::Vec3 dir = way / length;
        const rw::Quat heading = rw::math::euler(0.0f, glm::degrees(std::atan2(dir.x, dir.z)), 0.0f);
        int settle = k_settle_frames;
        for (float t = 0.0f; t <= length; t += k_speed) {
            rw::Vec3 p = a + dir * t;
            float y = 0.0f;
            if (!ground_at(p, y) || blocked({p.x, y, p.z})) {
                settle = k_settle_frames;
                continue;
            }
            p.y = y + 0.45f;
            for (int i = 0; i < (settle > 0 ? settle : 1); ++i) {
                car->transform().set_position_and_rotation(p, heading);
                frames(1);
            }
            settle = 0;
            const rw::Vec3 s = view->world_to_screen_point(ChaseCamera::body_points(*car)[8]);
            const bool on_screen = s.z > 0.0f && s.x >= 0.0f && s.y >= 0.0f &&
                                   s.x <= static_cast<float>(view->pixel_width()) &&
                                   s.y <= static_cast<float>(view->pixel_height());
            const int n = seen(view->transform().position(), *car);
            ++tally.frames;
            if (on_screen && n >= k_points_in_sight) {
                ++tally.good;
            } else if (tally.noted++ < 8) {
                tally.worst << "  " << what << " at (" << p.x << ", " << p.z << "): " << n << " of 9 in sight"
                            << (on_screen ? "" : ", off the screen") << "\n";
            }
        }
    }

    rw::SceneObject* car = nullptr;
    rw::Camera* view = nullptr;
};

TEST_P(CameraInArena, KeepsTheCarInSightAlongEveryWallAndThroughEveryGate) {
    const int level = GetParam();
    start(RAMWAVE_CONTENT_DIR);
    std::string arena_path = "/Levels/Level" + std::to_string(level);
    if (level < 10) {
        store.set_int(keys::SelectedLevelIndex, level);
        ASSERT_TRUE(world->load_scene_now("GamePlay")) << capture->last();
    } else {
        store.set_int(keys::Seleced_Vehicle_cars, 0);
        ASSERT_TRUE(world->load_scene_now("FreeModeScene")) << capture->last();
        arena_path = "";
    }
    frames(1);
    // The enemies stay out of it: the drive is the camera's test, not a fight.
    for (rw::SceneObject* enemy : rw::find_all_with_tag("EnemyCollider")) enemy->set_active(false);
    car = rw::find_with_tag("Player");
    ASSERT_NE(car, nullptr);
    car->get_component<rw::RigidBody>()->is_kinematic = true;
    view = rw::Camera::main();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->get_component<ChaseCamera>(), nullptr);

    rw::SceneObject* arena = world->find_path(arena_path + "/Arena");
    ASSERT_NE(arena, nullptr);
    Tally tally;
    for (const rw::SceneObject* piece : arena->children()) {
        const rw::Transform& t = piece->transform();
        const rw::Vec3 size = t.lossy_scale();
        if (piece->get_component<rw::Collider>() == nullptr || piece->name().starts_with("Dunes")) continue;
        // Along its longer side, both ways round, from a little before one end to a little past the other.
        const bool along_x = size.x >= size.z;
        const rw::Vec3 axis = along_x ? t.right() : t.forward();
        const rw::Vec3 across = along_x ? t.forward() : t.right();
        const float half_length = (along_x ? size.x : size.z) * 0.5f + 4.0f;
        const float out = (along_x ? size.z : size.x) * 0.5f + k_clearance;
        const rw::Vec3 c = t.position();
        for (const float side : {1.0f, -1.0f}) {
            const rw::Vec3 line = c + across * (out * side);
            drive(line - axis * half_length, line + axis * half_length, piece->name(), tally);
            // And away from it, starting right beside it: the piece is then between the camera's place
            // behind the car and the car.
            drive(line, line + across * (15.0f * side), piece->name() + " (leaving)", tally);
        }
    }
    // Through every gate of a course, both ways.
    world->walk(
        [&](rw::SceneObject& o) {
            if (o.name().starts_with("Gate") && o.get_component<rw::Collider>() != nullptr) {
                const rw::Vec3 c = o.transform().position();
                const rw::Vec3 f = o.transform().forward();
                drive(c - f * 20.0f, c + f * 20.0f, o.name(), tally);
                drive(c + f * 20.0f, c - f * 20.0f, o.name(), tally);
            }
            return true;
        },
        true);
    ASSERT_GT(tally.frames, 200);
    const double share = static_cast<double>(tally.good) / static_cast<double>(tally.frames);
    EXPECT_GE(share, k_share) << tally.good << " of " << tally.frames
                              << " frames with the car in sight; first misses:\n"
                              << tally.worst.str();
}

INSTANTIATE_TEST_SUITE_P(Arenas, CameraInArena, ::testing::Range(0, 11),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return param.param < 10 ? "Level" + std::to_string(param.param + 1)
                                                     : std::string("FreeDrive");
                         });

}  // namespace
}  // namespace play::test
