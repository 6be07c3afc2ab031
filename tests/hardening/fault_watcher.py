#!/usr/bin/python3
"""A StatusNotifierWatcher on the session bus ($DBUS_SESSION_BUS_ADDRESS) that misbehaves.
Prints "ready" once it owns the watcher's name, then runs until stdin closes (with --forever,
until it is stopped).

    fault_watcher.py [--forever] MODE [PROBE_NAME]

MODE:
  silent       owns the name and never answers a call
  wrong-type   answers IsStatusNotifierHostRegistered with the string "yes"
  consults     a host registered and unregistered every 0.3 s; before each answer it calls
               PROBE_NAME's /Probe Ping and waits for it, as a host that reads its items
               synchronously does; ends with the host registered when stdin says "settle"
"""
import sys
import threading

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"

args = sys.argv[1:]
forever = args[:1] == ["--forever"]
args = args[1:] if forever else args
mode = args[0]
probe = args[1] if len(args) > 1 else None
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
loop = GLib.MainLoop()


def watch_stdin():
    for line in sys.stdin:
        if line.strip() == "settle":
            GLib.idle_add(settle)
    GLib.idle_add(loop.quit)


if not forever:
    threading.Thread(target=watch_stdin, daemon=True).start()

if mode == "silent":
    # The name is held; no object answers and the loop never runs: calls wait unanswered.
    bus.request_name(WATCHER)
    print("ready", flush=True)
    threading.Event().wait()


class Watcher(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.registered = True
        self.flapping = mode == "consults"

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name != "IsStatusNotifierHostRegistered":
            raise dbus.exceptions.DBusException("no such property",
                                                name="org.freedesktop.DBus.Error.UnknownProperty")
        if mode == "wrong-type":
            return dbus.String("yes", variant_level=1)
        if probe:
            bus.call_blocking(probe, "/Probe", "org.tovarin.test.Probe", "Ping", "", (), timeout=25)
        return dbus.Boolean(self.registered, variant_level=1)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierItem(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostUnregistered(self):
        pass

    def flap(self):
        if not self.flapping:
            return False
        self.registered = not self.registered
        if self.registered:
            self.StatusNotifierHostRegistered()
        else:
            self.StatusNotifierHostUnregistered()
        return True


watcher = Watcher()


def settle():
    watcher.flapping = False
    watcher.registered = True
    watcher.StatusNotifierHostRegistered()
    print("settled", flush=True)
    return False


GLib.timeout_add(300, watcher.flap)
bus.request_name(WATCHER)
print("ready", flush=True)
loop.run()
