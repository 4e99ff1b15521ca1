/*
 * Brings up SDL video, a window and an OpenGL 3.3 core context, in that order, and takes them down
 * in reverse. Until the GlContext object exists, failures in open() undo the video subsystem by
 * hand; after that an early return leaves the clean-up to the destructor, which skips handles that
 * are still null. The new context is current on the thread that called open().
 */
#include "runtime/window/gl_context.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "runtime/window/gl.h"

namespace rw::window {

namespace {

std::string sdl_error() {
    const char* e = SDL_GetError();
    return e != nullptr && *e != '\0' ? std::string(e) : std::string("unknown SDL error");
}

/// Ends SDL once no subsystem is left (the audio device may still be open).
void quit_video() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

}  // namespace

// Reads the environment only and connects to nothing, so open() can still fail after a true
// result. A driver named in SDL_VIDEODRIVER decides the answer before the display variables are
// looked at.
bool display_available(std::string& reason) {
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver != nullptr && *driver != '\0') {
        const std::string_view name(driver);
        if (name == "offscreen" || name == "dummy") {
            reason = "SDL_VIDEODRIVER=" + std::string(name) + " has no display";
            return false;
        }
        return true;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0')) return true;
    reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
}

std::unique_ptr<GlContext> GlContext::open(const ContextOptions& options, std::string& error) {
    const char* where = options.visible ? "a window" : "an offscreen window";
    // Must precede the initialisation below, which is where SDL picks its driver.
    if (!options.visible) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open ") + where + ": " + sdl_error();
        quit_video();
        return nullptr;
    }
    // A display that cannot be reached (a stale DISPLAY) makes SDL fall back to a driver that shows
    // nothing: a game would then run unseen until killed. A window is shown by a display's driver, or by
    // the one the user asked for.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const std::string_view driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    if (options.visible && (asked == nullptr || *asked == '\0') && driver != "x11" && driver != "wayland") {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // The message copies the driver's name before quit_video() shuts that driver down.
        error = std::string("cannot open a window: no display could be reached (") +
                (x11 != nullptr && *x11 != '\0' ? "DISPLAY=" + std::string(x11) : std::string()) +
                (wayland != nullptr && *wayland != '\0'
                     ? std::string(x11 != nullptr && *x11 != '\0' ? ", " : "") + "WAYLAND_DISPLAY=" + wayland
                     : std::string()) +
                "; the only video driver left was '" + std::string(driver) + "')";
        quit_video();
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and the context, so they have no
    // effect if set later.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    // From here on a plain return is enough on failure: destroying the object releases what exists
    // and ends the video subsystem.
    std::unique_ptr<GlContext> context(new GlContext());
    // With high DPI allowed the drawable can have more pixels than the window size asked for; use
    // drawable_size() for viewports.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.visible ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_HIDDEN;
    context->m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                         SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (context->m_window == nullptr) {
        error = std::string("cannot open ") + where + ": " + sdl_error();
        return nullptr;
    }
    context->m_gl = SDL_GL_CreateContext(context->m_window);
    if (context->m_gl == nullptr) {
        error = std::string("cannot create an OpenGL 3.3 core context for ") + where + ": " + sdl_error();
        return nullptr;
    }
    // Vsync where the driver offers it; the frame pacer holds the target rate either way.
    context->m_vsync = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    return context;
}

// The context goes before its window, and the video subsystem last, since both depend on it.
GlContext::~GlContext() {
    if (m_gl != nullptr) SDL_GL_DeleteContext(m_gl);
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    quit_video();
}

void GlContext::drawable_size(int& width, int& height) const {
    SDL_GL_GetDrawableSize(m_window, &width, &height);
}

void GlContext::swap() {
    SDL_GL_SwapWindow(m_window);
}

std::string GlContext::description() const {
    auto text = [](GLenum name) {
        // glGetString() returns null on an error, which shows as "?".
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return s != nullptr ? std::string(s) : std::string("?");
    };
    return text(GL_RENDERER) + ", OpenGL " + text(GL_VERSION);
}

}  // namespace rw::window
