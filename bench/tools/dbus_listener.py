#!/usr/bin/python3
"""A plain D-Bus client on the system bus that notes when UPower's PropertiesChanged
arrives: one line "monotonic_ns property,..." per signal. Writes READY to the output once
its match rule is in place.

    dbus_listener.py OUT [PORT]

With PORT, a change of OnBattery also sends an SSTP request to 127.0.0.1:PORT, as a widget
does on that signal: what the whole path costs a client that does nothing else."""
import socket
import sys
import time

from gi.repository import Gio, GLib

REQUEST = ("SEND SSTP/1.2\r\nSender: plain\r\nScript: \\h\\s0電源が変わりました。\\e\r\n"
           "Option: nodescript,notranslate\r\nCharset: Shift_JIS\r\n\r\n").encode("cp932")


def main():
    out = open(sys.argv[1], "a", buffering=1)
    port = int(sys.argv[2]) if len(sys.argv) > 2 else None
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    open_sockets = []

    def on_signal(_conn, _sender, path, _iface, _signal, params):
        now = time.monotonic_ns()
        changed = params.unpack()[1]
        if port and "OnBattery" in changed:
            # The last exchange has had its reply by now.
            while open_sockets:
                open_sockets.pop().close()
            s = socket.create_connection(("127.0.0.1", port))
            s.sendall(REQUEST)
            open_sockets.append(s)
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
