/*
 * Scrolls two texture patterns over time and feeds them, with camera and sun values, to the
 * material that draws a camera's image. on_update moves the offsets once a frame, and
 * on_render_image sends them to the shader just before the blit that uses them. The offsets are
 * the only state that builds up from frame to frame; the camera and sun values are worked out
 * again on each pass.
 */
#include "ocean/caustics_image_effect.h"

#include <algorithm>
#include <cmath>

#include "ocean/shader_ids.h"
#include "ocean/vector_helpers.h"
#include "platform/time.h"

namespace Tidewright {

using rw::Vec2;
using rw::Vec3;
using rw::Vec4;

namespace {
constexpr float k_deg_to_rad = 3.14159265358979f / 180.0f;

// Angles are held at the ends of the range and not wrapped: 400 becomes 360 and -10 becomes 0.
float ClampAngle(float degrees) {
    return std::clamp(degrees, 0.0f, 360.0f);
}
float AtLeastZero(float value) {
    return value < 0.0f ? 0.0f : value;
}

// The unit vector of an angle: 0 degrees gives (1, 0) and 90 degrees gives (0, 1), apart from
// rounding.
Vec2 Direction(float degrees) {
    const float radians = degrees * k_deg_to_rad;
    return {std::cos(radians), std::sin(radians)};
}
}  // namespace

void CausticsImageEffect::SetPatternAngle0(float degrees) {
    patternAngle0 = ClampAngle(degrees);
}
void CausticsImageEffect::SetPatternAngle1(float degrees) {
    patternAngle1 = ClampAngle(degrees);
}
void CausticsImageEffect::SetPatternSpeed0(float speed) {
    patternSpeed0 = AtLeastZero(speed);
}
void CausticsImageEffect::SetPatternSpeed1(float speed) {
    patternSpeed1 = AtLeastZero(speed);
}

void CausticsImageEffect::UpdateParams() {
    // Unlike the ocean's texture layers, the patterns do not turn with a wind angle.
    const float dt = rw::time::delta();
    // The step is added to the old offset, so a new angle or speed bends the path without a jump.
    // Angle 0 and speed 1 over 0.02 seconds add (0.02, 0).
    patternOffset0 = patternOffset0 + Direction(patternAngle0) * patternSpeed0 * dt;
    patternOffset1 = patternOffset1 + Direction(patternAngle1) * patternSpeed1 * dt;
}

void CausticsImageEffect::SendParamsToShader() {
    const ShaderIds& ids = Ids();
    // A material without this property belongs to another shader, so neither it nor the global
    // values are touched.
    if (!mat || !mat->has_property(ids.Pattern0)) return;
    rw::Material& material = *mat;
    const Vec2 tiling0 = material.get_texture_scale(ids.Pattern0);
    const Vec2 tiling1 = material.get_texture_scale(ids.Pattern1);
    // Where a shader samples at uv * tiling + offset, scaling the offset by the tiling keeps the
    // scroll speed across the surface the same for each tiling. An offset of 0.3 with tiling 2 is
    // sent as 0.6.
    material.set_texture_offset(ids.Pattern0, VectorHelpers::Mul(patternOffset0, tiling0));
    material.set_texture_offset(ids.Pattern1, VectorHelpers::Mul(patternOffset1, tiling1));

    // The camera is looked up at start; a pass before that (the effect added this frame) has none.
    if (!cam) return;
    const rw::Mat4 W = cam->world_to_camera_matrix();
    // The fourth component is 0, so the matrix only turns the up direction and the camera's
    // position has no effect.
    rw::shader_globals::set_vector(ids.ViewSpaceUpDir, W * Vec4(0.0f, 1.0f, 0.0f, 0.0f));
    const Vec3 light = sun ? -sun->transform().forward() : Vec3(0.0f, 1.0f, 0.0f);
    // A light below the horizon has a negative height and is sent as 0.
    rw::shader_globals::set_float(ids.ZenithScalar, std::max(0.0f, light.y));
    // The product takes world space to clip space; its inverse lets a shader go from a screen
    // position and depth back to the world.
    rw::shader_globals::set_matrix(ids.InvViewProj, glm::inverse(cam->projection_matrix() * W));
}

void CausticsImageEffect::on_render_image(const rw::RenderImage& source, rw::RenderImage& destination) {
    SendParamsToShader();
    // Without a material the image is still copied, so the destination gets the camera's picture
    // unchanged.
    if (mat)
        rw::graphics::blit(source, destination, *mat);
    else
        rw::graphics::blit(source, destination);
}

void CausticsImageEffect::on_create() {
    if (get_component<rw::Camera>() == nullptr) object().add_component<rw::Camera>();
}

void CausticsImageEffect::on_start() {
    cam = get_component<rw::Camera>();
}

void CausticsImageEffect::on_update() {
    UpdateParams();
}

void CausticsImageEffect::reflect(rw::Reflect<CausticsImageEffect>& r) {
    r.field("mat", &CausticsImageEffect::mat)
        .field("sun", &CausticsImageEffect::sun)
        .field("patternAngle0", &CausticsImageEffect::patternAngle0)
        .field("patternAngle1", &CausticsImageEffect::patternAngle1)
        .field("patternSpeed0", &CausticsImageEffect::patternSpeed0)
        .field("patternSpeed1", &CausticsImageEffect::patternSpeed1);
    r.property("CausticsMaterial", &CausticsImageEffect::GetCausticsMaterial,
               &CausticsImageEffect::SetCausticsMaterial)
        .property("SunLight", &CausticsImageEffect::GetSunLight, &CausticsImageEffect::SetSunLight)
        .property("PatternAngle0", &CausticsImageEffect::GetPatternAngle0,
                  &CausticsImageEffect::SetPatternAngle0)
        .property("PatternAngle1", &CausticsImageEffect::GetPatternAngle1,
                  &CausticsImageEffect::SetPatternAngle1)
        .property("PatternSpeed0", &CausticsImageEffect::GetPatternSpeed0,
                  &CausticsImageEffect::SetPatternSpeed0)
        .property("PatternSpeed1", &CausticsImageEffect::GetPatternSpeed1,
                  &CausticsImageEffect::SetPatternSpeed1);
    r.op("UpdateParams", &CausticsImageEffect::UpdateParams)
        .op("SendParamsToShader", &CausticsImageEffect::SendParamsToShader);
}

}  // namespace Tidewright
