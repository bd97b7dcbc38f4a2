// vortigrid-wayland: the lattice on every output of a Wayland compositor (EGL, desktop OpenGL).
//
// Flow of control:
//   main (wayland/saver_main.cpp) -> RunSaver -> ParseSaverOptions (usage and exit 2)
//        -> ConnectSaver: wl_display_connect, the registry's globals (OnGlobal: compositor,
//           outputs and their names, seats, layer shell or xdg-shell, scaling, relative pointer;
//           the rest offered to SaverHooks::bindGlobal), EGL on the display, an 8-8-8 config
//           with no alpha, a desktop OpenGL context (one line and exit 1 for what is missing)
//        -> ShowSaver: the schedule started (StartSchedule), a surface per output (MakeSurface:
//           a layer-shell overlay, or a full-screen xdg_toplevel) waiting for its configure
//        -> RunSaverLoop: poll the display, a signal fd (SIGTERM, SIGINT) and extra fds
//           -> configure: the buffer sized for the output's scale, the first frame drawn
//           -> frame callback (OnFrameDone): the steps due by the clock taken, at most 10, once
//              for all outputs (StepLatticeFrame), this surface's frame drawn (DrawSurface:
//              PrepareDrawing for its size, DrawLattice, eglSwapBuffers), the next callback asked
//           -> input (key, button, motion past 4 pixels, touch, scroll) -> EndingInput
//        -> until input, --frames steps, a signal, the compositor closing: exit 0.
//   With --idle, RunSaver hands over to RunIdleMode (wayland/idle_mode.cpp), which shows and
//   hides through the same pieces.
#include "wayland/saver.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "fractional-scale-client-protocol.h"
#include "core/clock_seed.h"
#include "gl/lattice.h"
#include "relative-pointer-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland/buffer_scale.h"
#include "wayland/idle_mode.h"
#include "wayland/pace.h"
// The layer shell names an argument "namespace", a word C++ keeps for itself.
#define namespace layer_namespace
#include "wlr-layer-shell-client-protocol.h"
#undef namespace
#include "linux_common/lattice_module.h"
#include "xdg-output-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// The Windows saver ends when the pointer has moved more than this, in all, since it showed.
constexpr double kMotionAllowance = 4;

struct SaverSurface;

struct Output {
    wl_output* output = nullptr;
    std::uint32_t globalName = 0;
    std::uint32_t version = 0;
    zxdg_output_v1* xdgOutput = nullptr;
    std::string name;
    int scale = 1;
    int modeWidth = 0, modeHeight = 0;  // the current mode, in the output's own pixels
    bool done = false;                  // its first description is complete
    SaverSurface* surface = nullptr;
};

struct SaverSurface {
    Output* output = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    int scale120 = 0;  // the preferred fractional scale; 0 until one is sent
    wl_egl_window* eglWindow = nullptr;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    int width = 0, height = 0;                // logical size, from the configure
    int pendingWidth = 0, pendingHeight = 0;  // an xdg_toplevel's size before its xdg_surface's
    int bufferWidth = 0, bufferHeight = 0;    // the buffer's size
    int bufferScale = 1;                      // what wl_surface_set_buffer_scale was given
    bool configured = false;
    wl_callback* frameCallback = nullptr;
    // The drawn rate (--print-fps).
    std::uint64_t rateStart = 0, rateFrames = 0;
};

struct ExtraFd {
    int fd = -1;
    short events = 0;
    std::function<void(short)> ready;
};

// The one state record of the saver.
struct Saver {
    SaverOptions options;
    SaverHooks hooks;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zxdg_output_manager_v1* xdgOutputManager = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    zwp_relative_pointer_manager_v1* relativePointers = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    zwp_relative_pointer_v1* relativePointer = nullptr;
    wl_touch* touch = nullptr;
    std::list<std::unique_ptr<Output>> outputs;
    std::list<std::unique_ptr<SaverSurface>> surfaces;

    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLConfig eglConfig = nullptr;
    EGLContext eglContext = EGL_NO_CONTEXT;

    bool shown = false;
    LatticeFrame frame;  // the frame every surface draws now
    Pace pace;           // when each step is due
    // The pointer's displacement since the saver showed: relative-pointer deltas, or without
    // that protocol, the moves between positions on one surface.
    double movedX = 0, movedY = 0;
    bool havePosition = false;
    double lastX = 0, lastY = 0;

