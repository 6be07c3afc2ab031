"""The real UPower daemon (Debian's upowerd) on fake kernel supplies: a umockdev test bed.

The test bed runs in a process of its own under umockdev-wrapper (tools/testbed_server.py), so
that the uevents it sends reach every process run on it. The daemon runs on it, and so does
the program (`program_env()`): the program's own view of /sys/class/power_supply is the test
bed's, as a laptop's programs all see the same kernel. The daemon derives OnBattery and the
display device itself, and changes several properties for one kernel event.

The daemon keeps its history in /var/lib/upower; tests/e2e/run gives the suite a folder of its
own there.
"""

import json
import os
import signal
import subprocess

from harness import PYTHON, HarnessError, started_children, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
UPOWERD = "/usr/libexec/upowerd"
PRELOAD = "libumockdev-preload.so.0"
BUS_NAME = "org.freedesktop.UPower"

# A laptop's supplies: an AC adapter and one battery of 60 Wh.
FULL_UWH = 60000000


def laptop(on_battery=True, percentage=30):
    return {
        "AC": {"type": "Mains", "online": "0" if on_battery else "1"},
        "BAT0": battery_attributes(on_battery, percentage),
    }


def battery_attributes(on_battery, percentage):
    return {"type": "Battery", "present": "1", "technology": "Li-ion",
            "status": "Discharging" if on_battery else "Charging",
            "capacity": str(int(percentage)), "energy_full": str(FULL_UWH),
            "energy_full_design": str(FULL_UWH),
            "energy_now": str(FULL_UWH * int(percentage) // 100),
            "power_now": "10000000", "voltage_now": "12000000"}


class TestBed:
    """Supplies on a umockdev test bed, changed as the kernel changes them: attributes first,
    then one uevent."""

    def __init__(self, session, name):
        self.session = session
        self.name = name
        self.process = None
        self.root = None

    def start(self, supplies):
        log = open(self.session.log_path(self.name), "ab")
        try:
            self.process = subprocess.Popen(
                ["umockdev-wrapper", PYTHON, os.path.join(HERE, "tools", "testbed_server.py")],
                env=self.session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log,
                start_new_session=True)
        finally:
            log.close()
        started_children.add(self.process.pid)
        self.root = self.process.stdout.readline().decode().strip()
        if not self.root or not os.path.isdir(self.root):
            self.stop()
            raise HarnessError("the umockdev test bed did not start (see %s)"
                               % self.session.log_path(self.name))
        for supply, attributes in supplies.items():
            self.add(supply, attributes)
        return self

    def _command(self, command):
        self.process.stdin.write((json.dumps(command) + "\n").encode())
        self.process.stdin.flush()
        answer = self.process.stdout.readline().decode().strip()
        if answer != "ok":
            raise HarnessError("test bed command %r: %s" % (command, answer or "no answer"))

    def add(self, supply, attributes):
        self._command({"add": supply, "attributes": attributes})

    def set(self, supply, **attributes):
        self._command({"set": supply, "attributes": attributes})

    def set_quietly(self, supply, **attributes):
        """Attributes changed with no uevent, as by a driver that announces nothing."""
        self._command({"set": supply, "attributes": attributes, "quiet": True})

    def remove(self, supply):
        self._command({"remove": supply})

    @property
    def sysfs(self):
        """The test bed's /sys/class/power_supply, as a folder anyone can read."""
        return os.path.join(self.root, "sys", "class", "power_supply")

    def stop(self):
        if self.process:
            try:
                self.process.stdin.close()
            except OSError:
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
            started_children.discard(self.process.pid)
            self.process = None


class UPowerDaemon:
    """upowerd on a test bed, with the changes a test makes to the laptop. Offers what the
    scenarios use of the mock (plug_in, unplug, set_percentage), from the kernel's side."""

    def __init__(self, session, name="upowerd"):
        self.session = session
        self.name = name
        self.bed = TestBed(session, name + "-testbed")
        self.daemon = None
        self.starts = 0
        self.on_battery = True
        self.percentage = 30

    def start(self, on_battery=True, percentage=30.0, supplies=None):
        self.on_battery = on_battery
        self.percentage = int(percentage)
        self.bed.start(supplies if supplies is not None else laptop(on_battery, percentage))
        try:
            self.start_daemon()
        except BaseException:
            self.bed.stop()
            raise
        return self

    def program_env(self):
        """What a process needs to see the test bed as its kernel (files and uevents)."""
        return {"UMOCKDEV_DIR": self.bed.root, "LD_PRELOAD": PRELOAD}

    def start_daemon(self):
        if not os.access(UPOWERD, os.X_OK):
            raise HarnessError("no %s (sh tools/test-deps.sh installs upower)" % UPOWERD)
        self.starts += 1
        env = dict(self.session.env)
        env.update(self.program_env())
        self.daemon = self.session.spawn("%s-%d" % (self.name, self.starts),
                                         [UPOWERD, "-v", "-r"], env=env)
        self.session.run(["gdbus", "wait", "--system", "--timeout", "10", BUS_NAME], timeout=15)
        # The name is taken before the devices are read: wait for the display device too.
        wait_until(lambda: "DisplayDevice" in self.session.output(
            ["gdbus", "call", "--system", "-d", BUS_NAME, "-o", "/org/freedesktop/UPower",
             "-m", "org.freedesktop.UPower.GetDisplayDevice"], check=False), 10,
            what="upowerd's display device")

    def stop_daemon(self):
        if self.daemon:
            self.daemon.stop()
            self.session.forget(self.daemon)
            self.daemon = None
        wait_until(lambda: self.session.run(
            ["gdbus", "wait", "--system", "--timeout", "1", BUS_NAME],
            check=False).returncode != 0, 10, what="upowerd to leave the bus")

    def restart_daemon(self):
        """As a package upgrade does it: the daemon stops, the same kernel, a new daemon."""
        self.stop_daemon()
        self.start_daemon()

    def stop(self):
        if self.daemon:
            self.daemon.stop()
            self.session.forget(self.daemon)
            self.daemon = None
        self.bed.stop()

    # ---- the laptop ----
    def plug_in(self):
        self.bed.set("AC", online="1")
        self._battery(on_battery=False)

    def unplug(self):
        self.bed.set("AC", online="0")
        self._battery(on_battery=True)

    def set_percentage(self, percent):
        self.percentage = int(percent)
        self._battery(self.on_battery)

    def _battery(self, on_battery):
        self.on_battery = on_battery
        attributes = battery_attributes(on_battery, self.percentage)
        self.bed.set("BAT0", **{k: attributes[k] for k in ("status", "capacity", "energy_now")})

    def change_rate(self, power_uw):
        """A change of the battery that leaves the power source and the percent alone."""
        self.bed.set("BAT0", power_now=str(power_uw))
