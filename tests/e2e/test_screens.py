"""The screen matrix: the widget's place on the screens people have, each row started fresh and
checked over five starts. At every start the widget must be where the previous start saved it
(on the screen and in the settings file); the starts between drag it by a known distance in
3, 12 and 60 steps, and the last one uses the edge buttons.

The place is kept in Qt's logical pixels, 15 twips each in the settings file, unrounded: it
holds the device pixel the widget is on (at 2x a device pixel is 7.5 twips). The X server
counts device pixels: on a monitor with origin O at scale S, device = O + (logical - O) * S.
"""

import os
import time

import screens
from harness import wait_until
from program import (CHOOSER_TITLE, KEY_HELP_TITLE, LOG_TITLE, MESSAGING_TITLE, SETTINGS_TITLE,
                     saved_place)
from scenario import Context, DragRoundsRow, Scenario, px
from test_settings import CLOSE_BUTTON
from test_skins import CHANGE_SKIN_BUTTON

# The edge buttons of the settings window, in logical pixels of its client area.
RIGHT_EDGE_BUTTON = (px(2160 + 1320) + 7, px(240) + px(255) // 2)
BOTTOM_EDGE_BUTTON = (px(1320) + 7, px(240) + px(255) // 2)
FACE = (150, 92)
# Where a drag grabs the face and how far it goes, in device pixels: whole logical pixels at
# every scale of the matrix (1, 1.25, 1.5, 2).
GRAB = (60, 30)
DRAG = (60, 30)
# The five starts: what each does after checking the place.
PLAN = [None, ("drag", 3, 1), ("drag", 12, -1), ("drag", 60, 1), ("edges",)]


def qround(value):
    return int(value + 0.5) if value >= 0 else -int(-value + 0.5)


class LogicalMonitor:
    def __init__(self, monitor, scale):
        self.device = monitor
        self.scale = scale
        self.x, self.y = monitor.x, monitor.y
        self.width, self.height = qround(monitor.width / scale), qround(monitor.height / scale)

    def holds(self, x, y):
        return self.x <= x < self.x + self.width and self.y <= y < self.y + self.height


class ScreenRow(Scenario):
    """One row: its own X session at `scale` (the program's environment in `env`, or the X
    resources' Xft.dpi in `dpi`)."""

    scale = 1
    env = {}
    dpi = None
    monitors = None  # device-pixel monitors for an Xorg session; None for one Xvfb screen

    def make_session(self):
        folder = os.path.join(Context.session.run_dir, "screens", "%s.%s" % (
            type(self).__name__, self._testMethodName.replace("test_", "")))
        if self.monitors:
            session = screens.XorgSession(folder, self.monitors, dpi=self.dpi)
        else:
            session = screens.ScaledSession(folder, dpi=self.dpi)
        session.start()
        self.addCleanup(session.stop)
        return session

    # ---- Qt's mapping, as the matrix expects it ----
    def logical_monitors(self):
        return [LogicalMonitor(m, self.scale) for m in self.session.monitors()]

    def monitor_of(self, place):
        cx, cy = place[0] + FACE[0] // 2, place[1] + FACE[1] // 2
        for monitor in self.logical_monitors():
            if monitor.holds(cx, cy):
                return monitor
        raise AssertionError("the matrix puts no place off the monitors: %r" % (place,))

    def to_device(self, place):
        m = self.monitor_of(place)
        return (m.x + qround((place[0] - m.x) * m.scale), m.y + qround((place[1] - m.y) * m.scale))

    def from_device(self, device, monitor=None):
        """The place (unrounded logical pixels) of the widget at device on monitor (by default
        the one that holds the widget's centre)."""
        if monitor is None:
            w, h = self.scaled(FACE)
            cx, cy = device[0] + w // 2, device[1] + h // 2
            monitor = next(m for m in self.logical_monitors()
                           if m.device.x <= cx < m.device.right and
                           m.device.y <= cy < m.device.bottom)
        m = monitor
        return (m.x + (device[0] - m.x) / m.scale, m.y + (device[1] - m.y) / m.scale)

    def scaled(self, point):
        return qround(point[0] * self.scale), qround(point[1] * self.scale)

    # ---- steps ----
    def end_and_check_file(self, place, start):
        self.assertEqual(self.program.terminate(), 0)
        self.assert_file(place, "after start %d" % start)

    def drag(self, place, steps, sign):
        at = self.to_device(place)
        dx, dy = sign * DRAG[0], sign * DRAG[1]
        self.desktop.drag(at[0] + GRAB[0], at[1] + GRAB[1], dx, dy, steps=steps)
        moved = self.from_device((at[0] + dx, at[1] + dy), self.monitor_of(place))
        self.wait_on_screen((at[0] + dx, at[1] + dy),
                            "after a drag by %d,%d in %d steps" % (dx, dy, steps))
        return moved

    def edges(self, place):
        """右 then 下: the widget's right and bottom edges on those of the monitor it is on, to
        the device pixel."""
        monitor = self.monitor_of(place)
        d = monitor.device
        size = self.scaled(FACE)
        self.click_widget(button=3, modifiers=("alt",))
        window = self.wait_window(SETTINGS_TITLE)
        self.click_in(window, *self.scaled(RIGHT_EDGE_BUTTON))
        device = (d.right - size[0], self.to_device(place)[1])
        self.wait_on_screen(device, "after the right edge button")
        self.click_in(window, *self.scaled(BOTTOM_EDGE_BUTTON))
        device = (device[0], d.bottom - size[1])
        self.wait_on_screen(device, "after the bottom edge button")
        place = self.from_device(device, monitor)
        g = self.widget_geometry()
        self.assertEqual((g.x + g.width, g.y + g.height), (d.right, d.bottom),
                         "the widget's right and bottom edges, not the monitor's")
        self.click_in(window, *self.scaled(CLOSE_BUTTON))
        self.desktop.wait_window_gone(SETTINGS_TITLE, pid=self.program.pid)
        return place

    def five_starts(self, place, plan=PLAN):
        self.write_settings(WindowPositionLeft=place[0] * 15, WindowPositionTop=place[1] * 15)
        for start, step in enumerate(plan, 1):
            self.start_program(env_changes=self.env)
            self.wait_on_screen(self.to_device(place), "start %d" % start)
            if step and step[0] == "drag":
                place = self.drag(place, step[1], step[2])
            elif step and step[0] == "edges":
                place = self.edges(place)
            self.shot("start-%d" % start)
            self.end_and_check_file(place, start)


# ---- one monitor at a scale (Xvfb 1024 x 768) ----
PLACE = (100, 60)


class ScaleOne(ScreenRow):
    def test_five_starts(self):
        self.five_starts(PLACE)


def _scale_row(name, scale, env=None, dpi=None):
    row = type(name, (ScreenRow,), {"scale": scale, "env": env or {}, "dpi": dpi,
                                    "test_five_starts": lambda self: self.five_starts(PLACE)})
    globals()[name] = row


for _factor, _name in ((1.25, "1_25"), (1.5, "1_5"), (2, "2")):
    _scale_row("QtScaleFactor" + _name, _factor, env={"QT_SCALE_FACTOR": str(_factor)})
    _scale_row("XftDpi" + _name, _factor, dpi=int(96 * _factor))


class DragRounds(DragRoundsRow, ScreenRow):
    ROUNDS_PLACE = PLACE

    def rounds_start(self, place):
        device = self.to_device(place)
        self.wait_on_screen(device, "at the start")
        return device


def _rounds_row(name, scale, env=None, dpi=None):
    globals()[name] = type(name, (DragRounds,), {"scale": scale, "env": env or {}, "dpi": dpi})


for _factor, _name in ((1.25, "1_25"), (1.5, "1_5"), (2, "2")):
    _rounds_row("DragRoundsXftDpi" + _name, _factor, dpi=int(96 * _factor))
_rounds_row("DragRoundsQtScaleFactor1_5", 1.5, env={"QT_SCALE_FACTOR": "1.5"})


# ---- two monitors side by side on plain X (Xorg, dummy driver, RandR monitors) ----
FIRST = screens.Monitor("MON1", 0, 0, 1280, 800)
SECOND = screens.Monitor("MON2", 1280, 0, 1024, 768)


class TwoMonitors(ScreenRow):
    monitors = (FIRST, SECOND)

    def test_on_the_second(self):
        self.five_starts((1400, 100))

    def test_on_the_first(self):
        self.five_starts((300, 200))

    def test_second_unplugged_between_starts(self):
        # Shown on the monitor that is left while the second is out; the file keeps the
        # place, and the widget is back on the second when it is in again.
        place = (1400, 100)
        self.write_settings(WindowPositionLeft=place[0] * 15, WindowPositionTop=place[1] * 15)
        for start, plugged in enumerate((True, False, True, False, True), 1):
            if plugged and SECOND not in self.session.plugged:
                self.session.plug(SECOND)
            elif not plugged and SECOND in self.session.plugged:
                self.session.unplug(SECOND)
            self.start_program(env_changes=self.env)
            first = LogicalMonitor(FIRST, self.scale)
            shown = place if plugged else (first.x + first.width - FACE[0], place[1])
            self.wait_on_screen(self.to_device(shown), "start %d, the second monitor %s" % (
                start, "in" if plugged else "out"))
            self.shot("start-%d" % start)
            self.end_and_check_file(place, start)


class TwoMonitorsAt2x(TwoMonitors):
    # Qt keeps each monitor's origin in device pixels: the second monitor's logical place
    # 1400 is 1280 + 120 * 2 = 1520 on the X server.
    scale = 2
    dpi = 192


class TwoMonitorsAt1_5(TwoMonitors):
    # 1280 and 1024 device pixels are 853 and 683 logical ones, rounded: the edge buttons
    # must still put the widget flush on the monitor's device edge (2304 on the second).
    scale = 1.5
    dpi = 144


class SecondOnTheLeft(ScreenRow):
    """The smaller monitor on the left of the larger one: its own edges, not the other's."""

    monitors = (screens.Monitor("MON1", 1024, 0, 1280, 800), screens.Monitor("MON2", 0, 0, 1024, 768))

    def test_on_the_left_one(self):
        self.five_starts((300, 200))


class SecondaryWindowsOnTheWidgetsMonitor(ScreenRow):
    """The log, the messaging window, the settings, the skin chooser and the key help open
    centred on the whole monitor the widget is on, the second one (not the primary), as the
    first start after the settings file put it there."""

    monitors = (FIRST, SECOND)
    TOLERANCE = 40

    def assert_centred_on(self, window, monitor, what):
        g = self.desktop.geometry(window)
        cx, cy = g.centre
        mx, my = monitor.x + monitor.width // 2, monitor.y + monitor.height // 2
        self.assertTrue(abs(cx - mx) <= self.TOLERANCE and abs(cy - my) <= self.TOLERANCE,
                        "%s at %r, centre %d,%d; the widget's monitor's centre is %d,%d" % (
                            what, g, cx, cy, mx, my))

    def test_on_the_second(self):
        place = (1400, 100)
        self.session.start_trayer()
        self.write_settings(WindowPositionLeft=place[0] * 15, WindowPositionTop=place[1] * 15)
        self.start_program(env_changes=self.env)
        self.wait_on_screen(self.to_device(place), "at start")
        monitor = self.monitor_of(place).device
        for what, button, modifiers, title in (("the log", 1, ("ctrl",), LOG_TITLE),
                                               ("the messaging window", 1, ("alt",),
                                                MESSAGING_TITLE),
                                               ("the settings", 3, ("alt",), SETTINGS_TITLE)):
            self.click_widget(button=button, modifiers=modifiers)
            window = self.wait_window(title)
            self.assert_centred_on(window, monitor, what)
            self.shot(title)
            if title != SETTINGS_TITLE:
                # (At 2× a window centred there covers the widget.)
                self.desktop.close_window(window)
                self.desktop.wait_window_gone(title, pid=self.program.pid)
        self.click_in(self.wait_window(SETTINGS_TITLE), *self.scaled(CHANGE_SKIN_BUTTON))
        self.assert_centred_on(self.wait_window(CHOOSER_TITLE), monitor, "the skin chooser")
        self.desktop.key("Escape")
        self.desktop.wait_window_gone(CHOOSER_TITLE, pid=self.program.pid)
        icon = self.desktop.wait_tray_icon(self.program.pid)
        self.desktop.click(*icon.centre, button=3)
        wait_until(lambda: self.desktop.popup_windows(self.program.pid), 3,
                   what="the tray's menu")
        self.desktop.key("Down", "Down", "Down", "Return")  # Help
        self.assert_centred_on(self.wait_window(KEY_HELP_TITLE), monitor, "the key help")
        self.shot("key-help")
        self.desktop.key("Return")


class SecondaryWindowsOnTheWidgetsMonitorAt2x(SecondaryWindowsOnTheWidgetsMonitor):
    scale = 2
    dpi = 192


# ---- sway: two headless outputs, bars ----
import json  # noqa: E402

from test_sway import SwayScenario  # noqa: E402

OUTPUTS = [(0, 0, 1280, 800), (1280, 0, 1024, 768)]


class SwayRow(SwayScenario):
    """A row on a sway session of its own (scale 1: sway's places are the X server's)."""

    def output_of(self, place):
        cx, cy = place[0] + FACE[0] // 2, place[1] + FACE[1] // 2
        for x, y, w, h in self.session.outputs:
            if x <= cx < x + w and y <= cy < y + h:
                return x, y, w, h
        raise AssertionError("the matrix puts no place off the outputs: %r" % (place,))

    def check_place(self, place, what):
        self.wait_floating()
        try:
            self.wait_place(place[0], place[1])
        except AssertionError as e:
            raise AssertionError("%s: %s" % (what, e))

    def end_and_check_file(self, place, start):
        self.assertEqual(self.program.terminate(), 0)
        self.assertEqual(saved_place(self.program.read_settings()),
                         (place[0] * 15, place[1] * 15), "the file after start %d" % start)

    def drag(self, place, steps, sign):
        dx, dy = sign * DRAG[0], sign * DRAG[1]
        press = (place[0] + GRAB[0], place[1] + GRAB[1])
        self.desktop.drag(press[0], press[1], dx, dy, steps=steps)
        # The pointer's place has a fraction in the compositor, which the X server's whole
        # pixels can round a pixel short: the grabbed point must end where the X server has
        # the pointer.
        end = wait_until(self.session.x_pointer, 3, what="the pointer's place")
        self.assertLessEqual(max(abs(end[0] - press[0] - dx), abs(end[1] - press[1] - dy)), 1,
                             "the pointer went from %r to %r, not by %d,%d" % (press, end, dx, dy))
        moved = (place[0] + end[0] - press[0], place[1] + end[1] - press[1])
        self.check_place(moved, "after a drag by %d,%d in %d steps" % (dx, dy, steps))
        return moved

    def settled_view(self, title):
        """A window of the program once sway has it at one place for a moment."""
        last = None
        for _ in range(40):
            view = self.desktop.view(self.program.pid, title)
            now = view and self.desktop.content(view)
            if now and now == last:
                return now
            last = now
            time.sleep(0.05)
        raise AssertionError("sway does not settle the window %r" % title)

    def click_in_view(self, content, point):
        self.desktop.click(content[0] + point[0], content[1] + point[1])

    def edges(self, place):
        x, y, w, h = self.output_of(place)
        self.desktop.focus(self.program.pid)
        self.desktop.click(place[0] + 12, place[1] + 10, button=3, modifiers=("alt",))
        self.desktop.wait_view(self.program.pid, SETTINGS_TITLE, 5)
        window = self.settled_view(SETTINGS_TITLE)
        # Qt takes no click in a window the pointer has not entered since it was mapped.
        self.desktop.point_at(window[0] + 5, window[1] + 5)
        time.sleep(0.3)
        self.click_in_view(window, RIGHT_EDGE_BUTTON)
        place = (x + w - FACE[0], place[1])
        self.check_place(place, "after the right edge button")
        self.click_in_view(window, BOTTOM_EDGE_BUTTON)
        place = (place[0], y + h - FACE[1])
        self.check_place(place, "after the bottom edge button")
        self.click_in_view(window, CLOSE_BUTTON)
        wait_until(lambda: self.desktop.view(self.program.pid, SETTINGS_TITLE) is None, 5,
                   what="the settings window to close")
        return place

    def five_starts(self, place, plan=PLAN):
        self.write_settings(WindowPositionLeft=place[0] * 15, WindowPositionTop=place[1] * 15)
        for start, step in enumerate(plan, 1):
            self.start_program()
            self.check_place(place, "start %d" % start)
            if step and step[0] == "drag":
                place = self.drag(place, step[1], step[2])
            elif step and step[0] == "edges":
                place = self.edges(place)
            self.shot("start-%d" % start)
            self.end_and_check_file(place, start)

    def workspace_top(self):
        """Where the workspace's area begins: below a bar's exclusive zone."""
        spaces = json.loads(self.session.swaymsg("-t", "get_workspaces", "--raw"))
        return min(space["rect"]["y"] for space in spaces)


class SwayOutputs(SwayRow):
    session_options = {"outputs": OUTPUTS}

    def test_on_the_second(self):
        self.five_starts((1400, 100))

    def test_on_the_left_one(self):
        self.five_starts((300, 200))

    def test_second_unplugged_between_starts(self):
        # Headless sway cannot take an output away while it runs: each start has a session of
        # its own, with the second output or without it.
        place = (1400, 100)
        self.write_settings(WindowPositionLeft=place[0] * 15, WindowPositionTop=place[1] * 15)
        first = self.session
        for start, plugged in enumerate((True, False, True, False, True), 1):
            session = first if start == 1 else self.new_session(
                "-%d" % start, outputs=OUTPUTS if plugged else OUTPUTS[:1])
            self.session = session
            self.desktop = self.make_desktop()
            self.program.session = session
            session.give(self.program.folder)
            self.start_program()
            shown = place if plugged else (OUTPUTS[0][2] - FACE[0], place[1])
            self.check_place(shown, "start %d, the second output %s" % (
                start, "in" if plugged else "out"))
            self.shot("start-%d" % start)
            self.end_and_check_file(place, start)
            self.desktop.close()
            if session is not first:
                session.stop()
        self.session = first


class SwayBars(SwayRow):
    PLACE = (300, 120)

    def test_waybar_started_after_the_program(self):
        # sway moves floating windows down by the bar's zone once the bar is there; the
        # widget goes back to its place, and that place is what is saved.
        self.write_settings(WindowPositionLeft=self.PLACE[0] * 15,
                            WindowPositionTop=self.PLACE[1] * 15)
        for start in range(1, 6):
            self.start_program()
            self.check_place(self.PLACE, "start %d" % start)
            bar = self.session.start_waybar(name="waybar-%d" % start)
            wait_until(lambda: self.workspace_top() > 0, 10, what="the bar's zone")
            # Long enough for sway to have pushed the widget and the program to have answered.
            time.sleep(0.6)
            self.check_place(self.PLACE, "start %d, the bar up" % start)
            self.shot("start-%d" % start)
            self.end_and_check_file(self.PLACE, start)
            bar.stop()
            self.session.forget(bar)
            wait_until(lambda: self.workspace_top() == 0, 10, what="the bar's zone to go")

    def test_bar_that_grows(self):
        # A bar that changes its height while the widget is shown (here: it ends and comes
        # back higher): sway moves the widget up and down with the zone; the widget goes back,
        # and its place is what is saved.
        self.write_settings(WindowPositionLeft=self.PLACE[0] * 15,
                            WindowPositionTop=self.PLACE[1] * 15)
        bar = self.session.start_waybar(height=24, name="waybar-0")
        wait_until(lambda: self.workspace_top() == 24, 10, what="the bar's zone")
        for start in range(1, 6):
            self.start_program()
            self.check_place(self.PLACE, "start %d" % start)
            high = 24 + 8 * start
            bar.stop()
            self.session.forget(bar)
            bar = self.session.start_waybar(height=high, name="waybar-%d" % start)
            wait_until(lambda: self.workspace_top() == high, 10, what="the bar to grow")
            time.sleep(0.6)
            self.check_place(self.PLACE, "start %d, the bar grown to %d" % (start, high))
            self.shot("start-%d" % start)
            self.end_and_check_file(self.PLACE, start)

    def test_bar_grown_by_the_icon_keeps_the_place(self):
        # A bar as high as its content, whose tray icons are larger than its text: it grows
        # when the program's icon comes, and shrinks when the program ends.
        self.write_settings(WindowPositionLeft=self.PLACE[0] * 15,
                            WindowPositionTop=self.PLACE[1] * 15)
        self.session.start_waybar(height=None, icon_size=40)
        without_icon = wait_until(self.workspace_top, 10, what="the bar's zone")
        for start in range(1, 6):
            self.start_program()
            wait_until(lambda: self.workspace_top() > without_icon, 10,
                       what="the bar to grow for the program's icon")
            time.sleep(0.6)
            self.check_place(self.PLACE, "start %d, the bar grown" % start)
            self.shot("start-%d" % start)
            self.end_and_check_file(self.PLACE, start)
            wait_until(lambda: self.workspace_top() == without_icon, 10,
                       what="the bar to shrink without the icon")


class SwaySecondaryWindows(SwayRow):
    """The log, the messaging window, the settings and the skin chooser open centred on the
    output the widget is on, the second one."""

    session_options = {"outputs": OUTPUTS}
    TOLERANCE = 40

    def test_on_the_second(self):
        place = (1400, 100)
        self.write_settings(WindowPositionLeft=place[0] * 15, WindowPositionTop=place[1] * 15)
        self.start_program()
        self.check_place(place, "at start")
        x, y, w, h = self.output_of(place)
        for what, button, modifiers, title in (("the log", 1, ("ctrl",), LOG_TITLE),
                                               ("the messaging window", 1, ("alt",),
                                                MESSAGING_TITLE),
                                               ("the settings", 3, ("alt",), SETTINGS_TITLE),
                                               ("the skin chooser", None, (), CHOOSER_TITLE)):
            if button is None:
                settings = self.settled_view(SETTINGS_TITLE)
                # Qt takes no click in a window the pointer has not entered since it was mapped.
                self.desktop.point_at(settings[0] + 5, settings[1] + 5)
                time.sleep(0.3)
                self.click_in_view(settings, CHANGE_SKIN_BUTTON)
            else:
                self.desktop.focus(self.program.pid)
                self.desktop.click(place[0] + 12, place[1] + 10, button=button,
                                   modifiers=modifiers)
            self.desktop.wait_view(self.program.pid, title, 5)
            cx, cy, cw, ch = self.settled_view(title)
            self.assertTrue(abs(cx + cw // 2 - (x + w // 2)) <= self.TOLERANCE and
                            abs(cy + ch // 2 - (y + h // 2)) <= self.TOLERANCE,
                            "%s at %r; the widget's output is %r" % (what, (cx, cy, cw, ch),
                                                                      (x, y, w, h)))
            if title in (LOG_TITLE, MESSAGING_TITLE):
                self.session.x_query("close", str(self.desktop.view(self.program.pid,
                                                                    title)["window"]))
                wait_until(lambda: self.desktop.view(self.program.pid, title) is None, 5,
                           what="%s to close" % what)
        self.shot("windows")
