/*
 * Asks a running GNOME Shell over the given bus to set OverviewActive to false, waiting at most
 * one second for the answer and carrying on if it fails.
 */
#include "wayland/gnome_overview.h"

#include <systemd/sd-bus.h>

#include "wayland/desktop_lock.h"

void CloseGnomeOverview(sd_bus* bus) {
    if (!bus || !BusNameHasOwner(bus, "org.gnome.Shell")) return;
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, "org.gnome.Shell", "/org/gnome/Shell",
                                       "org.freedesktop.DBus.Properties", "Set") < 0)
        return;
    // Keeps the bus from starting a shell that quit after the check above.
    sd_bus_message_set_auto_start(call, 0);
    // Waited for: the keyboard's 2 s start once the overview has let it go.
    if (sd_bus_message_append(call, "ssv", "org.gnome.Shell", "OverviewActive", "b", 0) >= 0)
        sd_bus_call(bus, call, 1000000, nullptr, nullptr);
    sd_bus_message_unref(call);
}
