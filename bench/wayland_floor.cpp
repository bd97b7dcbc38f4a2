// The floor of the Wayland saver's measurements: the same frames drawn the same way (a layer-shell
// overlay surface on the first output, the saver's own EGL set-up: desktop OpenGL on an 8-8-8
// config without alpha; the lattice drawn on each frame callback with no swap interval) and
// nothing else: no seat or input, no output tracking, names or scale, no clock (one schedule step
// per drawn frame). Whatever the saver costs beyond this is its host. Prints its rate as the
// saver's --print-fps does, with the steps taken so far:
// "vortigrid-wayland-floor: OUTPUT: R frames per second (N frames)".
#include <EGL/egl.h>
#include <GL/gl.h>
#include <poll.h>
#include <signal.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "gl/lattice.h"
#include "linux_common/lattice_module.h"
#include "wayland/egl_context.h"
#include "wayland/layer_shell.h"
#include "wayland/saver_basics.h"

namespace {

// The floor's own record: the connection, the globals it binds, the EGL set-up the saver's
// OpenEgl makes (a failure there is the saver's one line, exit 1), and its one surface.
struct Floor {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wl_output* firstOutput = nullptr;
    EglSetup egl;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_egl_window* eglWindow = nullptr;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    int width = 0, height = 0;
    std::uint64_t rateStart = 0, rateFrames = 0;
} floor_;

volatile sig_atomic_t stopped = 0;

void OnSignal(int) { stopped = 1; }

int Refuse(const char* message) {
    std::fprintf(stderr, "vortigrid-wayland-floor: %s\n", message);
    return 1;
}

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        floor_.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        floor_.layerShell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !floor_.firstOutput) {
        floor_.firstOutput =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void Draw();

void OnFrameDone(void*, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    Draw();
}

const wl_callback_listener kFrameListener = {OnFrameDone};

void Draw() {
    const LatticeFrame frame = StepLatticeFrame();
    PrepareDrawing(floor_.width, floor_.height);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawLattice(frame);
    wl_callback_add_listener(wl_surface_frame(floor_.surface), &kFrameListener, nullptr);
    eglSwapBuffers(floor_.egl.display, floor_.eglSurface);

    const std::uint64_t now = NowMicroseconds();
    if (floor_.rateStart == 0) floor_.rateStart = now;
    ++floor_.rateFrames;
    if (now - floor_.rateStart >= 1000000) {
        std::fprintf(stderr,
                     "vortigrid-wayland-floor: output: %.2f frames per second (%llu frames)\n",
                     floor_.rateFrames * 1e6 / (now - floor_.rateStart),
                     static_cast<unsigned long long>(latticeModule.frames));
        floor_.rateStart = now;
        floor_.rateFrames = 0;
    }
}

void OnLayerConfigure(void*, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                      std::uint32_t width, std::uint32_t height) {
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    if (floor_.eglWindow) return;  // the one size it started with
    floor_.width = static_cast<int>(width);
    floor_.height = static_cast<int>(height);
    floor_.eglWindow = wl_egl_window_create(floor_.surface, floor_.width, floor_.height);
    floor_.eglSurface =
        eglCreateWindowSurface(floor_.egl.display, floor_.egl.config,
                               reinterpret_cast<EGLNativeWindowType>(floor_.eglWindow), nullptr);
    eglMakeCurrent(floor_.egl.display, floor_.eglSurface, floor_.eglSurface, floor_.egl.context);
    eglSwapInterval(floor_.egl.display, 0);
    Draw();
}

void OnLayerClosed(void*, zwlr_layer_surface_v1*) { stopped = 1; }

const zwlr_layer_surface_v1_listener kLayerListener = {OnLayerConfigure, OnLayerClosed};

}  // namespace

int main() {
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    floor_.display = wl_display_connect(nullptr);
    if (!floor_.display) return Refuse("no compositor to connect to");
    wl_registry* registry = wl_display_get_registry(floor_.display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(floor_.display);
    if (!floor_.compositor || !floor_.layerShell || !floor_.firstOutput)
        return Refuse("the compositor offers no layer shell or no output");
    floor_.egl = OpenEgl(floor_.display);  // the saver's: one line and exit 1 for what is missing

    // The saver's first frame: seed 879 fixes what is drawn, for runs that draw the same frames.
    StartSchedule(879);
    floor_.surface = wl_compositor_create_surface(floor_.compositor);
    floor_.layer =
        zwlr_layer_shell_v1_get_layer_surface(floor_.layerShell, floor_.surface, floor_.firstOutput,
                                              ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vortigrid");
    zwlr_layer_surface_v1_add_listener(floor_.layer, &kLayerListener, nullptr);
    zwlr_layer_surface_v1_set_anchor(
        floor_.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                          ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(floor_.layer, -1);
    wl_surface_commit(floor_.surface);

    pollfd display = {wl_display_get_fd(floor_.display), POLLIN, 0};
    while (!stopped) {
        while (wl_display_prepare_read(floor_.display) != 0)
            wl_display_dispatch_pending(floor_.display);
        wl_display_flush(floor_.display);
        if (poll(&display, 1, 100) > 0) {
            if (wl_display_read_events(floor_.display) < 0) break;
        } else {
            wl_display_cancel_read(floor_.display);
        }
        if (wl_display_dispatch_pending(floor_.display) < 0) break;
    }
    wl_display_disconnect(floor_.display);
    return 0;
}
