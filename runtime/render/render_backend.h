#pragma once
// What draws the rendering data: the render system calls a backend, when one is set, at the moments of
// its render step. Headless there is none and nothing is drawn; the window backend draws with OpenGL.

#include "platform/render.h"

namespace rw::runtime {

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    /// The render step begins, before the first camera.
    virtual void begin_frame() = 0;
    /// Draws what `camera` sees, after its pre-cull hooks and before its post-render hooks.
    virtual void draw_camera(Camera& camera) = 0;
    /// One step of a full-screen pass (graphics::blit): `source` into `destination`, through `material`
    /// when it is set, else copied.
    virtual void blit(const RenderImage& source, RenderImage& destination, const Material* material) = 0;
    /// The render step is over: every camera and pass has drawn.
    virtual void end_frame() = 0;
};

}  // namespace rw::runtime
