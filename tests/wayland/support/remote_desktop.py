#!/usr/bin/python3
"""Input for GNOME's compositor in the tests: holds one org.gnome.Mutter.RemoteDesktop session on
the session bus (it lives as long as this connection) and plays the lines read from standard input:

    key CODE           press and release an evdev key code
    move DX DY         relative pointer motion
    button CODE        press and release an evdev button

Each line is answered with "ok" once mutter has taken it, so that a test knows when its input is in.
"""
import sys

import dbus

SERVICE = "org.gnome.Mutter.RemoteDesktop"
bus = dbus.SessionBus()
desktop = dbus.Interface(bus.get_object(SERVICE, "/org/gnome/Mutter/RemoteDesktop"),
                         "org.gnome.Mutter.RemoteDesktop")
session = dbus.Interface(bus.get_object(SERVICE, desktop.CreateSession()),
                         "org.gnome.Mutter.RemoteDesktop.Session")
session.Start()
print("ready", flush=True)

for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "key":
        session.NotifyKeyboardKeycode(dbus.UInt32(int(words[1])), True)
        session.NotifyKeyboardKeycode(dbus.UInt32(int(words[1])), False)
    elif words[0] == "move":
        session.NotifyPointerMotionRelative(float(words[1]), float(words[2]))
    elif words[0] == "button":
        session.NotifyPointerButton(dbus.Int32(int(words[1])), True)
        session.NotifyPointerButton(dbus.Int32(int(words[1])), False)
    else:
        sys.exit("remote_desktop.py: unknown command: " + words[0])
    print("ok", flush=True)
session.Stop()
