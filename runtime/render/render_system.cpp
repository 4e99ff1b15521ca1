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
    auto later = std::find_if(m_cameras.begin(), m_cameras.end(),
                              [order](const Ref<Camera>& c) { return c && EngineAccess::order(*c) > order; });
    m_cameras.insert(later, Ref<Camera>(camera));
}

void RenderSystem::remove_camera(Camera& camera) {
    std::erase_if(m_cameras, [&camera](const Ref<Camera>& c) { return !c || c.get() == &camera; });
}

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
        .push_back(Hook{id, Ref<Component>(owner), std::move(hook)});
    return id;
}

void RenderSystem::remove_hook(CameraHookId id) {
    for (auto* hooks : {&m_pre_cull, &m_post_render}) {
        auto it = std::find_if(hooks->begin(), hooks->end(), [id](const Hook& h) { return h.id == id; });
        if (it == hooks->end()) continue;
        if (m_hooks_running > 0) {
            // A hook list is being walked: leave a tombstone and compact after the walk.
            it->call = nullptr;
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
    std::vector<Ref<Camera>> order = m_cameras;
    std::stable_sort(order.begin(), order.end(), [](const Ref<Camera>& a, const Ref<Camera>& b) {
        const float da = a ? a->depth : 0.0f;
        const float db = b ? b->depth : 0.0f;
        return da < db;
    });
    m_frame.clear();
    if (m_backend != nullptr) m_backend->begin_frame();
    for (const Ref<Camera>& ref : order) {
        Camera* camera = ref.get();
        if (camera == nullptr || !camera->is_active_and_enabled()) continue;
        render_camera(*camera);
    }
    m_current = nullptr;
    if (m_backend != nullptr) m_backend->end_frame();
    m_last_frame.swap(m_frame);
    m_frame.clear();
    if (m_hooks_dirty) {
        for (auto* hooks : {&m_pre_cull, &m_post_render})
            std::erase_if(*hooks, [](const Hook& h) { return !h.call; });
        m_hooks_dirty = false;
    }
}

void RenderSystem::render_camera(Camera& camera) {
    const Ref<Camera> alive(camera);
    m_current = &camera;
    m_frame.push_back(CameraRender{alive, camera.name(), 0.0f, DepthTextureMode::None, {}});
    const std::size_t record = m_frame.size() - 1;

    run_hooks(m_pre_cull, camera, "on_pre_cull");
    if (!alive) {
        m_current = nullptr;
        return;
    }
    // Draw (nothing headless); what the draw used is recorded.
    m_frame[record].far_clip_plane = camera.far_clip_plane;
    m_frame[record].depth_texture_mode = camera.depth_texture_mode;
    if (m_backend != nullptr) m_backend->draw_camera(camera);

    run_hooks(m_post_render, camera, "on_post_render");
    if (alive) run_image_effects(camera);
    m_current = nullptr;
}

void RenderSystem::run_hooks(std::vector<Hook>& hooks, Camera& camera, const char* what) {
    // Hooks added while the list is walked run from the next camera on.
    const std::size_t count = hooks.size();
    ++m_hooks_running;
    for (std::size_t i = 0; i < count; ++i) {
        Hook& hook = hooks[i];
        Component* owner = hook.owner.get();
        if (!hook.call || owner == nullptr) continue;
        const CameraHook call = hook.call;  // the list may grow while it runs
        m_world.guarded(owner, what, [&] { call(camera); });
        if (!camera.alive()) break;
    }
    --m_hooks_running;
}

void RenderSystem::run_image_effects(Camera& camera) {
    std::vector<std::pair<Ref<Component>, ImageEffect*>> effects;
    for (const auto& c : camera.object().components())
        if (auto* effect = dynamic_cast<ImageEffect*>(c.get());
            effect != nullptr && c->is_active_and_enabled())
            effects.emplace_back(Ref<Component>(c.get()), effect);
    if (effects.empty()) return;

    const int width = camera.pixel_width();
    const int height = camera.pixel_height();
    // The camera rendered into an image of its own; the passes carry it to the screen.
    RenderImage source{camera.name() + " image", width, height, "camera " + camera.name()};
    RenderImage screen{"screen", width, height, {}};
    std::vector<std::unique_ptr<RenderImage>> temporaries;
    const RenderImage* from = &source;
    for (std::size_t i = 0; i < effects.size(); ++i) {
        RenderImage* to = &screen;
        if (i + 1 < effects.size()) {
            temporaries.push_back(std::make_unique<RenderImage>(
                RenderImage{camera.name() + " pass " + std::to_string(i + 1), width, height, {}}));
            to = temporaries.back().get();
        }
        const auto& [owner, effect] = effects[i];
        if (owner)
            m_world.guarded(owner.get(), "on_render_image",
                            [&, pass = effect] { pass->on_render_image(*from, *to); });
        from = to;
    }
}

void RenderSystem::record_blit(const RenderImage& source, RenderImage& destination,
                               const Material* material) {
    if (m_backend != nullptr) m_backend->blit(source, destination, material);
    destination.contents =
        material != nullptr ? source.contents + " through " + material->shader : source.contents;
    if (m_current == nullptr || m_frame.empty()) return;
    m_frame.back().blits.push_back(
        Blit{source.name, destination.name,
             material != nullptr ? Ref<Material>::from_handle(material->handle()) : Ref<Material>()});
}

}  // namespace rw::runtime
