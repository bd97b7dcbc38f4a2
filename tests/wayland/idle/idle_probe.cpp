// The idle watch alone on a real session: prints the signal it chose, then one line "idle" each
// time the seat has been idle for the timeout. Ends on SIGTERM or when the compositor goes.
#include <poll.h>
#include <signal.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wayland/idle_watch.h"

namespace {

// Handed to the registry listener as its data, so it must outlive the connection's dispatching;
// main keeps it on its stack.
struct Probe {
    IdleWatch watch;
    wl_seat* seat = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
    auto& probe = *static_cast<Probe*>(data);
    // The watch sees each global first and true means it was one of its own. Of several seats, the
    // first is kept.
    if (NoteIdleGlobal(probe.watch, registry, name, interface, version)) return;
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !probe.seat)
        probe.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

void Idle(void*) {
    std::printf("idle\n");
    // Into a pipe stdout is fully buffered, so without this a reader would get the line only at
    // exit.
    std::fflush(stdout);
}

volatile sig_atomic_t stopping = 0;
void Stop(int) { stopping = 1; }

}  // namespace

int main(int argc, char** argv) {
    const uint32_t timeoutMs = argc > 1 ? std::atoi(argv[1]) : 2000;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "idle_probe: no compositor\n");
        return 1;
    }
    Probe probe;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &probe);
    // StartIdleWatch needs the globals and the seat, and these have arrived only once this
    // returns.
    wl_display_roundtrip(display);
    probe.watch.onIdle = Idle;
    std::string error;
    if (!StartIdleWatch(probe.watch, probe.seat, timeoutMs, error)) {
        std::fprintf(stderr, "idle_probe: %s\n", error.c_str());
        return 1;
    }
    std::printf("signal %s\n", IdleSignalName(probe.watch.signal));
    std::fflush(stdout);
    signal(SIGTERM, Stop);
    signal(SIGINT, Stop);
    while (!stopping) {
        // Requests still in the buffer would otherwise wait there while poll sleeps without a
        // timeout.
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0},
                         {IdleWatchFd(probe.watch), POLLIN, 0}};
        // A signal makes poll fail with EINTR, and the loop then sees stopping.
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents & POLLIN) {
            // Readable data goes before a hangup, so the compositor's last events are still
            // handled.
            if (wl_display_dispatch(display) < 0) break;
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            break;
        }
        if (fds[1].revents && !DispatchIdleWatch(probe.watch)) break;
    }
    StopIdleWatch(probe.watch);
    wl_display_disconnect(display);
    return 0;
}
