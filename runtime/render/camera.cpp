// Cameras: projections in the OpenGL convention, the main and current camera, camera hooks and the
// image blits of full-screen passes. The render step itself is runtime/render/render_system.cpp.

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render.h"
#include "runtime/render/render_system.h"

namespace rw {

using runtime::RenderSystem;
using runtime::World;

// Converts points between world, viewport and screen space and passes camera bookkeeping to the
// world's RenderSystem. Matrices are built afresh from the transform and fields on each call.
// Viewport x and y run from 0 to 1 across the picture, and z is the distance ahead of the camera;
// the screen functions scale x and y by the pixel size. Enabling a camera adds it to the render
// system and disabling removes it; lookups and removals accept that no system is found.
float Camera::aspect_ratio() const {
    // An aspect above 0 overrides the screen's own. Otherwise 1920 by 1080 gives about 1.78, and a
    // height of 0 gives 1 instead of a division by zero.
    if (aspect > 0.0f) return aspect;
    const int height = pixel_height();
    return height > 0 ? static_cast<float>(pixel_width()) / static_cast<float>(height) : 1.0f;
}

int Camera::pixel_width() const {
    return World::get().screen_width;
}
int Camera::pixel_height() const {
    return World::get().screen_height;
}

Mat4 Camera::projection_matrix() const {
    return glm::perspective(glm::radians(field_of_view), aspect_ratio(), near_clip_plane, far_clip_plane);
}

Mat4 Camera::world_to_camera_matrix() const {
    const Mat4 pose =
        glm::translate(Mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
    // The world has +z ahead, while OpenGL's view space looks down -z. The flip comes after the
    // inverse pose, so a point 5 units ahead ends up at z = -5.
    return glm::scale(Mat4(1.0f), Vec3{1.0f, 1.0f, -1.0f}) * glm::inverse(pose);
}

Mat4 Camera::camera_to_world_matrix() const {
    return glm::inverse(world_to_camera_matrix());
}

Vec3 Camera::viewport_to_world_point(Vec3 viewport) const {
    // The frustum's cross-section at depth z spans tan(fov / 2) * z up and down from the axis.
    const float half_height = std::tan(glm::radians(field_of_view) * 0.5f) * viewport.z;
    const float half_width = half_height * aspect_ratio();
    // Moves 0..1 to -1..1 around the axis. With a field of view of 60 degrees and z = 10 the half
    // height is about 5.77, so y = 1 lies 5.77 above the axis and y = 0.5 right on it.
    const Vec3 local{(viewport.x * 2.0f - 1.0f) * half_width, (viewport.y * 2.0f - 1.0f) * half_height,
                     viewport.z};
    return transform().position() + transform().rotation() * local;
}

Vec3 Camera::world_to_viewport_point(Vec3 world) const {
    const Vec4 view = world_to_camera_matrix() * Vec4(world, 1.0f);
    const Vec4 clip = projection_matrix() * view;
    // The division by w gives -1..1, which is moved to 0..1, so a ratio of 0.5 becomes 0.75. The z
    // flip is undone, which leaves z negative for a point behind the camera; x and y alone don't
    // show that.
    return {clip.x / clip.w * 0.5f + 0.5f, clip.y / clip.w * 0.5f + 0.5f, -view.z};
}

Vec3 Camera::world_to_screen_point(Vec3 world) const {
    const Vec3 v = world_to_viewport_point(world);
    return {v.x * static_cast<float>(pixel_width()), v.y * static_cast<float>(pixel_height()), v.z};
}

Vec3 Camera::screen_to_world_point(Vec3 screen) const {
    const float width = static_cast<float>(pixel_width());
    const float height = static_cast<float>(pixel_height());
    // A screen without width or height maps to viewport 0 instead of dividing by zero.
    return viewport_to_world_point(
        {width > 0 ? screen.x / width : 0.0f, height > 0 ? screen.y / height : 0.0f, screen.z});
}

Camera* Camera::main() {
    RenderSystem* system = RenderSystem::find(World::get());
    return system != nullptr ? system->main_camera() : nullptr;
}

Camera* Camera::current() {
    RenderSystem* system = RenderSystem::find(World::get());
    return system != nullptr ? system->current_camera() : nullptr;
}

CameraHookId Camera::add_pre_cull_hook(Component& owner, CameraHook hook) {
    return RenderSystem::of(World::get()).add_hook(RenderSystem::Moment::PreCull, owner, std::move(hook));
}

CameraHookId Camera::add_post_render_hook(Component& owner, CameraHook hook) {
    return RenderSystem::of(World::get()).add_hook(RenderSystem::Moment::PostRender, owner, std::move(hook));
}

void Camera::remove_hook(CameraHookId id) {
    if (RenderSystem* system = RenderSystem::find(World::get())) system->remove_hook(id);
}

void Camera::on_enable() {
    RenderSystem::of(World::get()).add_camera(*this);
}

void Camera::on_disable() {
    if (RenderSystem* system = RenderSystem::find(World::get())) system->remove_camera(*this);
}

void Camera::reflect(Reflect<Camera>& r) {
    r.field("field_of_view", &Camera::field_of_view)
        .field("near_clip_plane", &Camera::near_clip_plane)
        .field("far_clip_plane", &Camera::far_clip_plane)
        .field("aspect", &Camera::aspect)
        .field("depth", &Camera::depth)
        .field("depth_texture_mode", &Camera::depth_texture_mode)
        .field("scene_view", &Camera::scene_view);
}

namespace graphics {

void blit(const RenderImage& source, RenderImage& destination) {
    // Without a render system the destination takes over the source's contents at once.
    if (RenderSystem* system = RenderSystem::find(World::get()))
        system->record_blit(source, destination, nullptr);
    else
        destination.contents = source.contents;
}

void blit(const RenderImage& source, RenderImage& destination, const Material& material) {
    // The fallback notes the pass as text: contents "scene" and shader "Blur" give "scene through
    // Blur".
    if (RenderSystem* system = RenderSystem::find(World::get()))
        system->record_blit(source, destination, &material);
    else
        destination.contents = source.contents + " through " + material.shader;
}

}  // namespace graphics

}  // namespace rw
