/*
 * Watches for idleness through one of three sources and passes each firing to the watch's onIdle.
 * NoteIdleGlobal first collects the registry names; StartIdleWatch then tries ext-idle-notify,
 * KDE's protocol and GNOME's bus monitor in that order and keeps the first that starts. The two
 * Wayland sources fire from the display's own dispatch, GNOME's from inside DispatchIdleWatch, so
 * its descriptor has to be polled. Listeners hold the IdleWatch by address, so it must stay in
 * place until StopIdleWatch.
 */
#include "wayland/idle_watch.h"

#include <systemd/sd-bus.h>
#include <wayland-client.h>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

namespace {

constexpr const char* kMonitorService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kMonitorInterface = "org.gnome.Mutter.IdleMonitor";

void Fire(IdleWatch& watch) {
    if (watch.onIdle) watch.onIdle(watch.context);
}

void ExtIdled(void* data, ext_idle_notification_v1*) { Fire(*static_cast<IdleWatch*>(data)); }
// Does nothing, but has to exist: libwayland aborts on an event whose handler is null.
void ExtResumed(void*, ext_idle_notification_v1*) {}
const ext_idle_notification_v1_listener kExtListener = {ExtIdled, ExtResumed};

void KdeIdle(void* data, org_kde_kwin_idle_timeout*) { Fire(*static_cast<IdleWatch*>(data)); }
void KdeResumed(void*, org_kde_kwin_idle_timeout*) {}
const org_kde_kwin_idle_timeout_listener kKdeListener = {KdeIdle, KdeResumed};

int WatchFired(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& watch = *static_cast<IdleWatch*>(data);
    uint32_t id = 0;
    // Every client's watches fire on the same object: only ours count.
    if (sd_bus_message_read(message, "u", &id) >= 0 && id == watch.gnomeWatchId) Fire(watch);
    // Zero lets sd-bus offer the signal to other handlers too.
    return 0;
}

// GNOME's monitor: one idle watch, which mutter fires again after each spell of activity.
bool StartGnome(IdleWatch& watch, uint32_t timeoutMs) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return false;
    // The match first, so that a watch firing at once is not lost.
    if (sd_bus_match_signal(bus, &watch.firedMatch, kMonitorService, kMonitorPath,
                            kMonitorInterface, "WatchFired", WatchFired, &watch) < 0) {
        sd_bus_flush_close_unref(bus);
        return false;
    }
    // The call blocks until the reply. A WatchFired that arrives meanwhile is queued and handled
    // only by a later sd_bus_process, when gnomeWatchId is already set for WatchFired to compare
    // with.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    uint32_t id = 0;
    // The "t" argument is read as 64 bits from the variable arguments, so the 32-bit timeout must
    // be widened here.
    int r = sd_bus_call_method(bus, kMonitorService, kMonitorPath, kMonitorInterface,
                               "AddIdleWatch", &error, &reply, "t", uint64_t{timeoutMs});
    if (r >= 0) r = sd_bus_message_read(reply, "u", &id);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (r < 0) {
        // The match goes before its bus, and the null left behind keeps the watch as it was before
        // the try.
        watch.firedMatch = sd_bus_slot_unref(watch.firedMatch);
        sd_bus_flush_close_unref(bus);
        return false;
    }
    watch.bus = bus;
    watch.gnomeWatchId = id;
    return true;
}

}  // namespace

bool NoteIdleGlobal(IdleWatch& watch, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t) {
    // A std::string, so that == compares the text and not the pointers.
    const std::string offered = interface;
    if (offered == ext_idle_notifier_v1_interface.name) {
        watch.extNotifierName = name;
    } else if (offered == org_kde_kwin_idle_interface.name) {
        watch.kdeIdleName = name;
    } else {
        return false;
    }
    // Kept for StartIdleWatch, which binds through it later; the registry must live until then.
    watch.registry = registry;
    return true;
}

