// The seat's idle signal for the idle mode: the first the session offers of the standard Wayland
// protocol, KDE's older one and GNOME's idle monitor on the session bus. It only says "idle now";
// what takes the saver away again is the saver's own input rules, since every signal's "resumed"
// comes on a 1-pixel jolt of the desk.
#pragma once

#include <cstdint>
#include <string>

struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;
struct sd_bus;
struct sd_bus_slot;

enum class IdleSignal { None, ExtIdleNotify, KdeIdle, GnomeIdleMonitor };

struct IdleWatch {
    // The globals as the registry announces them; bound only when the watch starts.
    wl_registry* registry = nullptr;
    uint32_t extNotifierName = 0;
    uint32_t kdeIdleName = 0;

    IdleSignal signal = IdleSignal::None;
    ext_idle_notifier_v1* extNotifier = nullptr;
    ext_idle_notification_v1* extNotification = nullptr;
    org_kde_kwin_idle* kdeIdle = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout = nullptr;
    sd_bus* bus = nullptr;
    sd_bus_slot* firedMatch = nullptr;
    uint32_t gnomeWatchId = 0;

    // Called each time the seat has been idle for the whole timeout.
    void (*onIdle)(void* context) = nullptr;
    void* context = nullptr;
};

// Takes note of a registry global; true when it is one of the idle signals.
bool NoteIdleGlobal(IdleWatch& watch, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version);

// Starts the first signal on offer for `seat`. False, with one line naming what is missing in
// `error`, when the session offers none.
bool StartIdleWatch(IdleWatch& watch, wl_seat* seat, uint32_t timeoutMs, std::string& error);

// The session bus's descriptor while GNOME's monitor is the signal, else -1; the main loop polls it
// for input and calls DispatchIdleWatch when it is readable.
int IdleWatchFd(const IdleWatch& watch);
// False when the bus connection was lost (the session is ending).
bool DispatchIdleWatch(IdleWatch& watch);

void StopIdleWatch(IdleWatch& watch);

const char* IdleSignalName(IdleSignal signal);
