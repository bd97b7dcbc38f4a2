// The registry's globals: the compositor, outputs, the seat, the shells, scaling and the
// relative pointer are bound here; anything else goes to SaverHooks::bindGlobal.
#include "wayland/registry.h"

#include <algorithm>
#include <string>

#include "fractional-scale-client-protocol.h"
#include "relative-pointer-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland/input.h"
#include "wayland/layer_shell.h"
#include "wayland/outputs.h"
#include "wayland/saver_state.h"
#include "xdg-output-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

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
}

}  // namespace

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

namespace {

// Only the client's side of a global: the connection is about to close, which ends the
// compositor's, and a destructor request the bound version lacks would be a protocol error.
template <typename T>
void Forget(T*& proxy) {
    if (proxy) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
    proxy = nullptr;
}

}  // namespace

void ReleaseGlobals() {
    while (!saver.outputs.empty()) RemoveOutput(saver.outputs.front().get());
    ReleaseSeat();
    Forget(saver.relativePointers);
    Forget(saver.fractionalScale);
    Forget(saver.viewporter);
    Forget(saver.xdgOutputManager);
    Forget(saver.wmBase);
    Forget(saver.layerShell);
    Forget(saver.compositor);
    Forget(saver.registry);
}
