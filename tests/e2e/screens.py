"""Screens as users have them, for the screen matrix: X sessions at a scale (QT_SCALE_FACTOR or
Xft.dpi) and with several monitors (Xorg's dummy driver with RandR monitors), each started
fresh for one scenario.

Xvfb offers one monitor only; Xorg with the dummy driver has one large virtual screen that
`xrandr --setmonitor` divides into monitors, which Qt 6 takes as screens. A monitor unplugged
between starts is `xrandr --delmonitor`, plugged in again `--setmonitor`.
"""

import os
import shutil

import harness
from harness import HarnessError, wait_until

_XORG_CONF = """\
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "{w}x{h}" 150.0 {w} {w1} {w2} {w3} {h} {h1} {h2} {h3}
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "{w}x{h}"
    Virtual {w} {h}
  EndSubSection
EndSection
"""


class Monitor:
    """A monitor of the matrix: name, device-pixel geometry."""

    def __init__(self, name, x, y, width, height):
        self.name, self.x, self.y, self.width, self.height = name, x, y, width, height

    @property
    def right(self):
        return self.x + self.width

    @property
    def bottom(self):
        return self.y + self.height

    def geometry(self):
        # Physical sizes for about 96 dots per inch: Qt takes its scale from Xft.dpi alone.
        return "%d/%dx%d/%d+%d+%d" % (self.width, self.width * 254 // 960, self.height,
                                      self.height * 254 // 960, self.x, self.y)


class ScaledSession(harness.OwnSession):
    """Xvfb and openbox, with Xft.dpi in the X resources when a dpi is given (what HiDPI
    desktops set). No tray: the matrix needs none."""

    def __init__(self, run_dir, dpi=None, screen=(1024, 768)):
        super().__init__(run_dir)
        self.dpi = dpi
        self.SCREEN = screen

    def start(self):
        super().start()
        if self.dpi:
            self.run(["xrdb", "-merge"], input=("Xft.dpi: %d\n" % self.dpi).encode())
        return self

    def _start_trayer(self):
        pass

    def monitors(self):
        return [Monitor("screen", 0, 0, self.SCREEN[0], self.SCREEN[1])]


class XorgSession(ScaledSession):
    """Xorg with the dummy driver: one virtual screen as large as the monitors' extent,
    divided into RandR monitors."""

    def __init__(self, run_dir, monitors, dpi=None):
        width = max(m.right for m in monitors)
        height = max(m.bottom for m in monitors)
        super().__init__(run_dir, dpi, (width, height))
        self.all_monitors = list(monitors)
        self.plugged = list(monitors)

    def _start_x(self):
        if not shutil.which("Xorg"):
            raise HarnessError("Xorg is not installed (sh tools/test-deps.sh)")
        w, h = self.SCREEN
        config = os.path.join(self.run_dir, "xorg.conf")
        with open(config, "w") as f:
            f.write(_XORG_CONF.format(w=w, w1=w + 96, w2=w + 196, w3=w + 296, h=h, h1=h + 3,
                                      h2=h + 6, h3=h + 30))
        empty = os.path.join(self.run_dir, "xorg.conf.d")
        os.makedirs(empty, exist_ok=True)
        read_fd, write_fd = os.pipe()
        try:
            self.spawn("Xorg", ["Xorg", "-displayfd", str(write_fd), "-config", config,
                                "-configdir", empty, "-logfile", self.log_path("Xorg-server"),
                                "-nolisten", "tcp", "-noreset", "-novtswitch", "-sharevts"],
                       pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = None
            number = harness._read_line_from_fd(read_fd, 20, "display number from Xorg")
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        self._xlib.set_root_colour(self.display, 0x3A6EA5)
        output = self.output(["xrandr"]).split("\n")
        self.output_name = next(line.split()[0] for line in output if " connected" in line)
        for monitor in self.all_monitors:
            self.plug(monitor)
        wait_until(lambda: self.listed() == {m.name for m in self.all_monitors}, 5,
                   what="the X server to list the monitors")

    def listed(self):
        out = self.output(["xrandr", "--listmonitors"])
        return {line.split()[1].lstrip("+*") for line in out.splitlines()[1:] if line.strip()}

    def plug(self, monitor):
        """The monitor in; the first one carries the output (the X server wants one)."""
        outputs = self.output_name if monitor is self.all_monitors[0] else "none"
        self.run(["xrandr", "--setmonitor", monitor.name, monitor.geometry(), outputs])
        if monitor not in self.plugged:
            self.plugged.append(monitor)

    def unplug(self, monitor):
        self.run(["xrandr", "--delmonitor", monitor.name])
        self.plugged.remove(monitor)

    def monitors(self):
        return list(self.plugged)
