#include "ocean/ocean_camera.h"

namespace Tidewright {

void OceanCamera::on_create() {
    if (get_component<rw::Camera>() == nullptr) object().add_component<rw::Camera>();
}

void OceanCamera::on_start() {
    cam = get_component<rw::Camera>();
}

void OceanCamera::on_update() {
    // Any other request, alone or combined with depth-and-normals, is replaced.
    if (cam && cam->depth_texture_mode != rw::DepthTextureMode::DepthNormals)
        cam->depth_texture_mode = rw::DepthTextureMode::DepthNormals;
}

}  // namespace Tidewright
