// The idle mode's flow: ClaimSession (one daemon a session, in RunSaver) -> ConnectSaver (the idle
// globals noted through the hook) -> StartSessionGuard (the desktop's lock, the keyboard rule) ->
// StartIdleWatch
// on the saver's seat (none on offer: one line, exit 1) -> RunSaverLoop, where the watch's "idle"
// shows the saver with a fresh schedule unless the guard forbids it, and the saver's ending input,
// the desktop's lock or the keyboard rule hide it; SIGTERM, SIGINT,
// the compositor or the session bus going away end it with 0.
#include "wayland/idle_mode.h"

#include <poll.h>
#include <wayland-client.h>

#include <cstdio>
#include <string>

#include "wayland/idle_watch.h"
#include "core/clock_seed.h"
#include "wayland/saver.h"
#include "wayland/session_guard.h"

namespace {

IdleWatch watch;
SaverOptions idleOptions;

void Hide() {
    if (!SaverShown()) return;
    HideSaver();
    Hidden();
}

void OnIdle(void*) {
    // The monitor may say "idle" again while the saver shows (after a move too small to end
    // it): that showing goes on.
    if (SaverShown() || !MayShow()) return;
    ShowSaver(idleOptions.seedGiven ? idleOptions.seed : SeedFromClock());
    Shown();
}

}  // namespace

int RunIdleMode(const SaverOptions& options) {
    idleOptions = options;
    SaverHooks hooks;
    hooks.bindGlobal = [](wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version) {
        return NoteIdleGlobal(watch, registry, name, interface, version);
    };
    hooks.endingInput = Hide;
    if (const int status = ConnectSaver(options, hooks)) return status;
    StartSessionGuard(SaverGuardSeams(Hide), options.idleSeconds);

    watch.onIdle = OnIdle;
    std::string error;
    if (!StartIdleWatch(watch, SaverSeat(), options.idleSeconds * 1000u, error)) {
        std::fprintf(stderr, "vortigrid-wayland: %s\n", error.c_str());
        StopSessionGuard();
        DisconnectSaver();
        return 1;
    }
    const int busFd = IdleWatchFd(watch);
    if (busFd >= 0) {
        AddSaverFd(busFd, POLLIN, [](short) {
            if (!DispatchIdleWatch(watch)) QuitSaver(0);  // the session is ending
        });
        // A watch that fired while it was being added is already read from the bus.
        if (!DispatchIdleWatch(watch)) QuitSaver(0);
    }

    const int code = RunSaverLoop();
    StopIdleWatch(watch);
    StopSessionGuard();
    // A lost connection has nothing left to take down.
    if (wl_display_get_error(SaverDisplay()) == 0) DisconnectSaver();
    return code;
}
