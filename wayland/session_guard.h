// The saver among the desktop's own guards: its lock or blank on the session bus (nothing shows
// under it, and what shows goes when it comes), GNOME's overview closed before a showing, the
// keyboard rule, and one saver on the screen. The plain saver and the idle daemon (whose showings
// are plain savers) both go through it; what they do to take the saver away is theirs.
#pragma once

#include <cstdint>
#include <functional>

struct wl_display;

struct GuardSeams {
    wl_display* display = nullptr;
    // A descriptor for the loop to poll, and one it polls no more.
    std::function<void(int fd, std::function<void()> ready)> addFd;
    std::function<void(int fd)> removeFd;
    // The saver taken away: hidden (the daemon) or ended with 0 (the plain saver).
    std::function<void()> takeAway;
};

// Before connecting, the claim of the screen (plain) or of the session's one daemon (idle): -1 to
// go on, else the exit code (a daemon already running: one line naming it, 1; a saver already
// showing: 0, as a second Windows saver finds the first and leaves).
int ClaimSession(std::uint32_t idleSeconds);
// Once connected: the lock state followed (its coming takes the saver away), and for the plain
// saver the keyboard's clock ready.
void StartSessionGuard(const GuardSeams& seams, std::uint32_t idleSeconds);
// Before showing: false when nothing may show now (the desktop locked or blanked, for the daemon
// its one line once; for the plain saver, another saver on the screen). The plain saver's true
// comes after closing GNOME's overview.
bool MayShow();
// The plain saver has shown: the keyboard's 2 s start.
void Shown();
void StopSessionGuard();
