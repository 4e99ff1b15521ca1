#include "combat/target_locator.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "combat/rocket_fire.h"
#include "platform/overlay.h"
#include "platform/physics.h"

namespace {

/// Markers are drawn only for targets within 60° of the camera's view direction.
constexpr float k_camera_cone = 0.5f;
/// Each overlay pass the crosshair covers this part of its way to the aim point (one fifth).
constexpr float k_crosshair_glide = 5.0f;
/// The locked target's label: offset right of its screen point, and size.
constexpr float k_label_offset = 40.0f;
constexpr float k_label_width = 200.0f;
constexpr float k_label_height = 30.0f;

/// The cosine between `forward` and the direction from `origin` to `target` (0 when they coincide), and
/// the distance between them.
float cosine_to(rw::Vec3 origin, rw::Vec3 forward, rw::Vec3 target, float& distance) {
    const rw::Vec3 to = target - origin;
    distance = glm::length(to);
    return distance > 0.0f ? glm::dot(to / distance, forward) : 0.0f;
}

/// w div 2: half a texture's size in whole pixels, rounded toward zero.
float half(int pixels) {
    const int whole = pixels / 2;
    return static_cast<float>(whole);
}

}  // namespace

namespace combat {

std::optional<rw::Vec3> lead_point(rw::Vec3 muzzle, float speed, rw::Vec3 target, rw::Vec3 velocity,
                                   float horizon) {
    // |d + v t| = s t:  (v·v − s²) t² + 2 (d·v) t + d·d = 0.
    const rw::Vec3 d = target - muzzle;
    const float a = glm::dot(velocity, velocity) - speed * speed;
    const float b = 2.0f * glm::dot(d, velocity);
    const float c = glm::dot(d, d);
    float t = -1.0f;
    if (std::abs(a) < 1e-6f) {
        if (b < 0.0f) t = -c / b;
    } else {
        const float disc = b * b - 4.0f * a * c;
        if (disc >= 0.0f) {
            const float root = std::sqrt(disc);
            const float t1 = (-b - root) / (2.0f * a);
            const float t2 = (-b + root) / (2.0f * a);
            const float first = std::min(t1, t2);
            t = first > 0.0f ? first : std::max(t1, t2);
        }
    }
    if (!(t > 0.0f) || t > horizon) return std::nullopt;
    return target + velocity * t;
}

}  // namespace combat

void TargetLocator::on_update() {
    if (m_hit_left > 0.0f) m_hit_left -= rw::time::unscaled_delta();
    if (!CurrentCamera) {
        rw::Camera* camera = rw::Camera::main();
        CurrentCamera = camera != nullptr ? camera : rw::Camera::current();
    }
    if (!OnActive || !Seeker) {
        m_locked.reset();
        m_candidate.reset();
        m_held = 0.0f;
        return;
    }
    const rw::Vec3 origin = transform().position();
    const rw::Vec3 forward = transform().forward();
    // A locked target stays locked while it is active, in the cone and in range.
    if (const rw::SceneObject* locked = m_locked.get()) {
        float distance = 0.0f;
        if (locked->active_in_hierarchy() &&
            cosine_to(origin, forward, locked->transform().position(), distance) >= AimDirection &&
            distance < MaxAimRange)
            return;
        m_locked.reset();
        m_candidate.reset();
    }
    // The candidate, found by the last overlay pass's search, locks once it has stayed the candidate for
    // TimeToLock seconds of game time.
    rw::SceneObject* best = m_pass_best.get();
    if (best == nullptr || !best->active_in_hierarchy()) {
        m_candidate.reset();
        m_held = 0.0f;
        return;
    }
    if (m_candidate.get() != best) {
        m_candidate = best;
        m_held = 0.0f;
    } else {
        m_held += rw::time::delta();
    }
    if (m_held >= TimeToLock) m_locked = best;
}

/// The camera's view of one overlay pass: its pose and matrices taken once, so that every marker of the
/// pass projects with a multiplication, as the camera's own projection does.
struct TargetLocator::View {
    rw::Vec3 position;
    rw::Vec3 forward;
    rw::Mat4 world_to_camera;
    rw::Mat4 projection;
    float width;
    float height;
    /// The overlay's height in pixels, for turning screen points into overlay rectangles.
    float overlay_height = static_cast<float>(rw::overlay::screen_height());

    explicit View(const rw::Camera& camera)
        : position(camera.transform().position()),
          forward(camera.transform().forward()),
          world_to_camera(camera.world_to_camera_matrix()),
          projection(camera.projection_matrix()),
          width(static_cast<float>(camera.pixel_width())),
          height(static_cast<float>(camera.pixel_height())) {}

    /// Screen pixels from the bottom-left, as the camera's world_to_screen_point gives them.
    rw::Vec2 screen(rw::Vec3 world) const {
        const rw::Vec4 clip = projection * (world_to_camera * rw::Vec4(world, 1.0f));
        return {(clip.x / clip.w * 0.5f + 0.5f) * width, (clip.y / clip.w * 0.5f + 0.5f) * height};
    }
};

