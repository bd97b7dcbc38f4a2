// The idle mode's flow: ClaimSession (one daemon a session, in RunSaver) -> ConnectSaver (the idle
// globals noted through the hook; no EGL) -> StartSessionGuard (the desktop's lock) ->
// StartIdleWatch on the saver's seat (none on offer: one line, exit 1) -> RunSaverLoop, where the
// watch's "idle" starts a showing (wayland/showing_process.h: the plain saver, with a fresh seed)
// unless the desktop is locked or blanked, and the showing ends by itself on input, under the lock
// or when the keyboard is not its own; the desktop's lock ends it from here too. SIGTERM, SIGINT,
// the compositor or the session bus going away end the daemon with 0 (its showing with it).
#include "wayland/idle_mode.h"

#include <poll.h>
#include <wayland-client.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/clock_seed.h"
#include "wayland/idle_watch.h"
#include "wayland/loop.h"
#include "wayland/saver.h"
#include "wayland/session_guard.h"
#include "wayland/showing_process.h"

namespace {

IdleWatch watch;
SaverOptions idleOptions;

// The plain saver's options for one showing: everything the daemon was given but --idle.
std::vector<std::string> ShowingArguments() {
    const std::uint32_t seed = idleOptions.seedGiven ? idleOptions.seed : SeedFromClock();
    std::vector<std::string> args = {"--seed", std::to_string(seed), "--delay",
                                     std::to_string(idleOptions.delay)};
    if (!idleOptions.onlyOutput.empty())
        args.insert(args.end(), {"--only-output", idleOptions.onlyOutput});
    if (idleOptions.printRate) args.push_back("--print-fps");
    return args;
}

// The lock came, or the daemon ends: the showing goes, and its descriptor with it (the next
// showing's may have the same number).
void EndShowing() {
    if (!ShowingRuns()) return;
    RemoveSaverFd(ShowingFd());
    StopShowing();
}

void OnIdle(void*) {
    // The monitor may say "idle" again while the saver shows (after a move too small to end
    // it): that showing goes on.
    if (ShowingRuns() || !MayShow()) return;
    if (!StartShowing(ShowingArguments())) return;
    AddSaverFd(ShowingFd(), POLLIN, [fd = ShowingFd()](short) {
        RemoveSaverFd(fd);
        // Its own line said why if it could not show (the output it names gone, no EGL): the
        // next idle spell tries again, as an idle daemon starts a saver each time.
        ShowingEnded();
    });
}

}  // namespace

int RunIdleMode(const SaverOptions& options) {
    idleOptions = options;
    SaverHooks hooks;
    hooks.bindGlobal = [](wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version) {
        return NoteIdleGlobal(watch, registry, name, interface, version);
    };
    // The daemon has no surface of its own for input to reach.
    hooks.endingInput = [] {};
    ConnectSaver(options, hooks);
    // The showing follows the lock itself; the daemon's word is there for one that is slow to.
    StartSessionGuard(SaverGuardSeams(EndShowing), options.idleSeconds);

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
    EndShowing();
    StopIdleWatch(watch);
    StopSessionGuard();
    // A lost connection has nothing left to take down.
    if (wl_display_get_error(SaverDisplay()) == 0) DisconnectSaver();
    return code;
}
