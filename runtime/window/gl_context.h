#pragma once
// An SDL2 window with an OpenGL 3.3 core context: a visible, resizable one to play in, or a hidden one
// on SDL's offscreen driver (EGL, no display needed) for headless pictures.

#include <memory>
#include <string>

struct SDL_Window;

namespace rw::window {

struct ContextOptions {
    std::string title = "ramwave";
    int width = 1280;
    int height = 720;
    /// A window on the display; false: a hidden window on the offscreen driver, drawn into framebuffers.
    bool visible = true;
    /// Ask for vsync (not every driver can; failing is not an error).
    bool vsync = true;
};

class GlContext {
public:
    /// Opens the window and makes its context current. On failure returns null and sets `error` to one
    /// line that says what could not be opened and why.
    static std::unique_ptr<GlContext> open(const ContextOptions& options, std::string& error);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    SDL_Window* window() const { return m_window; }
    void* gl() const { return m_gl; }
    /// The size of the window's drawable area in pixels.
    void drawable_size(int& width, int& height) const;
    /// Whether the driver accepted a swap interval of 1 (SDL's offscreen driver and X11 without EGL may
    /// not: frames are then paced by the clock alone).
    bool vsync() const { return m_vsync; }
    void swap();
    /// The renderer and version strings of the context ("llvmpipe ...", "4.5 (Core Profile) Mesa ...").
    std::string description() const;

private:
    GlContext() = default;
    SDL_Window* m_window = nullptr;
    void* m_gl = nullptr;
    bool m_vsync = false;
};

/// Whether SDL can open a window on a display here: a video driver other than offscreen or dummy is
/// chosen or available (DISPLAY or WAYLAND_DISPLAY set). Sets `reason` when not.
bool display_available(std::string& reason);

}  // namespace rw::window