bool StartIdleWatch(IdleWatch& watch, wl_seat* seat, uint32_t timeoutMs, std::string& error) {
    // A name of 0 means the global was never noted. Without a seat both Wayland protocols are
    // passed over, and only GNOME's monitor, which takes no seat, is left.
    if (watch.extNotifierName && seat) {
        // Bound at version 1, which any compositor offering the global supports, so the announced
        // version need not be kept.
        watch.extNotifier = static_cast<ext_idle_notifier_v1*>(wl_registry_bind(
            watch.registry, watch.extNotifierName, &ext_idle_notifier_v1_interface, 1));
        watch.extNotification =
            ext_idle_notifier_v1_get_idle_notification(watch.extNotifier, timeoutMs, seat);
        ext_idle_notification_v1_add_listener(watch.extNotification, &kExtListener, &watch);
        watch.signal = IdleSignal::ExtIdleNotify;
        return true;
    }
    if (watch.kdeIdleName && seat) {
        watch.kdeIdle = static_cast<org_kde_kwin_idle*>(
            wl_registry_bind(watch.registry, watch.kdeIdleName, &org_kde_kwin_idle_interface, 1));
        watch.kdeTimeout = org_kde_kwin_idle_get_idle_timeout(watch.kdeIdle, seat, timeoutMs);
        org_kde_kwin_idle_timeout_add_listener(watch.kdeTimeout, &kKdeListener, &watch);
        watch.signal = IdleSignal::KdeIdle;
        return true;
    }
    if (StartGnome(watch, timeoutMs)) {
        watch.signal = IdleSignal::GnomeIdleMonitor;
        return true;
    }
    // A protocol on offer without a seat to watch is as good as none.
    error = (watch.extNotifierName || watch.kdeIdleName) && !seat
                ? "no idle signal: the compositor offers no seat to watch, and the session bus "
                  "has no org.gnome.Mutter.IdleMonitor"
                : "no idle signal: the compositor offers neither ext_idle_notifier_v1 nor "
                  "org_kde_kwin_idle, and the session bus has no org.gnome.Mutter.IdleMonitor";
    return false;
}

int IdleWatchFd(const IdleWatch& watch) { return watch.bus ? sd_bus_get_fd(watch.bus) : -1; }

bool DispatchIdleWatch(IdleWatch& watch) {
    if (!watch.bus) return true;
    int r;
    // Runs until nothing is left: sd-bus may have read several messages into its own queue at
    // once, and poll would not report those again. Zero means drained, a negative result that the
    // connection failed.
    while ((r = sd_bus_process(watch.bus, nullptr)) > 0) {}
    return r >= 0;
}

void StopIdleWatch(IdleWatch& watch) {
    // Each notification goes before the manager it came from. The pointers are then cleared, so a
    // second stop finds nothing to destroy.
    if (watch.extNotification) ext_idle_notification_v1_destroy(watch.extNotification);
    if (watch.extNotifier) ext_idle_notifier_v1_destroy(watch.extNotifier);
    if (watch.kdeTimeout) org_kde_kwin_idle_timeout_release(watch.kdeTimeout);
    if (watch.kdeIdle) org_kde_kwin_idle_destroy(watch.kdeIdle);
    watch.extNotification = nullptr;
    watch.extNotifier = nullptr;
    watch.kdeTimeout = nullptr;
    watch.kdeIdle = nullptr;
    if (watch.bus) {
        // A session ending has taken the bus already; then there is nothing to remove. No
        // waiting for the answer: a busy compositor must not hold up the end of the program.
        if (sd_bus_is_open(watch.bus) > 0) {
            sd_bus_call_method_async(watch.bus, nullptr, kMonitorService, kMonitorPath,
                                     kMonitorInterface, "RemoveWatch", nullptr, nullptr, "u",
                                     watch.gnomeWatchId);
        }
        watch.firedMatch = sd_bus_slot_unref(watch.firedMatch);
        // The flush sends the RemoveWatch queued above before the connection closes; the call
        // returns null, so IdleWatchFd gives -1 from here on.
        watch.bus = sd_bus_flush_close_unref(watch.bus);
    }
    watch.signal = IdleSignal::None;
}

const char* IdleSignalName(IdleSignal signal) {
    switch (signal) {
    case IdleSignal::None:
        return "none";
    case IdleSignal::ExtIdleNotify:
        return "ext_idle_notifier_v1";
    case IdleSignal::KdeIdle:
        return "org_kde_kwin_idle";
    case IdleSignal::GnomeIdleMonitor:
        return "org.gnome.Mutter.IdleMonitor";
    }
    return "none";
}
