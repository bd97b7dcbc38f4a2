// Follows both lock services by their owners (NameHasOwner, NameOwnerChanged) and their
// ActiveChanged signals, and counts a signal only from the service's current owner, since any
// client may send one named so.
#include "wayland/desktop_lock.h"

#include <strings.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// In microseconds, so a GetActive call can hold up the caller for two seconds at most.
constexpr std::uint64_t kCallTimeoutUs = 2000000;

// Compares whole entries, ignoring case: in "ubuntu:GNOME" the second entry runs from 7 to 12 and
// matches, while "GNOME-Classic" fails on its length of 13. A null list counts as empty and gives
// false.
bool NamesGnome(const char* desktops) {
    // A colon-separated list, as "ubuntu:GNOME".
    std::string list = desktops ? desktops : "";
    // After the last entry start becomes size + 1, which ends the loop.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (strncasecmp(list.c_str() + start, "GNOME", 5) == 0 && end - start == 5) return true;
        start = end + 1;
    }
    return false;
}

// A null or empty owner also clears active, or a service that quit while locked would keep the
// desktop locked.
void SetOwner(DesktopLockService& service, const char* owner) {
    std::snprintf(service.owner, sizeof service.owner, "%s", owner ? owner : "");
    if (!*service.owner) service.active = false;
}

// The caller takes before ahead of its update. Only the combined state counts: if one service is
// already active, a second one turning active calls nothing.
void Changed(DesktopLock& lock, bool before) {
    if (DesktopLocked(lock) != before && lock.onChange) lock.onChange(!before);
}

// GetActive, which starts the service only where that is allowed; the answer's sender is the
// owner from then on.
void AskActive(DesktopLock& lock, DesktopLockService& service, bool mayStart) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    if (sd_bus_message_new_method_call(lock.bus, &call, service.name, service.path, service.name,
                                       "GetActive") < 0)
        return;
    // Without auto-start, a call to a name nobody owns fails instead of launching the service.
    sd_bus_message_set_auto_start(call, mayStart);
    int active = 0;
    // On an error or timeout the owner and active keep their earlier values.
    if (sd_bus_call(lock.bus, call, kCallTimeoutUs, nullptr, &reply) >= 0 &&
        sd_bus_message_read(reply, "b", &active) >= 0) {
        // The sender is the unique name, not the well-known one called, and OnActiveChanged
        // compares signal senders with it.
        SetOwner(service, sd_bus_message_get_sender(reply));
        service.active = active;
    }
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
}

int OnActiveChanged(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& lock = *static_cast<DesktopLock*>(data);
    const char* sender = sd_bus_message_get_sender(message);
    const char* path = sd_bus_message_get_path(message);
    int active = 0;
    if (!sender || !path || sd_bus_message_read(message, "b", &active) < 0) return 0;
    const bool before = DesktopLocked(lock);
    // The match was added without a sender, so the filtering happens here. An empty owner equals
    // no sender.
    for (auto& service : lock.services)
        if (std::strcmp(path, service.path) == 0 && std::strcmp(sender, service.owner) == 0)
            service.active = active;
    Changed(lock, before);
    return 0;
}

int OnOwnerChanged(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& lock = *static_cast<DesktopLock*>(data);
    const char *name = nullptr, *from = nullptr, *to = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &from, &to) < 0) return 0;
    // Taken before SetOwner, which may itself clear active.
    const bool before = DesktopLocked(lock);
    for (auto& service : lock.services) {
        if (std::strcmp(name, service.name) != 0) continue;
        // The new owner is empty when the name was released.
        SetOwner(service, to);
        // A new owner says nothing until its state changes: ask it, without starting anything.
        if (*service.owner) AskActive(lock, service, false);
    }
    Changed(lock, before);
    return 0;
}

}  // namespace

// The matches keep a pointer to lock, so it must stay at its address until StopDesktopLock. The
// first answers set the state without calling onChange.
void StartDesktopLock(DesktopLock& lock) {
    if (sd_bus_open_user(&lock.bus) < 0) {
        lock.bus = nullptr;
        return;
    }
    lock.mayStartGnome = NamesGnome(std::getenv("XDG_CURRENT_DESKTOP"));
    // The matches first, so that a change while the services are asked is not lost.
    sd_bus_match_signal(lock.bus, &lock.ownerMatch, kBus, kBusPath, kBus, "NameOwnerChanged",
                        OnOwnerChanged, &lock);
    for (int i = 0; i < 2; ++i) {
        DesktopLockService& service = lock.services[i];
        sd_bus_match_signal(lock.bus, &lock.activeMatch[i], nullptr, service.path, service.name,
                            "ActiveChanged", OnActiveChanged, &lock);
        // A service that may be started is asked even with no owner yet; the other only if it is
        // already running.
        const bool mayStart = i == 0 && lock.mayStartGnome;
        if (mayStart || BusNameHasOwner(lock.bus, service.name)) AskActive(lock, service, mayStart);
    }
}

bool DesktopLocked(const DesktopLock& lock) {
    for (const auto& service : lock.services)
        if (service.active) return true;
    return false;
}

int DesktopLockFd(const DesktopLock& lock) { return lock.bus ? sd_bus_get_fd(lock.bus) : -1; }

bool DispatchDesktopLock(DesktopLock& lock) {
    // Having had no bus from the start is not reported as a lost one.
    if (!lock.bus) return true;
    int r;
    // Runs until nothing is left, since messages already read into the library's queue would not
    // make the descriptor readable again.
    while ((r = sd_bus_process(lock.bus, nullptr)) > 0) {}
    return r >= 0;
}

void StopDesktopLock(DesktopLock& lock) {
    // Each unref returns null, so stopping twice is harmless.
    lock.ownerMatch = sd_bus_slot_unref(lock.ownerMatch);
    for (auto& match : lock.activeMatch) match = sd_bus_slot_unref(match);
    if (lock.bus) lock.bus = sd_bus_flush_close_unref(lock.bus);
}

// A failed call leaves has at 0 and so reads as no owner.
bool BusNameHasOwner(sd_bus* bus, const char* name) {
    sd_bus_message* reply = nullptr;
    int has = 0;
    if (sd_bus_call_method(bus, kBus, kBusPath, kBus, "NameHasOwner", nullptr, &reply, "s", name) >=
        0)
        sd_bus_message_read(reply, "b", &has);
    sd_bus_message_unref(reply);
    return has;
}
