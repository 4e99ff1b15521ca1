#pragma once
// A full-screen caustics pass: two scrolling light patterns drawn over a camera's image.

#include "platform/engine.h"
#include "platform/render.h"

namespace Tidewright {

/// Sits on a camera (added when missing). Each frame it scrolls the two patterns; in the camera's
/// full-screen pass it writes the caustics shader values and draws the image through its material.
class CausticsImageEffect final : public rw::Component, public rw::ImageEffect {
public:
    // Settings, stored with the scene.
    rw::Ref<rw::Material> mat;
    rw::Ref<rw::Light> sun;
    float patternAngle0 = 0.0f;
    float patternAngle1 = 100.0f;
    float patternSpeed0 = 1.0f;
    float patternSpeed1 = 0.5f;

    // Runtime state.
    rw::Vec2 patternOffset0{0.0f};
    rw::Vec2 patternOffset1{0.0f};
    rw::Ref<rw::Camera> cam;

    rw::Ref<rw::Material> GetCausticsMaterial() const { return mat; }
    void SetCausticsMaterial(rw::Ref<rw::Material> value) { mat = value; }
    rw::Ref<rw::Light> GetSunLight() const { return sun; }
    void SetSunLight(rw::Ref<rw::Light> value) { sun = value; }
    float GetPatternAngle0() const { return patternAngle0; }
    void SetPatternAngle0(float degrees);
    float GetPatternAngle1() const { return patternAngle1; }
    void SetPatternAngle1(float degrees);
    float GetPatternSpeed0() const { return patternSpeed0; }
    void SetPatternSpeed0(float speed);
    float GetPatternSpeed1() const { return patternSpeed1; }
    void SetPatternSpeed1(float speed);

    /// Advances the two pattern offsets by this frame's game time.
    void UpdateParams();
    /// Writes the pattern offsets, the view-space up direction, the zenith value and the inverse
    /// view-projection (nothing without a material that has "tw_Pattern0").
    void SendParamsToShader();

    void on_render_image(const rw::RenderImage& source, rw::RenderImage& destination) override;
    void on_create() override;
    void on_start() override;
    void on_update() override;

    static void reflect(rw::Reflect<CausticsImageEffect>& r);
};

}  // namespace Tidewright