    int signalFd = -1;
    std::vector<ExtraFd> extraFds;
    bool quit = false;
    int exitCode = 0;
};

Saver saver;

void Fail(const std::string& message) {
    std::fprintf(stderr, "vortigrid-wayland: %s\n", message.c_str());
    std::exit(1);
}

std::uint64_t NowMicroseconds() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

bool Still() { return saver.options.frame != 0; }

void EndingInput() {
    if (saver.options.wallpaper) return;
    if (saver.hooks.endingInput)
        saver.hooks.endingInput();
    else
        QuitSaver(0);
}

std::string OutputLabel(const Output& output) {
    if (!output.name.empty()) return output.name;
    return "output " + std::to_string(output.globalName);
}

// ---- drawing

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

void OnFrameDone(void* data, wl_callback* callback, std::uint32_t);
const wl_callback_listener kFrameListener = {OnFrameDone};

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

// A new size or scale: the buffer is the output's own pixels for the logical size.
void ApplySize(SaverSurface& s) {
    if (s.width <= 0 || s.height <= 0) return;
    BufferSize buffer;
    int bufferScale = 1;
    if (s.viewport && s.scale120 > 0) {
        buffer = FractionalBufferSize(s.width, s.height, s.scale120);
        wp_viewport_set_destination(s.viewport, s.width, s.height);
    } else {
        bufferScale = std::max(1, s.output->scale);
        buffer = IntegerBufferSize(s.width, s.height, bufferScale);
    }
    if (bufferScale != s.bufferScale) {
        wl_surface_set_buffer_scale(s.surface, bufferScale);
        s.bufferScale = bufferScale;
    }
    s.bufferWidth = buffer.width;
    s.bufferHeight = buffer.height;
    if (!s.eglWindow) {
        s.eglWindow = wl_egl_window_create(s.surface, buffer.width, buffer.height);
        if (!s.eglWindow) Fail("cannot make an EGL window for a surface");
        s.eglSurface =
            eglCreateWindowSurface(saver.eglDisplay, saver.eglConfig,
                                   reinterpret_cast<EGLNativeWindowType>(s.eglWindow), nullptr);
        if (s.eglSurface == EGL_NO_SURFACE) Fail("cannot make an EGL surface for a window");
        eglMakeCurrent(saver.eglDisplay, s.eglSurface, s.eglSurface, saver.eglContext);
        // Frames are paced by the saver's own frame callbacks, one per surface: a swap that
        // waited for the compositor would hold every other output's frame behind this one.
        eglSwapInterval(saver.eglDisplay, 0);
    } else {
        wl_egl_window_resize(s.eglWindow, buffer.width, buffer.height, 0, 0);
    }
    s.configured = true;
    DrawSurface(s);
}

// ---- surfaces

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                      std::uint32_t width, std::uint32_t height) {
    auto& s = *static_cast<SaverSurface*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    s.width = static_cast<int>(width);
    s.height = static_cast<int>(height);
    ApplySize(s);
}

void DestroySurface(SaverSurface* s);

void OnLayerClosed(void* data, zwlr_layer_surface_v1*) {
    // The compositor took it away (its output is going); the output's removal follows.
    DestroySurface(static_cast<SaverSurface*>(data));
}

const zwlr_layer_surface_v1_listener kLayerListener = {OnLayerConfigure, OnLayerClosed};

void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                         wl_array*) {
    auto& s = *static_cast<SaverSurface*>(data);
    s.pendingWidth = width;
    s.pendingHeight = height;
}

void OnToplevelClose(void*, xdg_toplevel*) { EndingInput(); }

void OnToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose,
                                                 OnToplevelBounds, OnToplevelCapabilities};

void OnXdgSurfaceConfigure(void* data, xdg_surface* xdgSurface, std::uint32_t serial) {
    auto& s = *static_cast<SaverSurface*>(data);
    xdg_surface_ack_configure(xdgSurface, serial);
    int width = s.pendingWidth, height = s.pendingHeight;
    // No size yet: the client chooses. Full screen, that is the output's size in logical pixels.
    const int scale = std::max(1, s.output->scale);
    if (width <= 0) width = s.output->modeWidth > 0 ? s.output->modeWidth / scale : 640;
    if (height <= 0) height = s.output->modeHeight > 0 ? s.output->modeHeight / scale : 480;
    s.width = width;
    s.height = height;
    ApplySize(s);
}

const xdg_surface_listener kXdgSurfaceListener = {OnXdgSurfaceConfigure};

void OnPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    auto& s = *static_cast<SaverSurface*>(data);
    if (static_cast<int>(scale) == s.scale120) return;
    s.scale120 = static_cast<int>(scale);
    if (s.configured) ApplySize(s);
}

const wp_fractional_scale_v1_listener kFractionalListener = {OnPreferredScale};

bool Wanted(const Output& output) {
    return saver.options.onlyOutput.empty() || output.name == saver.options.onlyOutput;
}

void MakeSurface(Output& output) {
    auto owned = std::make_unique<SaverSurface>();
    SaverSurface& s = *owned;
    s.output = &output;
    output.surface = &s;
    s.surface = wl_compositor_create_surface(saver.compositor);
    if (saver.viewporter && saver.fractionalScale) {
        s.viewport = wp_viewporter_get_viewport(saver.viewporter, s.surface);
        s.fractional =
            wp_fractional_scale_manager_v1_get_fractional_scale(saver.fractionalScale, s.surface);
        wp_fractional_scale_v1_add_listener(s.fractional, &kFractionalListener, &s);
    }
    if (saver.layerShell) {
        const bool wallpaper = saver.options.wallpaper;
        s.layer = zwlr_layer_shell_v1_get_layer_surface(
            saver.layerShell, s.surface, output.output,
            wallpaper ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
            "vortigrid");
        zwlr_layer_surface_v1_add_listener(s.layer, &kLayerListener, &s);
        zwlr_layer_surface_v1_set_anchor(
            s.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(s.layer, 0, 0);
        zwlr_layer_surface_v1_set_exclusive_zone(s.layer, -1);
        // Exclusive keyboard (1 in every version of the protocol): keys reach the saver, not the
        // window under it. A wallpaper takes no keys.
        zwlr_layer_surface_v1_set_keyboard_interactivity(s.layer, wallpaper ? 0 : 1);
    } else {
        s.xdgSurface = xdg_wm_base_get_xdg_surface(saver.wmBase, s.surface);
        xdg_surface_add_listener(s.xdgSurface, &kXdgSurfaceListener, &s);
        s.toplevel = xdg_surface_get_toplevel(s.xdgSurface);
        xdg_toplevel_add_listener(s.toplevel, &kToplevelListener, &s);
        xdg_toplevel_set_title(s.toplevel, "Vortigrid");
        xdg_toplevel_set_app_id(s.toplevel, "vortigrid");
        xdg_toplevel_set_fullscreen(s.toplevel, output.output);
    }
    // The saver is opaque: the compositor need draw nothing under it.
    wl_region* opaque = wl_compositor_create_region(saver.compositor);
    wl_region_add(opaque, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_set_opaque_region(s.surface, opaque);
    wl_region_destroy(opaque);
    wl_surface_commit(s.surface);
    saver.surfaces.push_back(std::move(owned));
}

void DestroySurface(SaverSurface* s) {
    if (!s) return;
    DestroyEglSurface(*s);
    if (s->frameCallback) wl_callback_destroy(s->frameCallback);
    if (s->fractional) wp_fractional_scale_v1_destroy(s->fractional);
    if (s->viewport) wp_viewport_destroy(s->viewport);
    if (s->layer) zwlr_layer_surface_v1_destroy(s->layer);
    if (s->toplevel) xdg_toplevel_destroy(s->toplevel);
    if (s->xdgSurface) xdg_surface_destroy(s->xdgSurface);
    if (s->surface) wl_surface_destroy(s->surface);
    if (s->output) s->output->surface = nullptr;
    saver.surfaces.remove_if([s](const std::unique_ptr<SaverSurface>& p) { return p.get() == s; });
}

// An output is covered once it is described (and named, where a name is asked for).
void CoverIfReady(Output& output) {
    if (!saver.shown || output.surface || !output.done) return;
    if (!saver.options.onlyOutput.empty() && output.name.empty() && output.xdgOutput) return;
    if (Wanted(output)) MakeSurface(output);
}

// ---- outputs

void OnOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {}

void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
    auto& output = *static_cast<Output*>(data);
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    output.modeWidth = width;
    output.modeHeight = height;
}

void OnOutputDone(void* data, wl_output*) {
    auto& output = *static_cast<Output*>(data);
    output.done = true;
    if (output.surface && output.surface->configured) ApplySize(*output.surface);
    CoverIfReady(output);
}

void OnOutputScale(void* data, wl_output*, std::int32_t factor) {
    static_cast<Output*>(data)->scale = factor;
}

void OnOutputName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->name = name;
}

void OnOutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale,    OnOutputName, OnOutputDescription};

void OnXdgOutputPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void OnXdgOutputSize(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void OnXdgOutputDone(void*, zxdg_output_v1*) {}

void OnXdgOutputName(void* data, zxdg_output_v1*, const char* name) {
    auto& output = *static_cast<Output*>(data);
    // wl_output's own name (version 4) is the compositor's first word on it.
    if (output.name.empty()) output.name = name;
    CoverIfReady(output);
}

void OnXdgOutputDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {
    OnXdgOutputPosition, OnXdgOutputSize, OnXdgOutputDone, OnXdgOutputName, OnXdgOutputDescription};

void NameThroughXdgOutput(Output& output) {
    if (output.xdgOutput || !saver.xdgOutputManager || output.version >= 4) return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(saver.xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

void AddOutput(std::uint32_t name, std::uint32_t version) {
    auto output = std::make_unique<Output>();
    output->globalName = name;
    output->version = std::min<std::uint32_t>(version, 4);
    output->output = static_cast<wl_output*>(
        wl_registry_bind(saver.registry, name, &wl_output_interface, output->version));
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    NameThroughXdgOutput(*output);
    saver.outputs.push_back(std::move(output));
}

void RemoveOutput(Output* output) {
    const bool named =
        !saver.options.onlyOutput.empty() && output->name == saver.options.onlyOutput;
    DestroySurface(output->surface);
    if (output->xdgOutput) zxdg_output_v1_destroy(output->xdgOutput);
    if (output->version >= 3)
        wl_output_release(output->output);
    else
        wl_output_destroy(output->output);
    saver.outputs.remove_if(
        [output](const std::unique_ptr<Output>& p) { return p.get() == output; });
    // The one output asked for has gone: nothing is left to show.
    if (named) QuitSaver(0);
}

// ---- input

void CheckMotion() {
    if (std::fabs(saver.movedX) + std::fabs(saver.movedY) > kMotionAllowance) EndingInput();
}

void OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
// Keys already down when the saver gets the keyboard (the Enter that started it) are not presses.
void OnKeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void OnKeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}

void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) EndingInput();
}

void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

bool OwnSurface(wl_surface* surface) {
    for (const auto& s : saver.surfaces)
        if (s->surface == surface) return true;
    return false;
}

void OnPointerEnter(void*, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y) {
    // No cursor over the saver.
    if (OwnSurface(surface)) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    // The place at enter may be stale (a surface animated in); positions only count from here,
    // and only where there are no relative deltas.
    saver.havePosition = true;
    saver.lastX = wl_fixed_to_double(x);
    saver.lastY = wl_fixed_to_double(y);
}

void OnPointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) { saver.havePosition = false; }

void OnPointerMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    if (saver.relativePointer || !saver.havePosition) return;
    const double nx = wl_fixed_to_double(x), ny = wl_fixed_to_double(y);
    saver.movedX += nx - saver.lastX;
    saver.movedY += ny - saver.lastY;
    saver.lastX = nx;
    saver.lastY = ny;
    CheckMotion();
}

void OnButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
              std::uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) EndingInput();
}

void OnAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t value) {
    if (value != 0) EndingInput();
}

void OnPointerFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void OnAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

const wl_pointer_listener kPointerListener = {
    OnPointerEnter, OnPointerLeave, OnPointerMotion, OnButton,       OnAxis,
    OnPointerFrame, OnAxisSource,   OnAxisStop,      OnAxisDiscrete, OnAxisValue120};

void OnRelativeMotion(void*, zwp_relative_pointer_v1*, std::uint32_t, std::uint32_t, wl_fixed_t dx,
                      wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
    saver.movedX += wl_fixed_to_double(dx);
    saver.movedY += wl_fixed_to_double(dy);
    CheckMotion();
}

const zwp_relative_pointer_v1_listener kRelativePointerListener = {OnRelativeMotion};

