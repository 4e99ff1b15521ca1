#pragma once
// OpenGL 3.3 core entry points. glvnd's libOpenGL dispatches them to whichever context is current
// (EGL for SDL's offscreen driver, GLX under X11), so no loader is needed.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
