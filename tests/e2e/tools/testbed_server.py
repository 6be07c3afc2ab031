"""Fake kernel power supplies on a umockdev test bed, for the real UPower daemon.

Run under umockdev-wrapper, so that the uevents the test bed sends reach the processes that run
on it (UMOCKDEV_DIR and LD_PRELOAD=libumockdev-preload.so.0). The first line written on stdout
is the test bed's root folder; then each JSON line read from stdin is one command, answered by
one line ("ok" or "error: ..."):

    {"add": NAME, "attributes": {...}}      a supply in class power_supply, with an add uevent
    {"set": NAME, "attributes": {...}}      attributes changed, then one change uevent
    {"set": NAME, "attributes": {...}, "quiet": true}   changed without a uevent, as a
                                            driver that does not announce a capacity change
    {"remove": NAME}                        a remove uevent, then the supply is gone

The test bed lives as long as stdin is open.
"""

import json
import sys

import gi

gi.require_version("UMockdev", "1.0")
from gi.repository import UMockdev  # noqa: E402


def main():
    bed = UMockdev.Testbed.new()
    devices = {}
    print(bed.get_root_dir(), flush=True)
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            command = json.loads(line)
            if "add" in command:
                name = command["add"]
                attributes = []
                for key, value in command.get("attributes", {}).items():
                    attributes += [key, str(value)]
                devices[name] = bed.add_device("power_supply", name, None, attributes, [])
                bed.uevent(devices[name], "add")
            elif "set" in command:
                device = devices[command["set"]]
                for key, value in command.get("attributes", {}).items():
                    bed.set_attribute(device, key, str(value))
                if not command.get("quiet"):
                    bed.uevent(device, "change")
            elif "remove" in command:
                device = devices.pop(command["remove"])
                # Without the event the daemon would not notice.
                bed.uevent(device, "remove")
                bed.remove_device(device)
            else:
                raise ValueError("unknown command")
            print("ok", flush=True)
        except Exception as e:  # the harness reads the reason; the test bed stays
            print("error: %s" % e, flush=True)


if __name__ == "__main__":
    main()
