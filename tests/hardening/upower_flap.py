#!/usr/bin/python3
"""Sets UPower's OnBattery COUNT times in SECONDS on the system bus (the mock's), starting
with START (true or false) and alternating. Prints "done" when the last one is set."""
import sys
import time

import dbus

count, seconds, value = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3] == "true"
bus = dbus.SystemBus()
upower = bus.get_object("org.freedesktop.UPower", "/org/freedesktop/UPower")
props = dbus.Interface(upower, "org.freedesktop.DBus.Properties")
start = time.monotonic()
for n in range(count):
    props.Set("org.freedesktop.UPower", "OnBattery", dbus.Boolean(value))
    value = not value
    # Evenly spread; a late call catches up without sleeping.
    delay = start + (n + 1) * seconds / count - time.monotonic()
    if delay > 0:
        time.sleep(delay)
print("done", flush=True)
