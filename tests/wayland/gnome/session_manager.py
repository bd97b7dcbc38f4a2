#!/usr/bin/python3
"""A stand-in for GNOME's session manager on the test's bus: it owns org.gnome.SessionManager and
offers only the property mutter's idle monitor reads, InhibitedActions (8: idle inhibited, as
while a video plays). Each number read from standard input becomes the new value, announced with
PropertiesChanged; "ready" and then "set N" are printed once the bus has them."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.gnome.SessionManager"
PATH = "/org/gnome/SessionManager"


class SessionManager(dbus.service.Object):
    def __init__(self, bus, inhibited):
        super().__init__(bus, PATH)
        self.inhibited = inhibited

    def properties(self):
        return {"InhibitedActions": dbus.UInt32(self.inhibited)}

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties() if interface == NAME else {}

    @dbus.service.signal(dbus.PROPERTIES_IFACE, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    def set(self, inhibited):
        self.inhibited = inhibited
        self.PropertiesChanged(NAME, self.properties(), dbus.Array([], signature="s"))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    manager = SessionManager(bus, int(sys.argv[1]) if len(sys.argv) > 1 else 8)
    owned = dbus.service.BusName(NAME, bus)
    loop = GLib.MainLoop()

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        manager.set(int(line))
        print("set", manager.inhibited, flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    loop.run()
    del owned


main()
