#include "wayland/keyboard_rule.h"

#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>

namespace {

constexpr int kKeyboardSeconds = 2;

struct KeyboardRule {
    wl_display* display = nullptr;
    KeyboardLost lost = nullptr;
    int clockFd = -1;
    bool seatHasKeyboard = false;
    bool watching = false;
    bool hadKeyboard = false;
    bool leftPending = false;
    wl_callback* sync = nullptr;
};

KeyboardRule rule;

void SetClock(int seconds) {
    itimerspec when = {};
    when.it_value.tv_sec = seconds;
    if (rule.clockFd >= 0) timerfd_settime(rule.clockFd, 0, &when, nullptr);
}

void Lose(const char* why) {
    if (!rule.watching) return;
    StopWatchingKeyboard();
    if (rule.lost) rule.lost(why);
}

void OnSyncDone(void*, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    rule.sync = nullptr;
    // A seat whose last keyboard went sends a leave too: nobody took it.
    if (rule.leftPending && rule.seatHasKeyboard) Lose("another surface took the keyboard");
    rule.leftPending = false;
}

const wl_callback_listener kSyncListener = {OnSyncDone};

}  // namespace

int StartKeyboardRule(wl_display* display, KeyboardLost lost) {
    rule.display = display;
    rule.lost = lost;
    if (rule.clockFd < 0)
        rule.clockFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    return rule.clockFd;
}

void KeyboardClockRang() {
    std::uint64_t expirations = 0;
    if (read(rule.clockFd, &expirations, sizeof expirations) <= 0) return;
    // A seat whose keyboard came and went meanwhile is judged as it is now.
    if (rule.watching && !rule.hadKeyboard && rule.seatHasKeyboard)
        Lose("something else holds the keyboard (a lock screen?)");
}

void WatchKeyboard() {
    rule.watching = true;
    rule.hadKeyboard = false;
    rule.leftPending = false;
    SetClock(kKeyboardSeconds);
}

void StopWatchingKeyboard() {
    rule.watching = false;
    rule.leftPending = false;
    SetClock(0);
}

void StopKeyboardRule() {
    StopWatchingKeyboard();
    if (rule.sync) wl_callback_destroy(rule.sync);
    rule.sync = nullptr;
    if (rule.clockFd >= 0) close(rule.clockFd);
    rule.clockFd = -1;
}

void NoteSeatKeyboard(bool present) { rule.seatHasKeyboard = present; }

void NoteKeyboardEnter(bool ownSurface) {
    if (!ownSurface || !rule.watching) return;
    rule.hadKeyboard = true;
    rule.leftPending = false;
    SetClock(0);
}

void NoteKeyboardLeave(bool ownSurface) {
    // A leave from a surface already taken down (null here) is the saver's own doing or its
    // output's going; the rule watches only surfaces that still show.
    if (!ownSurface || !rule.watching || !rule.hadKeyboard) return;
    rule.leftPending = true;
    if (!rule.sync) {
        rule.sync = wl_display_sync(rule.display);
        wl_callback_add_listener(rule.sync, &kSyncListener, nullptr);
    }
}
