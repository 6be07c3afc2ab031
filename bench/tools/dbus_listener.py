#!/usr/bin/python3
"""A plain D-Bus client on the system bus that notes when UPower's PropertiesChanged
arrives: one line "monotonic_ns property,..." per signal. Writes READY to the output once
its match rule is in place."""
import sys
import time

from gi.repository import Gio, GLib


def main():
    out = open(sys.argv[1], "a", buffering=1)
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)

    def on_signal(_conn, _sender, path, _iface, _signal, params):
        now = time.monotonic_ns()
        changed = params.unpack()[1]
        out.write("%d %s %s\n" % (now, path, ",".join(sorted(changed.keys())) or "-"))

    bus.signal_subscribe("org.freedesktop.UPower", "org.freedesktop.DBus.Properties",
                         "PropertiesChanged", None, None, Gio.DBusSignalFlags.NONE, on_signal)
    # A round trip after the AddMatch: once it returns, the bus has the rule.
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "GetId", None, None, Gio.DBusCallFlags.NONE, 5000, None)
    out.write("READY\n")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
