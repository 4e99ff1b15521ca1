// The frame's phases in their order (docs/frame.md), each phase a World function called from frame().

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "runtime/core/access.h"
#include "runtime/core/world.h"
#include "runtime/core/world_parts.h"

namespace rw::runtime {

using detail::EngineAccess;

// ---------------------------------------------------------------------------------------------------
// The frame. The order is part of the engine's contract (docs/frame.md):
//   1 clock, 2 physics steps, 3 start, 4 update, 5 delayed calls and routines, 6 render, overlay and
//   audio, 7 end of frame (destructions, then a pending scene load).

void World::frame(float unscaled_dt) {
    ++m_frame;
    m_unscaled_delta = std::isfinite(unscaled_dt) ? std::max(0.0f, unscaled_dt) : 0.0f;
    m_real_time += m_unscaled_delta;
    m_delta = std::min(m_unscaled_delta, m_options.max_frame_time) * m_scale;
    m_game_time += m_delta;

    run_physics();
    run_start();
    run_update();
    m_scheduler.run();
    run_render();
    if (m_audio_device != nullptr) guarded(nullptr, "audio", [this] { m_audio_device->frame(); });
    end_of_frame();
}

namespace {
// Dispatches a hook over a list in order; an error in one component is reported and the walk goes on.
template <class Call>
void dispatch(World& world, std::vector<Component*>& list, std::string_view hook, Call call) {
    const std::size_t n = list.size();
    std::size_t i = 0;
    while (i < n) {
        try {
            for (; i < n; ++i) {
                Component* c = list[i];
                if (c != nullptr && EngineAccess::ready(*c)) call(*c);
            }
        } catch (const std::exception& error) {
            world.report_error(list[i], hook, error.what());
            ++i;
        } catch (...) {
            world.report_error(list[i], hook, "unknown error");
            ++i;
        }
    }
}
}  // namespace

void World::run_physics() {
    m_fixed_accumulator += m_delta;
    // Enough steps to cover the largest frame; the remainder carries over.
    const int max_steps = static_cast<int>(std::ceil(m_options.max_frame_time / m_fixed_delta)) + 1;
    int steps = 0;
    while (m_fixed_accumulator >= m_fixed_delta * (1.0f - 1e-4f) && steps < max_steps) {
        m_fixed_accumulator = std::max(0.0f, m_fixed_accumulator - m_fixed_delta);
        ++steps;
        m_in_fixed_step = true;
        dispatch(*this, m_hooks->fixed_update, "on_fixed_update", [](Component& c) { c.on_fixed_update(); });
        for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->physics_step(m_fixed_delta);
        m_in_fixed_step = false;
    }
}

void World::run_start() {
    for (std::size_t i = 0; i < m_start_queue.size(); ++i) {
        Component* c = m_start_queue[i].get();
        if (c == nullptr) continue;
        EngineAccess::start_queued(*c) = false;
        if (EngineAccess::started(*c) || !EngineAccess::enabled_in_world(*c)) continue;
        EngineAccess::started(*c) = true;
        EngineAccess::refresh_ready(*c);
        if (c->class_info().hooks.start) guarded(c, "on_start", [c] { c->on_start(); });
    }
    m_start_queue.clear();
}

void World::run_update() {
    dispatch(*this, m_hooks->update, "on_update", [](Component& c) { c.on_update(); });
}

void World::run_render() {
    // By index: a system may be created lazily while the others run (the first camera enabling).
    for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->render();
    m_overlay_count = 0;
    dispatch(*this, m_hooks->overlay, "on_overlay", [](Component& c) { c.on_overlay(); });
    m_last_overlay_draws.swap(m_overlay_draws);
    std::swap(m_last_overlay_count, m_overlay_count);
}

void World::end_of_frame() {
    std::vector<Handle> components;
    components.swap(m_pending_component_destroy);
    for (Handle h : components) {
        auto* c = static_cast<Component*>(detail::resolve(h));
        if (c == nullptr) continue;
        SceneObject& owner = c->object();
        if (EngineAccess::enabled_in_world(*c)) disable(*c);
        m_scheduler.stop_all_routines(*c);
        EngineAccess::dead(*c) = true;
        EngineAccess::refresh_ready(*c);
        m_handles.release(c->handle());
        auto& list = EngineAccess::components(owner);
        auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
        if (it != list.end()) {
            m_component_graveyard.push_back(std::move(*it));
            list.erase(it);
        }
        m_hooks->dirty = true;
    }
    std::vector<Handle> objects;
    objects.swap(m_pending_destroy);
    for (Handle h : objects)
        if (auto* o = dynamic_cast<SceneObject*>(detail::resolve(h))) destroy_now(*o);
    if (!m_scene_requests.empty()) apply_scene_load();
    sweep();
}

void World::sweep() {
    if (m_hooks->dirty) {
        auto compact = [](std::vector<Component*>& list) {
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [](Component* c) { return c == nullptr || EngineAccess::dead(*c); }),
                       list.end());
        };
        compact(m_hooks->update);
        compact(m_hooks->fixed_update);
        compact(m_hooks->overlay);
        m_hooks->dirty = false;
    }
    m_graveyard.clear();
    m_component_graveyard.clear();
}

}  // namespace rw::runtime