void OnTouchDown(void*, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*, std::int32_t,
                 wl_fixed_t, wl_fixed_t) {
    EndingInput();
}
void OnTouchUp(void*, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t) {}
void OnTouchMotion(void*, wl_touch*, std::uint32_t, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchFrame(void*, wl_touch*) {}
void OnTouchCancel(void*, wl_touch*) {}
void OnTouchShape(void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchOrientation(void*, wl_touch*, std::int32_t, wl_fixed_t) {}

const wl_touch_listener kTouchListener = {OnTouchDown,       OnTouchUp,     OnTouchMotion,
                                          OnTouchFrame,      OnTouchCancel, OnTouchShape,
                                          OnTouchOrientation};

void OnSeatCapabilities(void*, wl_seat* seat, std::uint32_t capabilities) {
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool touch = capabilities & WL_SEAT_CAPABILITY_TOUCH;
    if (keyboard && !saver.keyboard) {
        saver.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(saver.keyboard, &kKeyboardListener, nullptr);
    } else if (!keyboard && saver.keyboard) {
        wl_keyboard_destroy(saver.keyboard);
        saver.keyboard = nullptr;
    }
    if (pointer && !saver.pointer) {
        saver.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(saver.pointer, &kPointerListener, nullptr);
        if (saver.relativePointers) {
            saver.relativePointer = zwp_relative_pointer_manager_v1_get_relative_pointer(
                saver.relativePointers, saver.pointer);
            zwp_relative_pointer_v1_add_listener(saver.relativePointer, &kRelativePointerListener,
                                                 nullptr);
        }
    } else if (!pointer && saver.pointer) {
        if (saver.relativePointer) zwp_relative_pointer_v1_destroy(saver.relativePointer);
        saver.relativePointer = nullptr;
        wl_pointer_destroy(saver.pointer);
        saver.pointer = nullptr;
        saver.havePosition = false;
    }
    if (touch && !saver.touch) {
        saver.touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(saver.touch, &kTouchListener, nullptr);
    } else if (!touch && saver.touch) {
        wl_touch_destroy(saver.touch);
        saver.touch = nullptr;
    }
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};

// ---- the registry

void OnPing(void*, xdg_wm_base* wmBase, std::uint32_t serial) { xdg_wm_base_pong(wmBase, serial); }
const xdg_wm_base_listener kWmBaseListener = {OnPing};

template <typename T>
T* Bind(std::uint32_t name, const wl_interface& interface, std::uint32_t offered,
        std::uint32_t wanted) {
    return static_cast<T*>(
        wl_registry_bind(saver.registry, name, &interface, std::min(offered, wanted)));
}

// Every global reaches this one place: what the saver uses is bound here, the rest offered to
// the hooks.
void OnGlobal(void*, wl_registry*, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    const std::string is = interface;
    if (is == wl_compositor_interface.name && !saver.compositor) {
        saver.compositor = Bind<wl_compositor>(name, wl_compositor_interface, version, 4);
    } else if (is == wl_output_interface.name) {
        AddOutput(name, version);
    } else if (is == wl_seat_interface.name && !saver.seat) {
        // A wallpaper takes no input at all.
        if (saver.options.wallpaper) return;
        saver.seat = Bind<wl_seat>(name, wl_seat_interface, version, 5);
        wl_seat_add_listener(saver.seat, &kSeatListener, nullptr);
    } else if (is == zwlr_layer_shell_v1_interface.name && !saver.layerShell) {
        saver.layerShell =
            Bind<zwlr_layer_shell_v1>(name, zwlr_layer_shell_v1_interface, version, 4);
    } else if (is == xdg_wm_base_interface.name && !saver.wmBase) {
        saver.wmBase = Bind<xdg_wm_base>(name, xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(saver.wmBase, &kWmBaseListener, nullptr);
    } else if (is == zxdg_output_manager_v1_interface.name && !saver.xdgOutputManager) {
        saver.xdgOutputManager =
            Bind<zxdg_output_manager_v1>(name, zxdg_output_manager_v1_interface, version, 3);
        for (auto& output : saver.outputs) NameThroughXdgOutput(*output);
    } else if (is == wp_viewporter_interface.name && !saver.viewporter) {
        saver.viewporter = Bind<wp_viewporter>(name, wp_viewporter_interface, version, 1);
    } else if (is == wp_fractional_scale_manager_v1_interface.name && !saver.fractionalScale) {
        saver.fractionalScale = Bind<wp_fractional_scale_manager_v1>(
            name, wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (is == zwp_relative_pointer_manager_v1_interface.name && !saver.relativePointers) {
        saver.relativePointers = Bind<zwp_relative_pointer_manager_v1>(
            name, zwp_relative_pointer_manager_v1_interface, version, 1);
    } else if (saver.hooks.bindGlobal) {
        saver.hooks.bindGlobal(saver.registry, name, interface, version);
    }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t name) {
    for (auto& output : saver.outputs) {
        if (output->globalName == name) {
            RemoveOutput(output.get());
            break;
        }
    }
    if (saver.hooks.removeGlobal) saver.hooks.removeGlobal(name);
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// ---- EGL

const char* EglErrorName() {
    switch (eglGetError()) {
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    default:
        return "an EGL error";
    }
}

// A config of exactly 8 bits for each colour and none for alpha. Alpha would let the compositor
// show the desktop through the lattice's black (it clears to alpha 0); more than 8 bits a channel
// rounds the blended lines differently from every other program's pictures.
void OpenEgl() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    saver.eglDisplay = getPlatformDisplay
                           ? getPlatformDisplay(EGL_PLATFORM_WAYLAND_EXT, saver.display, nullptr)
                           : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(saver.display));
    EGLint major = 0, minor = 0;
    if (saver.eglDisplay == EGL_NO_DISPLAY || !eglInitialize(saver.eglDisplay, &major, &minor))
        Fail(std::string("no EGL for this Wayland display (") + EglErrorName() + ")");
    if (!eglBindAPI(EGL_OPENGL_API)) Fail("EGL offers no desktop OpenGL here");
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_WINDOW_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_ALPHA_SIZE,
                             0,
                             EGL_NONE};
    EGLint count = 0;
    eglChooseConfig(saver.eglDisplay, wanted, nullptr, 0, &count);
    std::vector<EGLConfig> configs(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0) eglChooseConfig(saver.eglDisplay, wanted, configs.data(), count, &count);
    for (EGLConfig config : configs) {
        EGLint red = 0, green = 0, blue = 0, alpha = 0;
        eglGetConfigAttrib(saver.eglDisplay, config, EGL_RED_SIZE, &red);
        eglGetConfigAttrib(saver.eglDisplay, config, EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(saver.eglDisplay, config, EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(saver.eglDisplay, config, EGL_ALPHA_SIZE, &alpha);
        if (red == 8 && green == 8 && blue == 8 && alpha == 0) {
            saver.eglConfig = config;
            break;
        }
    }
    if (!saver.eglConfig)
        Fail("EGL has no OpenGL window config of 8 bits for red, green and blue without alpha");
    saver.eglContext = eglCreateContext(saver.eglDisplay, saver.eglConfig, EGL_NO_CONTEXT, nullptr);
    if (saver.eglContext == EGL_NO_CONTEXT)
        Fail(std::string("cannot make a desktop OpenGL context (") + EglErrorName() + ")");
}

// ---- the connection

void Roundtrip() {
    if (wl_display_roundtrip(saver.display) < 0)
        Fail("the compositor closed the connection while the saver connected");
}

std::string DisplayName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? name : "wayland-0";
}

// SIGTERM and SIGINT are read from a descriptor the loop polls, blocked from the start, so that
// one that comes while the saver connects still ends it with 0 once the loop runs.
void WatchStopSignals() {
    if (saver.signalFd >= 0) return;
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    saver.signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
}

}  // namespace

int ConnectSaver(const SaverOptions& options, const SaverHooks& hooks) {
    WatchStopSignals();
    saver.options = options;
    saver.hooks = hooks;
    saver.display = wl_display_connect(nullptr);
    if (!saver.display)
        Fail("cannot connect to a Wayland compositor (WAYLAND_DISPLAY \"" + DisplayName() + "\")");
    saver.registry = wl_display_get_registry(saver.display);
    wl_registry_add_listener(saver.registry, &kRegistryListener, nullptr);
    Roundtrip();  // the globals
    Roundtrip();  // what they describe: outputs' modes, scales and names; the seat's devices
    if (!saver.compositor) Fail("the compositor offers no wl_compositor");
    if (!saver.layerShell && !saver.wmBase)
        Fail("the compositor offers neither zwlr_layer_shell_v1 nor xdg_wm_base");
    // A full-screen window that input does not end would be a wallpaper nobody could leave.
    if (options.wallpaper && !saver.layerShell)
        Fail("the compositor offers no zwlr_layer_shell_v1, which --wallpaper needs");
    if (!options.onlyOutput.empty()) {
        const bool found = std::any_of(saver.outputs.begin(), saver.outputs.end(),
                                       [](const std::unique_ptr<Output>& o) { return Wanted(*o); });
        if (!found) Fail("no output named \"" + options.onlyOutput + "\"");
    }
    OpenEgl();
    return 0;
}

void ShowSaver(std::uint32_t seed) {
    if (saver.shown) HideSaver();
    StartSchedule(seed);
    if (Still()) SkipLatticeFrames(saver.options.frame - 1);
    saver.frame = StepLatticeFrame();
    saver.pace = Pace{NowMicroseconds(), saver.options.delay, saver.options.frames};
    saver.movedX = saver.movedY = 0;
    saver.shown = true;
    for (auto& output : saver.outputs) CoverIfReady(*output);
}

void HideSaver() {
    saver.shown = false;
    while (!saver.surfaces.empty()) DestroySurface(saver.surfaces.front().get());
    wl_display_flush(saver.display);
}

bool SaverShown() { return saver.shown; }

void AddSaverFd(int fd, short events, std::function<void(short)> ready) {
    saver.extraFds.push_back(ExtraFd{fd, events, std::move(ready)});
}

void RemoveSaverFd(int fd) {
    saver.extraFds.erase(std::remove_if(saver.extraFds.begin(), saver.extraFds.end(),
                                        [fd](const ExtraFd& e) { return e.fd == fd; }),
                         saver.extraFds.end());
}

void QuitSaver(int code) {
    if (saver.quit) return;
    saver.quit = true;
    saver.exitCode = code;
}

wl_display* SaverDisplay() { return saver.display; }

wl_seat* SaverSeat() { return saver.seat; }

// The connection's end: the compositor closing it (the session ending) is a normal end; a
// protocol error is the saver's fault or the compositor's, and said.
int ConnectionLost() {
    const int error = wl_display_get_error(saver.display);
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(saver.display, &interface, &id);
        std::fprintf(stderr, "vortigrid-wayland: protocol error %u on %s\n", code,
                     interface ? interface->name : "the display");
        return 1;
    }
    return 0;
}

int RunSaverLoop() {
    WatchStopSignals();

    const int displayFd = wl_display_get_fd(saver.display);
    while (!saver.quit) {
        while (wl_display_prepare_read(saver.display) != 0) {
            if (wl_display_dispatch_pending(saver.display) < 0) return ConnectionLost();
            if (saver.quit) return saver.exitCode;
        }
        short displayEvents = POLLIN;
        if (wl_display_flush(saver.display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(saver.display);
                return ConnectionLost();
            }
            displayEvents |= POLLOUT;
        }
        std::vector<pollfd> fds = {{displayFd, displayEvents, 0}, {saver.signalFd, POLLIN, 0}};
        // A callback may change the list: poll a copy.
        const std::vector<ExtraFd> extra = saver.extraFds;
        for (const ExtraFd& e : extra) fds.push_back({e.fd, e.events, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            wl_display_cancel_read(saver.display);
            if (errno == EINTR) continue;
            Fail(std::string("poll failed: ") + std::strerror(errno));
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(saver.display) < 0) return ConnectionLost();
        } else {
            wl_display_cancel_read(saver.display);
        }
        if (wl_display_dispatch_pending(saver.display) < 0) return ConnectionLost();
        if (fds[1].revents & POLLIN) return 0;  // SIGTERM or SIGINT
        for (std::size_t i = 0; i < extra.size() && !saver.quit; ++i)
            if (fds[i + 2].revents) extra[i].ready(fds[i + 2].revents);
    }
    return saver.exitCode;
}

void DisconnectSaver() {
    HideSaver();
    if (saver.eglDisplay != EGL_NO_DISPLAY) {
        eglMakeCurrent(saver.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (saver.eglContext != EGL_NO_CONTEXT)
            eglDestroyContext(saver.eglDisplay, saver.eglContext);
        eglTerminate(saver.eglDisplay);
    }
    wl_display_disconnect(saver.display);
    saver.display = nullptr;
}

int RunSaver(int argc, char** argv) {
    SaverOptions options;
    if (const int status = ParseSaverOptions(argc, argv, &options); status >= 0) return status;
    if (options.idleSeconds) return RunIdleMode(options);
    if (const int status = ConnectSaver(options, SaverHooks{})) return status;
    ShowSaver(options.seedGiven ? options.seed : SeedFromClock());
    const int code = RunSaverLoop();
    // A lost connection has nothing left to take down.
    if (wl_display_get_error(saver.display) == 0) DisconnectSaver();
    return code;
}
