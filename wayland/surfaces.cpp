// The saver's surfaces: their shell roles (layer shell, or a full-screen xdg_toplevel), their
// configures, and the buffer's size for the output's scale (fractional through a viewport, or
// the integer buffer scale).
#include "wayland/surfaces.h"

#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "fractional-scale-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland/buffer_scale.h"
#include "wayland/drawing.h"
#include "wayland/input.h"
#include "wayland/layer_shell.h"
#include "xdg-shell-client-protocol.h"

namespace {

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                      std::uint32_t width, std::uint32_t height) {
    auto& s = *static_cast<SaverSurface*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    s.width = static_cast<int>(width);
    s.height = static_cast<int>(height);
    ApplySize(s);
}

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

}  // namespace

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

bool Wanted(const Output& output) {
    return saver.options.onlyOutput.empty() || output.name == saver.options.onlyOutput;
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