void TargetLocator::on_overlay() {
    if (!OnActive) return;
    if (Seeker) {
        std::optional<View> view;
        if (ShowHUD && CurrentCamera) view.emplace(*CurrentCamera);
        const rw::Vec3 origin = transform().position();
        const rw::Vec3 forward = transform().forward();
        // One search serves the markers and the lock: the candidate is the target in the cone and within
        // MaxAimRange nearest the cone's axis.
        rw::SceneObject* best = nullptr;
        float best_cosine = -std::numeric_limits<float>::infinity();
        for (const std::string& tag : TargetTag) {
            rw::find_all_with_tag(tag, m_found);
            for (rw::SceneObject* target : m_found) {
                // Worked out once, for the cone test and the marker.
                const rw::Vec3 at = target->transform().position();
                float distance = 0.0f;
                const float cosine = cosine_to(origin, forward, at, distance);
                if (cosine < AimDirection) continue;
                if (view && distance < DistanceLock) draw_marker(*view, *target, at, false);
                if (distance < MaxAimRange && cosine > best_cosine) {
                    best = target;
                    best_cosine = cosine;
                }
            }
        }
        m_pass_best = best;
        m_lead.reset();
        if (const rw::SceneObject* locked = m_locked.get();
            view && locked != nullptr && locked->active_in_hierarchy()) {
            draw_marker(*view, *locked, locked->transform().position(), true);
            draw_lead(*view, *locked);
        }
    }
    DrawCrosshair();
}

void TargetLocator::draw_lead(const View& view, const rw::SceneObject& locked) {
    const RocketFire* launcher = RocketFire::instance.get();
    const rw::Transform* muzzle = launcher != nullptr ? launcher->muzzlePoint.get() : nullptr;
    if (muzzle == nullptr) return;
    const auto* body = locked.get_component_in_parent<rw::RigidBody>();
    const rw::Vec3 velocity = body != nullptr ? body->velocity() : rw::Vec3(0.0f);
    m_lead = combat::lead_point(muzzle->position(), launcher->speed, locked.transform().position(), velocity);
    const rw::Texture* marker = LeadTexture.get();
    if (!m_lead || marker == nullptr) return;
    if (glm::dot(rw::math::normalized(*m_lead - view.position), view.forward) <= k_camera_cone) return;
    const rw::Vec2 screen = view.screen(*m_lead);
    rw::overlay::draw_texture(
        {screen.x - half(marker->width), view.overlay_height - screen.y - half(marker->height),
         static_cast<float>(marker->width), static_cast<float>(marker->height)},
        *marker);
}

void TargetLocator::DrawTargetLockon(const rw::Transform& aimtarget, bool locked) {
    if (!ShowHUD || !CurrentCamera) return;
    draw_marker(View(*CurrentCamera), aimtarget.object(), aimtarget.position(), locked);
}

void TargetLocator::draw_marker(const View& view, const rw::SceneObject& aimtarget, rw::Vec3 target,
                                bool locked) {
    if (glm::dot(rw::math::normalized(target - view.position), view.forward) <= k_camera_cone) return;
    const rw::Vec2 screen = view.screen(target);
    const float height = view.overlay_height;
    if (!locked) {
        // Centred across the target, its bottom edge on the target's screen point.
        if (const rw::Texture* marker = TargetLockOnTexture.get())
            rw::overlay::draw_texture(
                {screen.x - half(marker->width), height - screen.y - static_cast<float>(marker->height),
                 static_cast<float>(marker->width), static_cast<float>(marker->height)},
                *marker);
        return;
    }
    if (const rw::Texture* marker = TargetLockedTexture.get())
        rw::overlay::draw_texture({screen.x - half(marker->width), height - screen.y - half(marker->height),
                                   static_cast<float>(marker->width), static_cast<float>(marker->height)},
                                  *marker);
    // "<name> <whole metres>m.", built in storage kept from pass to pass.
    const float distance = glm::length(target - transform().position());
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, std::floor(static_cast<double>(distance)),
                                   std::chars_format::fixed, 0)
                         .ptr;
    m_label.assign(aimtarget.name());
    m_label += ' ';
    m_label.append(digits, end);
    m_label += "m.";
    rw::overlay::label({screen.x + k_label_offset, height - screen.y, k_label_width, k_label_height},
                       m_label);
}

void TargetLocator::DrawCrosshair() {
    const rw::Camera* camera = CurrentCamera.get();
    if (!ShowCrosshair || camera == nullptr) return;
    const rw::Vec3 aim = camera->world_to_screen_point(AimPoint);
    // A point at or behind the camera has no place on the screen (its projection is mirrored, or not a
    // number): the crosshair holds still and is not drawn.
    if (!(aim.z > 0.0f)) return;
    crosshairPos += (aim - crosshairPos) / k_crosshair_glide;
    const rw::Texture* crosshair = CrosshairTexture.get();
    if (crosshair == nullptr) return;
    const auto height = static_cast<float>(rw::overlay::screen_height());
    rw::overlay::draw_texture(
        {crosshairPos.x - half(crosshair->width), height - crosshairPos.y - half(crosshair->height),
         static_cast<float>(crosshair->width), static_cast<float>(crosshair->height)},
        *crosshair);
    if (const rw::Texture* hit = HitTexture.get(); hit != nullptr && m_hit_left > 0.0f)
        rw::overlay::draw_texture(
            {crosshairPos.x - half(hit->width), height - crosshairPos.y - half(hit->height),
             static_cast<float>(hit->width), static_cast<float>(hit->height)},
            *hit);
}
