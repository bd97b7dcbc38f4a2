// Drawing and pacing on frame callbacks: the schedule steps once for all outputs, by the clock,
// and each surface draws the current frame after its own projection.
#include "wayland/drawing.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <cstdio>
#include <string>

#include "gl/lattice.h"
#include "linux_common/lattice_module.h"
#include "wayland/loop.h"
#include "wayland/pace.h"

namespace {

std::string OutputLabel(const Output& output) {
    if (!output.name.empty()) return output.name;
    return "output " + std::to_string(output.globalName);
}

void OnFrameDone(void* data, wl_callback* callback, std::uint32_t);
const wl_callback_listener kFrameListener = {OnFrameDone};

// The steps the clock has made due since the last, at most kMostStepsAtOnce of them, for every
// surface at once.
void TakeDueSteps() {
    const std::uint64_t steps = StepsDue(saver.pace, NowMicroseconds(), latticeModule.frames);
    if (steps == 0) return;
    if (steps > 1) SkipLatticeFrames(steps - 1);
    saver.frame = StepLatticeFrame();
}

void OnFrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto& s = *static_cast<SaverSurface*>(data);
    wl_callback_destroy(callback);
    s.frameCallback = nullptr;
    TakeDueSteps();
    DrawSurface(s);
    if (saver.options.frames && latticeModule.frames >= saver.options.frames) QuitSaver(0);
}

}  // namespace

void DestroyEglSurface(SaverSurface& s) {
    if (s.eglSurface != EGL_NO_SURFACE) {
        eglMakeCurrent(saver.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(saver.eglDisplay, s.eglSurface);
        s.eglSurface = EGL_NO_SURFACE;
    }
    if (s.eglWindow) {
        wl_egl_window_destroy(s.eglWindow);
        s.eglWindow = nullptr;
    }
}

void DrawSurface(SaverSurface& s) {
    if (!s.configured || s.eglSurface == EGL_NO_SURFACE) return;
    if (!eglMakeCurrent(saver.eglDisplay, s.eglSurface, s.eglSurface, saver.eglContext))
        Fail("cannot make the OpenGL context current on a surface");
    // The context is shared by every surface: each draws with its own viewport and projection.
    PrepareDrawing(s.bufferWidth, s.bufferHeight);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawLattice(saver.frame);
    if (!Still() && !s.frameCallback) {
        s.frameCallback = wl_surface_frame(s.surface);
        wl_callback_add_listener(s.frameCallback, &kFrameListener, &s);
    }
    if (!eglSwapBuffers(saver.eglDisplay, s.eglSurface)) Fail("cannot present a frame");

    if (!saver.options.printRate) return;
    const std::uint64_t now = NowMicroseconds();
    if (s.rateStart == 0) s.rateStart = now;
    ++s.rateFrames;
    if (now - s.rateStart >= 1000000) {
        std::fprintf(stderr, "vortigrid-wayland: %s: %.2f frames per second (%llu frames)\n",
                     OutputLabel(*s.output).c_str(), s.rateFrames * 1e6 / (now - s.rateStart),
                     static_cast<unsigned long long>(latticeModule.frames));
        s.rateStart = now;
        s.rateFrames = 0;
    }
}
