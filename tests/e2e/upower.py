"""UPower on the session's private system bus: python3-dbusmock's upower template.

The mock does not derive the display device or OnBattery from the devices it holds, so every
change a test makes sets them itself, with exact D-Bus types.
"""

from harness import PYTHON, HarnessError

BUS_NAME = "org.freedesktop.UPower"
MANAGER = "/org/freedesktop/UPower"
DISPLAY_DEVICE = "/org/freedesktop/UPower/devices/DisplayDevice"
DEVICE_IFACE = "org.freedesktop.UPower.Device"

# UPower's device states.
CHARGING, DISCHARGING, FULLY_CHARGED = 1, 2, 4


class UPowerMock:
    def __init__(self, session, name="upower"):
        self.session = session
        self.name = name
        self.process = None

    def start(self, on_battery=True, percentage=30.0):
        """A machine with an AC adapter and one battery, by default unplugged at 30 %."""
        self.process = self.session.spawn(self.name, [
            PYTHON, "-m", "dbusmock", "--system", "--template", "upower",
            "-p", '{"DaemonVersion": "1.90.0"}',
            "-l", self.session.log_path(self.name + "-calls")])
        self.session.run(["gdbus", "wait", "--system", "--timeout", "10", BUS_NAME], timeout=15)
        self.mock("AddAC", "mock_ac", "Mock AC")
        self.mock("AddDischargingBattery", "mock_bat", "Mock Battery", "%.1f" % percentage, "1200")
        state = DISCHARGING if on_battery else CHARGING
        self.mock("SetupDisplayDevice", "2", str(state), "%.1f" % percentage, "%.1f" % percentage,
                  "100.0", "10.0", "1200", "0", "true", "battery-low-symbolic", "1")
        self.set_on_battery(on_battery)
        return self

    def stop(self):
        if self.process:
            self.process.stop()
            self.session.forget(self.process)
            self.process = None

    def _call(self, path, method, *args):
        argv = ["gdbus", "call", "--system", "-d", BUS_NAME, "-o", path, "-m", method] + list(args)
        result = self.session.run(argv, check=False)
        if result.returncode != 0:
            raise HarnessError("UPower mock call %s failed: %s"
                               % (method, result.stderr.decode(errors="replace")))
        return result.stdout.decode()

    def mock(self, method, *args):
        return self._call(MANAGER, "org.freedesktop.DBus.Mock." + method, *args)

    def set_on_battery(self, on_battery):
        self._call(MANAGER, "org.freedesktop.DBus.Properties.Set", BUS_NAME, "OnBattery",
                   "<true>" if on_battery else "<false>")

    def set_display(self, prop, variant):
        """One property of the display device, e.g. ("Percentage", "<50.0>")."""
        self._call(DISPLAY_DEVICE, "org.freedesktop.DBus.Properties.Set", DEVICE_IFACE, prop,
                   variant)

    def unplug(self):
        self.set_display("State", "<uint32 %d>" % DISCHARGING)
        self.set_on_battery(True)

    def plug_in(self):
        self.set_display("State", "<uint32 %d>" % CHARGING)
        self.set_on_battery(False)

    def set_percentage(self, percent):
        self.set_display("Percentage", "<%.1f>" % percent)
        self.set_display("Energy", "<%.1f>" % percent)
