// EGL on the Wayland display and the one desktop OpenGL context every surface draws with.
#pragma once

#include <EGL/egl.h>

struct wl_display;

struct EglSetup {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
};

// The display initialised, an 8-8-8 window config with no alpha chosen, the context made; one
// line and exit 1 for what is missing.
EglSetup OpenEgl(wl_display* display);
