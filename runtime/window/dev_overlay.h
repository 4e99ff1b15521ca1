#pragma once
// The developer overlay (F1, Dear ImGui): frame and render times, the time scale, the live scene tree
// and an inspector whose fields edit the selected object's components as the game runs.

#include <string>

#include "platform/engine.h"
#include "runtime/core/world.h"
#include "runtime/window/render_passes.h"

union SDL_Event;

namespace rw::window {

class GlContext;

struct FrameTimes {
    double frame_ms = 0.0;   ///< the whole frame, presenting included
    double render_ms = 0.0;  ///< the render step's draw submission
    double logic_ms = 0.0;   ///< the world's frame without the render step: logic, physics, routines
    PassTimes passes;        ///< each pass finished and timed on its own (while the overlay is shown)
};

class DevOverlay {
public:
    explicit DevOverlay(GlContext& context);
    ~DevOverlay();
    DevOverlay(const DevOverlay&) = delete;
    DevOverlay& operator=(const DevOverlay&) = delete;

    bool visible() const { return m_visible; }
    void toggle() { m_visible = !m_visible; }
    /// Feeds an SDL event to the overlay; true when the overlay takes it and the game must not see it.
    bool event(const SDL_Event& e);
    /// Draws the overlay over the window's framebuffer (when visible).
    void draw(runtime::World& world, const FrameTimes& times);

private:
    void scene_window(runtime::World& world);
    void tree(SceneObject& object);
    void inspector_window(runtime::World& world);

    GlContext& m_context;
    bool m_visible = false;
    Ref<SceneObject> m_selected;
    double m_frame_ms = 0.0;  // smoothed
};

}  // namespace rw::window
