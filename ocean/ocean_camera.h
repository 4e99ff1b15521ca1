#pragma once
// Keeps a camera producing the depth-and-normals image the ocean shaders read.

#include "platform/engine.h"
#include "platform/render.h"

namespace Tidewright {

/// Sits on a camera (added when missing); every frame it resets the camera's depth-texture mode to
/// depth-and-normals alone.
class OceanCamera final : public rw::Component {
public:
    rw::Ref<rw::Camera> cam;

    void on_create() override;
    void on_start() override;
    void on_update() override;
};

}  // namespace Tidewright
