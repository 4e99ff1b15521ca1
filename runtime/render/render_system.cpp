/*
 * Keeps a world's cameras in creation order and, once a render step, sorts a scratch copy by depth
 * and takes the live, active ones in turn. A camera's turn goes from pre-cull hooks to the
 * backend's drawing, post-render hooks and a chain of image effects, while record_blit notes the
 * copies made on that camera's record. Callbacks may destroy cameras or owners midway, so
 * references are tested again between stages, and hooks removed during a walk are erased at the
 * end of the step. Records go into one of two buffers, swapped when the step is over.
 */
#include "runtime/render/render_system.h"

#include <algorithm>
#include <memory>

#include "runtime/core/access.h"

namespace rw::runtime {

using detail::EngineAccess;

RenderSystem& RenderSystem::of(World& world) {
    if (RenderSystem* existing = find(world)) return *existing;
    return world.add_system(std::make_unique<RenderSystem>(world));
}

void RenderSystem::add_camera(Camera& camera) {
    if (std::find(m_cameras.begin(), m_cameras.end(), &camera) != m_cameras.end()) return;
    const std::uint64_t order = EngineAccess::order(camera);
    // Goes in before the first camera created later, so one that is disabled and enabled again
    // gets its old place back: with orders 1 and 3 in the list, 2 lands between them.
    auto later = std::find_if(m_cameras.begin(), m_cameras.end(),
                              [order](const Ref<Camera>& c) { return c && EngineAccess::order(*c) > order; });
    m_cameras.insert(later, Ref<Camera>(camera));
}

void RenderSystem::remove_camera(Camera& camera) {
    std::erase_if(m_cameras, [&camera](const Ref<Camera>& c) { return !c || c.get() == &camera; });
}

// The first match in creation order wins; depth plays no part.
Camera* RenderSystem::main_camera() const {
    for (const Ref<Camera>& c : m_cameras)
        if (Camera* camera = c.get();
            camera != nullptr && camera->is_active_and_enabled() && camera->compare_tag("MainCamera"))
            return camera;
    return nullptr;
}

CameraHookId RenderSystem::add_hook(Moment moment, Component& owner, CameraHook hook) {
    const auto id = static_cast<CameraHookId>(m_next_hook++);
    (moment == Moment::PreCull ? m_pre_cull : m_post_render)
        .push_back(std::make_unique<Hook>(Hook{id, Ref<Component>(owner), std::move(hook)}));
    return id;
}

// Ids come from one counter for both lists, so the search ends at the first match. An unknown id
// does nothing.
void RenderSystem::remove_hook(CameraHookId id) {
    for (auto* hooks : {&m_pre_cull, &m_post_render}) {
        auto it = std::find_if(hooks->begin(), hooks->end(), [id](const auto& h) { return h->id == id; });
        if (it == hooks->end()) continue;
        if (m_hooks_running > 0) {
            // A hook list is being walked, perhaps this very hook: mark it and compact after the walk.
            (*it)->removed = true;
            m_hooks_dirty = true;
        } else {
            hooks->erase(it);
        }
        return;
    }
}

void RenderSystem::render() {
    // The cameras of this step, in render order: by depth, then creation. Hooks may enable or disable
    // cameras; each one is checked again before it renders.
    m_order.assign(m_cameras.begin(), m_cameras.end());
    // An insertion sort: stable, in place (std::stable_sort takes a buffer every call), and quick for
    // the few cameras a scene has.
    auto depth = [](const Ref<Camera>& c) { return c ? c->depth : 0.0f; };
    for (std::size_t i = 1; i < m_order.size(); ++i) {
        // A copy, since the shifting below overwrites this slot. The strict comparison keeps equal
        // depths in creation order: depths 0, -1, 0 come out as -1, the first 0, the second 0.
        const Ref<Camera> camera = m_order[i];
        std::size_t j = i;
        for (; j > 0 && depth(m_order[j - 1]) > depth(camera); --j) m_order[j] = m_order[j - 1];
        m_order[j] = camera;
    }
    m_records = 0;
    if (m_backend != nullptr) m_backend->begin_frame();
    for (const Ref<Camera>& ref : m_order) {
        Camera* camera = ref.get();
        if (camera == nullptr || !camera->is_active_and_enabled()) continue;
        render_camera(*camera);
    }
    m_current = nullptr;
    if (m_backend != nullptr) m_backend->end_frame();
    // Drops records left over from an earlier step with more cameras. The swap comes after it:
    // last_frame() reads the buffer not being built, so until then it still shows the step before.
    m_frames[m_building].resize(m_records);
    m_building = 1 - m_building;
    // Out of the walk, where a pass may have destroyed its own camera.
    std::erase_if(m_images, [](const PassImages& i) { return !i.camera; });
    if (m_hooks_dirty) {
        for (auto* hooks : {&m_pre_cull, &m_post_render})
            std::erase_if(*hooks, [](const auto& h) { return h->removed; });
        m_hooks_dirty = false;
    }
}

void RenderSystem::render_camera(Camera& camera) {
    const Ref<Camera> alive(camera);
    m_current = &camera;
    std::vector<CameraRender>& frame = m_frames[m_building];
    if (m_records == frame.size()) frame.emplace_back();
    CameraRender& record = frame[m_records++];
    record.camera = alive;
    record.camera_name.assign(camera.name());
    // Records are reused, so these are cleared first; otherwise a camera destroyed by its pre-cull
    // hook would show values of an older step.
    record.far_clip_plane = 0.0f;
    record.depth_texture_mode = DepthTextureMode::None;
    m_blits = 0;

    run_hooks(m_pre_cull, camera, "on_pre_cull");
    if (alive) {
        // Draw (nothing headless); what the draw used is recorded.
        record.far_clip_plane = camera.far_clip_plane;
        record.depth_texture_mode = camera.depth_texture_mode;
        if (m_backend != nullptr) m_backend->draw_camera(camera);
        run_hooks(m_post_render, camera, "on_post_render");
        if (alive) run_image_effects(camera);
    }
    record.blits.resize(m_blits);
    m_current = nullptr;
}

void RenderSystem::run_hooks(std::vector<std::unique_ptr<Hook>>& hooks, Camera& camera, const char* what) {
    // Hooks added while the list is walked run from the next camera on.
    const std::size_t count = hooks.size();
    ++m_hooks_running;
    for (std::size_t i = 0; i < count; ++i) {
        Hook& hook = *hooks[i];
        Component* owner = hook.owner.get();
        if (hook.removed || owner == nullptr) continue;
        m_world.guarded(owner, what, [&] { hook.call(camera); });
        // The next hook would be handed a destroyed camera. It leaves by break, not return, so
        // that the count of running walks is lowered again.
        if (!camera.alive()) break;
    }
    --m_hooks_running;
}

// Needs at least one pass, which the caller ensures, because it keeps passes - 1 images between
// them: three passes get "pass 1" and "pass 2". Names are rebuilt only when the camera's name or
// the number of passes changes; sizes are refreshed on each call, so they follow the camera.
RenderSystem::PassImages& RenderSystem::images_of(Camera& camera, std::size_t passes) {
    auto it = std::find_if(m_images.begin(), m_images.end(),
                           [&camera](const PassImages& i) { return i.camera.get() == &camera; });
    const bool made = it == m_images.end();
    PassImages& images = made ? m_images.emplace_back() : *it;
    if (made) {
        images.camera = camera;
        images.screen.name = "screen";
    }
    if (images.named_for != camera.name() || images.between.size() + 1 != passes) {
        // The camera rendered into an image of its own; the passes carry it to the screen.
        images.named_for = camera.name();
        images.source.name = camera.name() + " image";
        images.source.contents = "camera " + camera.name();
        images.between.resize(passes - 1);
        for (std::size_t i = 0; i < images.between.size(); ++i)
            images.between[i].name = camera.name() + " pass " + std::to_string(i + 1);
    }
    const int width = camera.pixel_width();
    const int height = camera.pixel_height();
    for (RenderImage* image : {&images.source, &images.screen}) {
        image->width = width;
        image->height = height;
    }
    // Each frame the passes draw anew.
    images.screen.contents.clear();
    for (RenderImage& image : images.between) {
        image.width = width;
        image.height = height;
        image.contents.clear();
    }
    return images;
}

void RenderSystem::run_image_effects(Camera& camera) {
    m_effects.clear();
    // Effects are gathered before the first one runs: images_of needs their number, and a pass
    // that adds or removes components would upset a walk over the component list.
    for (const auto& c : camera.object().components())
        if (auto* effect = dynamic_cast<ImageEffect*>(c.get());
            effect != nullptr && c->is_active_and_enabled())
            m_effects.emplace_back(Ref<Component>(c.get()), effect);
    if (m_effects.empty()) return;

    PassImages& images = images_of(camera, m_effects.size());
    const RenderImage* from = &images.source;
    for (std::size_t i = 0; i < m_effects.size(); ++i) {
        // Three effects run from source to between[0], to between[1], to screen; a single one goes
        // straight from source to screen.
        RenderImage* to = i + 1 < m_effects.size() ? &images.between[i] : &images.screen;
        const auto& [owner, effect] = m_effects[i];
        if (owner)
            m_world.guarded(owner.get(), "on_render_image",
                            [&, pass = effect] { pass->on_render_image(*from, *to); });
        from = to;
    }
}

// The contents text tells how an image came about: a source holding "camera Main" drawn with a
// material whose shader is "glow" leaves "camera Main through glow" in the destination, and a
// later pass adds its own shader behind that. When both images are the same one, its text is kept
// and only added to.
void RenderSystem::record_blit(const RenderImage& source, RenderImage& destination,
                               const Material* material) {
    if (m_backend != nullptr) m_backend->blit(source, destination, material);
    // Built in place: a steady frame reuses the strings' room.
    if (&destination != &source) destination.contents.assign(source.contents);
    if (material != nullptr) destination.contents.append(" through ").append(material->shader);
    // Outside a camera's turn there is no record to add to, so the blit is drawn and the contents
    // updated, but nothing is noted.
    if (m_current == nullptr || m_records == 0) return;
    std::vector<Blit>& blits = m_frames[m_building][m_records - 1].blits;
    if (m_blits == blits.size()) blits.emplace_back();
    Blit& blit = blits[m_blits++];
    blit.source.assign(source.name);
    blit.destination.assign(destination.name);
    blit.material = material != nullptr ? Ref<Material>::from_handle(material->handle()) : Ref<Material>();
}

}  // namespace rw::runtime
