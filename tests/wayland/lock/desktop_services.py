#!/usr/bin/python3
"""Stand-ins for the desktop's own services on the test's bus: GNOME's screen shield
(org.gnome.ScreenSaver), KDE's screen locker (org.freedesktop.ScreenSaver) and GNOME Shell's
overview (org.gnome.Shell's OverviewActive property, open to begin with, as at login). Commands
on standard input, one a line, each answered with a line:
  gnome 0|1, kde 0|1   the service's new state, announced with ActiveChanged
  forged 1             ActiveChanged(true) on GNOME's path, from another connection
  overview             "overview N M": whether it is open, and how often it was set to false
"ready" is printed once the bus has the names."""
import sys

import dbus
import dbus.bus
import dbus.lowlevel
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


def make_lock_class(interface):
    """The two locks speak the same method and signal, each on its own interface."""

    class ThisLock(dbus.service.Object):
        def __init__(self, bus, path):
            super().__init__(bus, path)
            self.active = False

        def set(self, active):
            self.active = active
            self.ActiveChanged(active)

        @dbus.service.method(interface, out_signature="b")
        def GetActive(self):
            return dbus.Boolean(self.active)

        @dbus.service.signal(interface, signature="b")
        def ActiveChanged(self, active):
            pass

    return ThisLock


class Shell(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/gnome/Shell")
        self.overview = True
        self.closed = 0

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return dbus.Boolean(self.overview)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ssv")
    def Set(self, interface, name, value):
        if interface == "org.gnome.Shell" and name == "OverviewActive":
            self.overview = bool(value)
            self.closed += not value


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    gnome = make_lock_class("org.gnome.ScreenSaver")(bus, "/org/gnome/ScreenSaver")
    kde = make_lock_class("org.freedesktop.ScreenSaver")(bus, "/ScreenSaver")
    shell = Shell(bus)
    names = [dbus.service.BusName(name, bus) for name in
             ("org.gnome.ScreenSaver", "org.freedesktop.ScreenSaver", "org.gnome.Shell")]
    # Another client of the bus, which owns none of the names.
    stranger = dbus.bus.BusConnection(dbus.bus.BUS_SESSION)
    loop = GLib.MainLoop()

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        what, *value = line.split()
        if what in ("gnome", "kde"):
            (gnome if what == "gnome" else kde).set(bool(int(value[0])))
            print(what, value[0], flush=True)
        elif what == "forged":
            message = dbus.lowlevel.SignalMessage("/org/gnome/ScreenSaver",
                                                  "org.gnome.ScreenSaver", "ActiveChanged")
            message.append(dbus.Boolean(True))
            stranger.send_message(message)
            stranger.flush()
            print("forged", flush=True)
        elif what == "overview":
            print("overview", int(shell.overview), shell.closed, flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    loop.run()
    del names


main()
