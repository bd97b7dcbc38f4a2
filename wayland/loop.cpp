// The loop: polls the display, the stop signals' descriptor and the extra descriptors, and
// dispatches what they bring until the saver quits or the connection ends (RunSaverLoop,
// AddSaverFd, RemoveSaverFd and QuitSaver of wayland/loop.h).
#include "wayland/loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "wayland/saver_state.h"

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
