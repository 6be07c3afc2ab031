#!/usr/bin/python3
"""Sets UPower's OnBattery COUNT times in SECONDS on the system bus (the mock's), starting
with START (true or false) and alternating. Prints "done" when the last one is set.

SECONDS 0 sets them all as fast as the mock can: inside the mock itself, in one call, so
the changes leave it back to back."""
import sys
import time

import dbus

count, seconds, value = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3] == "true"
bus = dbus.SystemBus()
upower = bus.get_object("org.freedesktop.UPower", "/org/freedesktop/UPower")
props = dbus.Interface(upower, "org.freedesktop.DBus.Properties")
if seconds == 0:
    mock = dbus.Interface(upower, "org.freedesktop.DBus.Mock")
    mock.AddMethod("org.freedesktop.DBus.Mock", "Flap", "ib", "",
                   "v = bool(args[1])\n"
                   "for _ in range(args[0]):\n"
                   "    self.Set('org.freedesktop.UPower', 'OnBattery', dbus.Boolean(v))\n"
                   "    v = not v\n")
    mock.Flap(count, value, timeout=600)
    print("done", flush=True)
    sys.exit(0)
start = time.monotonic()
for n in range(count):
    props.Set("org.freedesktop.UPower", "OnBattery", dbus.Boolean(value))
    value = not value
    # Evenly spread; a late call catches up without sleeping.
    delay = start + (n + 1) * seconds / count - time.monotonic()
    if delay > 0:
        time.sleep(delay)
print("done", flush=True)
