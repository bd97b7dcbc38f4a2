// The desktop's own lock or blank, as its session bus says: GNOME's org.gnome.ScreenSaver (true
// while the shield is up, locked or only blanked) and KDE's org.freedesktop.ScreenSaver (true
// while locked). A saver must not be seen under the lock, nor stay on screen after it.
#pragma once

struct sd_bus;
struct sd_bus_slot;

struct DesktopLockService {
    const char* name;
    const char* path;
    // The service's current owner (a unique name); empty while nobody owns it.
    char owner[256] = {};
    bool active = false;
};

struct DesktopLock {
    sd_bus* bus = nullptr;
    sd_bus_slot* ownerMatch = nullptr;
    sd_bus_slot* activeMatch[2] = {};
    DesktopLockService services[2] = {{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
                                      {"org.freedesktop.ScreenSaver", "/ScreenSaver"}};
    // GNOME's service is a relay the bus starts on a call; only a GNOME session may start it.
    bool mayStartGnome = false;
    // Called when Locked() changes.
    void (*onChange)(bool locked) = nullptr;
};

// Connects to the session bus and asks both services. Without a session bus the desktop is taken
// as unlocked for good (a bare compositor has no lock of its own to meet).
void StartDesktopLock(DesktopLock& lock);
bool DesktopLocked(const DesktopLock& lock);
// The connection's descriptor for the loop to poll (-1 without a bus), and what to call when it is
// readable: false once the bus has gone.
int DesktopLockFd(const DesktopLock& lock);
bool DispatchDesktopLock(DesktopLock& lock);
void StopDesktopLock(DesktopLock& lock);

// Whether a name has an owner on the bus now (asking starts nothing).
bool BusNameHasOwner(sd_bus* bus, const char* name);
