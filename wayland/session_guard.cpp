/*
 * Decides whether the saver may appear, and takes it away when the desktop locks or the keyboard
 * rule reports a loss. ClaimSession comes first; StartSessionGuard then stores the seams and the
 * idle time that the callbacks and MayShow read. MayShow is asked before a showing, and Shown
 * follows it. An idle time of zero means the plain saver, which alone gets the keyboard rule and
 * makes its claim in MayShow.
 */
#include "wayland/session_guard.h"

#include <cstdio>
#include <string>

#include "wayland/desktop_lock.h"
#include "wayland/gnome_overview.h"
#include "wayland/keyboard_rule.h"
#include "wayland/one_saver.h"

namespace {

GuardSeams guardSeams;
DesktopLock desktopLock;
std::uint32_t guardIdleSeconds = 0;
bool toldLockedEarly = false;

void OnLockChange(bool locked) {
    // Only the change to locked acts; an unlock brings nothing back here.
    if (locked && guardSeams.takeAway) guardSeams.takeAway();
}

void OnKeyboardLost(const char* why) {
    std::fprintf(stderr, "vortigrid-wayland: %s: the saver is taken away\n", why);
    if (guardSeams.takeAway) guardSeams.takeAway();
}

}  // namespace

int ClaimSession(std::uint32_t idleSeconds) {
    if (!idleSeconds) return ClaimShowing() ? -1 : 0;
    std::string running;
    if (ClaimIdleDaemon(running)) return -1;
    std::fprintf(stderr,
                 "vortigrid-wayland: an idle saver already runs in this session (%s); one is "
                 "enough\n",
                 running.c_str());
    return 1;
}

void StartSessionGuard(const GuardSeams& seams, std::uint32_t idleSeconds) {
    guardSeams = seams;
    guardIdleSeconds = idleSeconds;
    // The seams and this handler are set before the start, so a change reported during it already
    // finds both.
    desktopLock.onChange = OnLockChange;
    StartDesktopLock(desktopLock);
    if (const int fd = DesktopLockFd(desktopLock); fd >= 0) {
        guardSeams.addFd(fd, [fd] {
            // The bus gone: the session's end is the compositor's to say; the lock is not
            // followed any more.
            if (!DispatchDesktopLock(desktopLock)) {
                // Out of the loop first, so that the descriptor is not polled after the lock has
                // stopped.
                guardSeams.removeFd(fd);
                StopDesktopLock(desktopLock);
            }
        });
    }
    // The daemon's showings are plain savers, each with its own keyboard rule.
    if (idleSeconds) return;
    const int clock = StartKeyboardRule(seams.display, OnKeyboardLost);
    if (clock >= 0) guardSeams.addFd(clock, KeyboardClockRang);
}

bool MayShow() {
    if (DesktopLocked(desktopLock)) {
        if (guardIdleSeconds && !toldLockedEarly) {
            toldLockedEarly = true;
            std::fprintf(stderr,
                         "vortigrid-wayland: the desktop locked or blanked before the saver's "
                         "time (--idle %u): nothing shown; give --idle less time than the "
                         "desktop's own blank or lock\n",
                         guardIdleSeconds);
        }
        return false;
    }
    // The daemon's showing claims the screen and closes the overview itself.
    if (guardIdleSeconds) return true;
    // The claim comes before the overview is closed: a saver that loses it leaves the desktop
    // untouched.
    if (!ClaimShowing()) return false;
    CloseGnomeOverview(desktopLock.bus);
    return true;
}

void Shown() { WatchKeyboard(); }

void StopSessionGuard() {
    StopKeyboardRule();
    StopDesktopLock(desktopLock);
}
