// vortigrid-wayland: the lattice on every output of a Wayland compositor (EGL, desktop OpenGL).
//
// Flow of control:
//   main (wayland/saver_main.cpp) -> ParseSaverOptions (usage and exit 2)
//        -> ClaimSession: one saver on the screen (another shows: exit 0) -> RunSaver
//        -> ConnectSaver: wl_display_connect, the registry's globals (OnGlobal: compositor,
//           outputs and their names, seats, layer shell or xdg-shell, scaling, relative pointer;
//           the rest offered to SaverHooks::bindGlobal), EGL on the display, an 8-8-8 config
//           with no alpha, a desktop OpenGL context (one line and exit 1 for what is missing)
//        -> StartSessionGuard: the desktop's lock on the session bus, the keyboard's clock;
//           MayShow: locked already, exit 0; GNOME's overview closed
//        -> ShowSaver: the schedule started (StartSchedule), a surface per output (MakeSurface:
//           a layer-shell overlay, or a full-screen xdg_toplevel) waiting for its configure
//        -> RunSaverLoop: poll the display, a signal fd (SIGTERM, SIGINT) and extra fds
//           -> configure: the buffer sized for the output's scale, the first frame drawn
//           -> frame callback (OnFrameDone): the steps due by the clock taken, at most 10, once
//              for all outputs (StepLatticeFrame), this surface's frame drawn (DrawSurface:
//              PrepareDrawing for its size, DrawLattice, eglSwapBuffers), the next callback asked
//           -> input (key, button, motion past 4 pixels, touch, scroll) -> EndingInput
//           -> the desktop's lock, or the keyboard not the saver's (wayland/keyboard_rule.h)
//        -> until input, --frames steps, a signal, the compositor closing, the lock: exit 0.
//   With --idle, main runs RunIdleMode (wayland/idle_mode.cpp) instead, the session's one
//   daemon, which starts each showing as this program without --idle, in a process of its own.
//
// Which file holds what, all under wayland/: this file the connection's life (ConnectSaver,
// ShowSaver, HideSaver, DisconnectSaver, RunSaver); saver_state.* the one state record every
// piece shares (Saver, Output, SaverSurface) and Fail; registry.* OnGlobal and the globals
// bound; egl_context.* OpenEgl; outputs.* the wl_output and xdg-output listeners; surfaces.*
// MakeSurface, the configures and ApplySize; drawing.* DrawSurface, OnFrameDone and the pace's
// steps; input.* the seat, the 4-pixel rule and EndingInput; loop.* RunSaverLoop, the signal
// fd (WatchStopSignals), the extra fds and QuitSaver; saver_hooks.h what a mode gives the saver;
// session_guard.* the desktop's guards (desktop_lock.*, gnome_overview.*, keyboard_rule.*,
// one_saver.*); showing_process.* the idle daemon's showings.
#include "wayland/saver.h"

#include <EGL/egl.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/clock_seed.h"
#include "linux_common/lattice_module.h"
#include "wayland/egl_context.h"
#include "wayland/loop.h"
#include "wayland/registry.h"
#include "wayland/saver_state.h"
#include "wayland/session_guard.h"
#include "wayland/surfaces.h"

namespace {

void Roundtrip() {
    if (wl_display_roundtrip(saver.display) < 0)
        Fail("the compositor closed the connection while the saver connected");
}

std::string DisplayName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? name : "wayland-0";
}

}  // namespace

void ConnectSaver(const SaverOptions& options, const SaverHooks& hooks) {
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
    // The idle daemon draws nothing itself: each showing is a saver process of its own.
    if (options.idleSeconds) return;
    const EglSetup egl = OpenEgl(saver.display);
    saver.eglDisplay = egl.display;
    saver.eglConfig = egl.config;
    saver.eglContext = egl.context;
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

GuardSeams SaverGuardSeams(std::function<void()> takeAway) {
    GuardSeams seams;
    seams.display = saver.display;
    seams.addFd = [](int fd, std::function<void()> ready) {
        AddSaverFd(fd, POLLIN, [ready = std::move(ready)](short) { ready(); });
    };
    seams.removeFd = RemoveSaverFd;
    seams.takeAway = std::move(takeAway);
    return seams;
}

wl_display* SaverDisplay() { return saver.display; }

wl_seat* SaverSeat() { return saver.seat; }

void DisconnectSaver() {
    HideSaver();
    if (saver.eglDisplay != EGL_NO_DISPLAY) {
        eglMakeCurrent(saver.eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (saver.eglContext != EGL_NO_CONTEXT)
            eglDestroyContext(saver.eglDisplay, saver.eglContext);
        eglTerminate(saver.eglDisplay);
    }
    // The records go with the process; the proxies they hold are freed by nothing else.
    ReleaseGlobals();
    wl_display_disconnect(saver.display);
    saver.display = nullptr;
}

int RunSaver(const SaverOptions& options) {
    ConnectSaver(options, SaverHooks{});
    StartSessionGuard(SaverGuardSeams([] { QuitSaver(0); }), 0);
    // Under the desktop's lock or blank there is nothing to do: as if ended at once.
    if (!MayShow()) {
        StopSessionGuard();
        DisconnectSaver();
        return 0;
    }
    ShowSaver(options.seedGiven ? options.seed : SeedFromClock());
    Shown();
    const int code = RunSaverLoop();
    StopSessionGuard();
    // A lost connection has nothing left to take down.
    if (wl_display_get_error(saver.display) == 0) DisconnectSaver();
    return code;
}
