#pragma once
// The renderer's passes: one list, in the order a frame draws them. Each camera runs Shadow to
// Transparent in `GlRenderer::draw_camera`, the render system then runs the camera's full-screen
// passes (Effects, through `blit`), and after the last camera the frame is scaled up onto the window
// (Upscale) and the UI painter draws over it (Ui).
//
//   Shadow       the sun's depth map around the camera (Medium and up); solid meshes only
//   Opaque       solid meshes (Standard, Unlit) writing colour, view-space normals and depth; a mesh
//                renderer's `fade` below 1 draws it dithered (see-through occluders), still opaque, so
//                it needs no sorting; at Low, blob shadows darken the ground under each car here
//   Ocean        the two-sided projected-grid water, after the solid things so hidden water is not shaded
//   Sky          the sky where the depth is still clear (drawn last for the same reason): gradient, sun
//   Transparent  blended things, depth-tested without writing depth, normals left alone: the slot of
//                attached passes (particles); drawn into the camera's image before its full-screen
//                passes
//   Effects      the camera's full-screen passes (the caustics), at the internal resolution
//   Upscale      the internal image onto the window's size, sharpened (when the scale is below 1)
//   Ui           the canvases, floating widgets and the overlay, at the window's size
//
// Another system adds drawing of its own to a slot with `GlRenderer::attach(Pass::Transparent, pass)`:
// an attached pass draws after the slot's built-in work, every camera, in the order attached.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/render.h"
#include "runtime/window/gl.h"

namespace rw::window {

enum class Pass : std::uint8_t { Shadow, Opaque, Ocean, Sky, Transparent, Effects, Upscale, Ui, Count };

inline constexpr std::size_t k_pass_count = static_cast<std::size_t>(Pass::Count);

inline constexpr std::array<std::string_view, k_pass_count> k_pass_names{
    "shadow", "opaque", "ocean", "sky", "transparent", "effects", "upscale", "ui"};

constexpr std::string_view pass_name(Pass pass) {
    return k_pass_names[static_cast<std::size_t>(pass)];
}

/// What an attached pass draws with. The target (the camera's image or the internal screen) is bound
/// with its viewport, depth testing on with depth writes off, blending off, and the camera's uniform
/// block (rw_Camera) and the globals (rw_Globals) uploaded; a pass leaves depth writes off, binds its
/// own program, vertex array and textures, and switches off what it enabled (blending, culling).
struct PassContext {
    const Camera& camera;
    Mat4 view{1.0f};
    Mat4 proj{1.0f};
    Mat4 view_proj{1.0f};
    int width = 0;  ///< the target's size in pixels (the internal resolution)
    int height = 0;
    GLuint depth = 0;  ///< the camera's depth texture when it draws into an image of its own, else 0
    int quality = 0;   ///< the quality level
};

/// Drawing a system adds to a pass slot. Attached passes are owned by the renderer and live as long.
class ScenePass {
public:
    virtual ~ScenePass() = default;
    virtual void draw(const PassContext& context) = 0;
};

/// Milliseconds each pass took in the last timed frame (summed over cameras); all 0 until timing is on.
struct PassTimes {
    std::array<double, k_pass_count> ms{};
    double total() const {
        double t = 0.0;
        for (double m : ms) t += m;
        return t;
    }
};

}  // namespace rw::window
