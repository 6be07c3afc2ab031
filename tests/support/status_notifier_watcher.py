#!/usr/bin/python3
"""A StatusNotifierWatcher on the session bus (DBUS_SESSION_BUS_ADDRESS) that says a host is
registered, owning every name given on the command line from one connection (as kded owns
org.kde.StatusNotifierWatcher beside org.kde.kded5). Prints "ready" once it owns them all; ends
when its standard input closes."""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"


class Watcher(dbus.service.Object):
    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == WATCHER and name == "IsStatusNotifierHostRegistered":
            return dbus.Boolean(True, variant_level=1)
        if interface == WATCHER and name == "ProtocolVersion":
            return dbus.Int32(0, variant_level=1)
        raise dbus.exceptions.DBusException("no such property",
                                            name="org.freedesktop.DBus.Error.InvalidArgs")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    Watcher(bus, "/StatusNotifierWatcher")
    names = [dbus.service.BusName(name, bus, do_not_queue=True) for name in sys.argv[1:]]
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP,
                      lambda *args: loop.quit() if not sys.stdin.read(1) else True)
    print("ready", flush=True)
    loop.run()
    del names


if __name__ == "__main__":
    main()
