#pragma once
// OpenGL 3.3 core entry points. glvnd's libOpenGL dispatches them to whichever context is current
// (EGL for SDL's offscreen driver, GLX under X11), so no loader is needed.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstddef>

namespace rw::window {

/// A byte offset into the bound buffer, in the pointer argument where OpenGL takes one.
inline const void* buffer_offset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr): OpenGL's convention
}

}  // namespace rw::window
