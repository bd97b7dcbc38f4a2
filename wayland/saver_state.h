// The saver's one state record, shared by the files that each do one of its jobs (the
// connection, the globals, EGL, the outputs, their surfaces, drawing, input, the loop), and the
// few helpers they all use (Fail and the clock come from wayland/saver_basics.h). Internal to
// the saver: modes built on it go through wayland/saver.h.
#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/lattice.h"
#include "wayland/pace.h"
#include "wayland/saver_basics.h"
#include "wayland/saver_hooks.h"
#include "wayland/saver_options.h"

struct wl_callback;
struct wl_compositor;
struct wl_display;
struct wl_egl_window;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_surface;
struct wl_touch;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zwp_relative_pointer_manager_v1;
struct zwp_relative_pointer_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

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

extern Saver saver;

// --frame: one still picture, no animation.
bool Still();
