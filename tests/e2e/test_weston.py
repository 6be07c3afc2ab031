"""The widget on weston through Xwayland: the place saved is where it shows, start after start.

weston's X window manager takes a window's place from where the window is when it is mapped;
it ignores the place in a configure request and moves a window asked to move into its frame's
corner instead."""

import collections
import contextlib
import os
import re
import signal
import time

import wayland
from harness import stays_false, wait_until
from program import WIDGET_TITLE, saved_place
from modifier_clicks import ModifierClickRows, TypingTerminal, appeared_at
from scenario import Context, DragRow, FewStepDragRow, px
from desktop import Image, XTestPointer, ere_escape, steps_of
from test_screens import BOTTOM_EDGE_BUTTON, RIGHT_EDGE_BUTTON
from test_settings import CLOSE_BUTTON

# The settings window's client area (logical pixels at 1x).
SETTINGS_SIZE = (px(5670), px(2055))
Geometry = collections.namedtuple("Geometry", "x y width height")

NEEDED = ("weston", "Xwayland", "weston-screenshooter", "convert", "setpriv")
FACE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                    "resources", "images", "face.bmp")




class WestonScenario(wayland.CompositorScenario):
    session_class = wayland.WestonSession
    folder = "weston"
    needed = NEEDED

    def make_desktop(self):
        return wayland.WestonDesktop(self.session, Context.screenshot_dir)

    def setUp(self):
        super().setUp()
        self.face = Image.from_bmp(FACE)

    def start_program(self, timeout=15.0):
        self.program.start()
        try:
            return self.desktop.wait_face(self.face, timeout)
        except TimeoutError:
            raise AssertionError("the widget's face is not on the screen; program output:\n" +
                                 self.program.output())

    def wait_x_place(self, x, y):
        """Waits until Xwayland has the widget at x, y: weston moves the window's frame on
        the X side a moment after it shows it there."""
        wait_until(lambda: self.desktop.x_place(self.program.pid, WIDGET_TITLE, (
            self.face.width, self.face.height)) == (x, y), 5,
            what="Xwayland to have the widget at %d,%d" % (x, y))


class WestonWidget(WestonScenario):
    def test_shows_at_the_saved_place(self):
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        self.assertEqual(self.start_program(), (600, 400))
        self.shot("shown")

    def test_saved_place_is_kept_start_after_start(self):
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        for start in range(1, 6):
            self.assertEqual(self.start_program(), (600, 400), "start %d" % start)
            self.wait_x_place(600, 400)
            self.assertEqual(self.program.terminate(), 0)
            self.assertEqual(saved_place(self.program.read_settings()), (9000, 6000),
                             "saved after start %d" % start)



NO_TRAY_LINE = ("Tovarin: no tray to put the icon in; the widget stays on the screen (Shift + "
                "left click on it ends the program, Alt + right click opens the settings)")


class WestonDesktopRows(WestonScenario):
    """The desktop rows on weston: the focus at start and at a later start's hand-over, no
    tray at start (weston has none of its own), and, with lxqt-panel on Xwayland as the
    tray, the icon's activations and the tray going while the widget is hidden. weston's
    headless seat has no pointer: the tray's clicks are the host's calls."""

    def typing_window(self):
        process = self.session.spawn(self.short_name + "-typing", [
            "xev", "-name", "Typing here", "-event", "focus"])
        self.addCleanup(lambda: (process.stop(), self.session.forget(process)))
        window = wait_until(lambda: self.session.output(
            ["xdotool", "search", "--name", "^Typing here$"], check=False).split(), 10,
            what="the typing window")[0]
        wait_until(lambda: self.session.x_query("focus") == window, 10,
                   what="weston to give the typing window the focus")
        return window

    def assert_focus_stays(self, window, what):
        self.assertTrue(stays_false(lambda: self.session.x_query("focus") != window, 1.5),
                        "%s took the keyboard focus (X focus %s, was %s)" % (
                            what, self.session.x_query("focus"), window))

    def test_no_tray_at_start(self):
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        self.assertEqual(self.start_program(), (600, 400))
        wait_until(lambda: NO_TRAY_LINE in self.program.output(), 5, what="the no-tray line")
        self.assertEqual(self.program.output().count(NO_TRAY_LINE), 1)


class WestonOnX(WestonScenario):
    """weston with a seat (in a window of an Xvfb of its own): xdotool on the outer display is
    its pointer and keyboard. weston leaves the widget to itself there as anywhere (an
    override-redirect window): Xwayland's place of it is where weston shows it."""

    session_class = wayland.WestonOnXSession
    typing_window = WestonDesktopRows.typing_window
    assert_focus_stays = WestonDesktopRows.assert_focus_stays

    def outer(self, *args):
        return self.session.output(["env", "DISPLAY=" + self.session.outer_display] +
                                   [str(a) for a in args])

    def pointer(self):
        return tuple(int(v) for v in self.session.x_query("pointer").split())

    def point_at(self, x, y, over_widget=True):
        """Puts the pointer at x, y on weston's screen. weston's X11 backend moves its pointer
        by the outer pointer's steps from the first place it saw, which is therefore the outer
        display's corner. Over the widget Xwayland's pointer is the screen's (the place is read
        back and made up by a step); over a window weston manages it is not (weston tells
        Xwayland nothing of where it put the window)."""
        if not getattr(self.session, "pointer_primed", False):
            self.outer("xdotool", "mousemove", 0, 0)
            time.sleep(0.1)
            self.session.pointer_primed = True
        self.outer("xdotool", "mousemove", x, y)
        for _ in range(4):
            # A step there and back: Xwayland learns the place with a motion over its window.
            self.outer("xdotool", "mousemove_relative", "--", 1, 1)
            self.outer("xdotool", "mousemove_relative", "--", -1, -1)
            time.sleep(0.05)
            if not over_widget:
                return
            at = self.pointer()
            if at == (x, y):
                return
            self.outer("xdotool", "mousemove_relative", "--", x - at[0], y - at[1])
        raise AssertionError("the pointer is at %r on Xwayland, not at %d,%d" % (
            self.pointer(), x, y))

    def click(self, x, y, button=1, modifiers=(), over_widget=True):
        self.point_at(x, y, over_widget)
        for key in modifiers:
            self.outer("xdotool", "keydown", key)
        try:
            self.outer("xdotool", "click", button)
        finally:
            for key in reversed(modifiers):
                self.outer("xdotool", "keyup", key)

    def widget_place(self):
        return self.desktop.x_place(self.program.pid, WIDGET_TITLE,
                                    (self.face.width, self.face.height))

    def widget_geometry(self):
        place = self.widget_place()
        if place is None:
            raise AssertionError("the widget is not on Xwayland's screen")
        return Geometry(place[0], place[1], self.face.width, self.face.height)

    def widget_shown(self):
        return self.widget_place() is not None

    def on_widget(self, x, y):
        g = self.widget_geometry()
        return g.x + x, g.y + y

    def wait_place(self, place, what):
        """Waits until the widget is at place on Xwayland and on weston's screen."""
        seen = []

        def there():
            seen.append((self.widget_place(), self.desktop.find(self.desktop.grab()[0],
                                                                 self.face)))
            return seen[-1] == (tuple(place), tuple(place))
        try:
            wait_until(there, 5, what=what)
        except TimeoutError:
            raise AssertionError("%s: the widget is at %r on Xwayland and at %r on the screen, "
                                 "not at %r" % (what, seen[-1][0], seen[-1][1], place))


class WestonFocus(WestonOnX):
    """The widget's start leaves the keyboard focus with the window being typed in."""

    def test_focus_kept_at_start(self):
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        typing = self.typing_window()
        self.assertEqual(self.start_program(), (600, 400))
        self.assert_focus_stays(typing, "the widget's start")

    def test_focus_kept_at_hand_over(self):
        # No tray to hide the widget in: the hand-over raises it where it is.
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        self.assertEqual(self.start_program(), (600, 400))
        typing = self.typing_window()
        self.second_start()
        self.assert_focus_stays(typing, "the hand-over")
        self.wait_place((600, 400), "after the hand-over")


class WestonDrag(DragRow, WestonOnX):
    """A drag in 3, 12 and 60 steps: the widget moves itself, and weston shows it where it is."""

    def drag_pointer(self, x, y, dx, dy, steps):
        self.point_at(x, y)
        self.outer("xdotool", "mousedown", 1)
        try:
            time.sleep(0.05)
            done = (0, 0)
            for i in range(1, steps + 1):
                step = (dx * i // steps - done[0], dy * i // steps - done[1])
                self.outer("xdotool", "mousemove_relative", "--", *step)
                done = (done[0] + step[0], done[1] + step[1])
                time.sleep(0.015)
            time.sleep(0.1)
        finally:
            self.outer("xdotool", "mouseup", 1)
        end = self.pointer()
        self.assertEqual(end, (x + dx, y + dy), "the pointer went from %d,%d to %r" % (x, y, end))

    def test_drag_lands_on_the_screen(self):
        self.start_for_drag()
        x, y = self.on_widget(*self.GRAB)
        self.drag_pointer(x, y, *self.DRAG, steps=12)
        self.wait_place((400 + self.DRAG[0], 300 + self.DRAG[1]), "after the drag")
        self.assertEqual(self.program.terminate(), 0)
        self.assertEqual(saved_place(self.program.read_settings()),
                         ((400 + self.DRAG[0]) * 15, (300 + self.DRAG[1]) * 15))


class WestonFewStepDrags(FewStepDragRow, WestonOnX):
    """Drags of one to three motion steps, within 10 ms too: the widget moves itself; weston
    moves its pointer by the outer pointer's steps (XTest on the outer display)."""

    def start_for_few_step_drags(self):
        self.write_settings(WindowPositionLeft=6000, WindowPositionTop=4500)
        self.assertEqual(self.start_program(), (400, 300))

    def few_step_drag(self, x, y, dx, dy, steps, pace):
        self.point_at(x, y)
        pointer = XTestPointer(self.session.outer_display)
        try:
            # The outer pointer's place where weston's is at x, y: weston follows its steps.
            ox, oy = (int(v) for v in self.outer("xdotool", "getmouselocation", "--shell")
                      .replace("=", " ").split()[1:4:2])
            time.sleep(0.1)
            with self.xwayland_held():
                pointer.drag(ox, oy, [(ox + sx, oy + sy) for sx, sy in steps_of(dx, dy, steps)],
                             pace)
        finally:
            pointer.close()

    def xwayland_held(self):
        return contextlib.nullcontext()

    def pointer_travel(self, press, dx, dy):
        end = wait_until(self.pointer, 3, what="the pointer's place")
        return end[0] - press[0], end[1] - press[1]


class WestonBusyXwaylandFlicks(WestonFewStepDrags):
    """Drags within 10 ms while Xwayland is held stopped, as a busy machine holds it: it then
    reads the whole drag at once and takes weston's "pointer left" before the press, so that
    the widget gets only a leave with no button held and the press, motions and release go to
    the root window. The widget still moves by as much as the pointer."""

    PACES = (0.001, 0.003)

    def xwayland_pid(self):
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    args = f.read().split(b"\0")
            except OSError:
                continue
            if args[0].endswith(b"Xwayland") and self.session.display.encode() in args:
                return int(entry)
        self.fail("no Xwayland of display %s" % self.session.display)

    @contextlib.contextmanager
    def xwayland_held(self):
        pid = self.xwayland_pid()
        os.kill(pid, signal.SIGSTOP)
        try:
            yield
            # weston has sent it all before Xwayland reads any of it.
            time.sleep(0.05)
        finally:
            os.kill(pid, signal.SIGCONT)


class WestonEdges(WestonOnX):
    """The settings' right and bottom edge buttons move the shown widget there: on Xwayland, on
    weston's screen and in the settings file, and at the next start."""

    def test_edge_buttons(self):
        self.write_settings(WindowPositionLeft=6000, WindowPositionTop=4500)
        self.assertEqual(self.start_program(), (400, 300))
        self.click(*self.on_widget(12, 10), button=3, modifiers=("alt",))
        settings = wait_until(lambda: self.settings_window(), 5, what="the settings window")
        # Qt takes no click in a window the pointer has not entered since it was mapped.
        self.point_at(settings[0] + 5, settings[1] + 5, over_widget=False)
        time.sleep(0.3)
        self.click_in(settings, RIGHT_EDGE_BUTTON)
        right = (self.session.SCREEN[0] - self.face.width, 300)
        self.wait_place(right, "after the right edge button")
        self.click_in(settings, BOTTOM_EDGE_BUTTON)
        corner = (right[0], self.session.SCREEN[1] - self.face.height)
        self.wait_place(corner, "after the bottom edge button")
        self.shot("edges")
        self.click_in(settings, CLOSE_BUTTON)
        self.assertTrue(stays_false(lambda: not self.program.running(), 0.5))
        self.assertEqual(self.program.terminate(), 0)
        self.assertEqual(saved_place(self.program.read_settings()),
                         (corner[0] * 15, corner[1] * 15))
        self.assertEqual(self.start_program(), corner)
        self.wait_place(corner, "at the next start")

    def click_in(self, window, point):
        self.click(window[0] + point[0], window[1] + point[1], over_widget=False)

    def window_size(self, window):
        out = self.session.output(["xwininfo", "-id", window], check=False)
        values = [re.search(name + r":\s+(\d+)", out) for name in ("Width", "Height")]
        return tuple(int(v.group(1)) for v in values) if all(values) else None

    def settings_window(self):
        """The settings window's client area (x, y) on weston's screen, or None. weston places
        the windows it manages by itself (at random) and tells Xwayland nothing of it: the
        window's own picture, which Xwayland has, is found on the screen by its lower right
        part (the widget, which lies above every managed window, may hide its upper left)."""
        # (The program's windows by their size: xdotool's search by a Japanese title finds
        # the widget too in the unprivileged user's locale.)
        found = [window for window in self.session.output(
            ["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)],
            check=False).split() if self.window_size(window) == SETTINGS_SIZE]
        if not found:
            return None
        ppm = self.session.run(["import", "-window", found[0], "-depth", "8", "ppm:-"],
                               check=False).stdout
        if not ppm:
            return None
        own = Image.from_ppm(ppm)
        return wayland.WestonDesktop.find_picture(
            self.desktop.grab()[0], own, (own.width - 100, own.height - 8, 100),
            ((own.width - 2, own.height - 2), (own.width - 50, own.height - 30)))


class WestonModifierClicks(ModifierClickRows, WestonOnX):
    """The modifier clicks through weston's seat with weston-terminal (no X window on
    Xwayland) or an X window focused, given the focus by a click on it (found on the
    screen by what it changed there)."""

    def grab(self):
        return self.desktop.grab()[0]

    def start_program(self, timeout=15.0):
        place = super().start_program(timeout)
        self.wait_x_place(*place)
        return place

    def native_window(self):
        before = self.grab()
        terminal = TypingTerminal(self, dict(self.session.env))
        terminal.centre = appeared_at(self.grab, before, "weston-terminal on the screen")
        self.assertEqual(self.session.output(["xdotool", "search", "--pid",
                                              str(terminal.process.pid)], check=False).split(),
                         [], "weston-terminal has an X window")
        return terminal

    def x_window(self):
        before = self.grab()
        window = self.typing_window()
        self.typing_centre = appeared_at(self.grab, before, "the typing window on the screen")
        return window

    def give_focus(self, holder):
        centre = holder.centre if isinstance(holder, TypingTerminal) else self.typing_centre
        g = self.widget_geometry()
        self.assertFalse(g.x <= centre[0] < g.x + g.width and g.y <= centre[1] < g.y + g.height,
                         "the widget covers the window to focus")
        self.click(*centre, over_widget=False)
        time.sleep(0.3)
        if isinstance(holder, TypingTerminal):
            def type_line(token):
                self.outer("xdotool", "type", "--delay", 20, token)
                self.outer("xdotool", "key", "Return")
            # The first click after a window of the program closed was seen to leave weston's
            # keyboard nowhere (no X focus either); a second one gives it to the terminal.
            for _ in range(3):
                if holder.has_keyboard(type_line):
                    break
                self.click(*centre, over_widget=False)
                time.sleep(0.5)
            else:
                self.fail("weston-terminal has no keyboard")
        else:
            wait_until(lambda: self.session.x_query("focus") == holder, 5,
                       what="the X window to have the focus")
        time.sleep(0.3)

    def modifier_click(self, button, modifiers):
        self.click(*self.on_widget(12, 10), button=button, modifiers=modifiers)
        time.sleep(0.15)

    def wait_window(self, title, timeout=10.0):
        return wait_until(lambda: self.session.output(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.program.pid),
             "--name", "^%s$" % ere_escape(title)], check=False).split(), timeout,
            what="a visible window titled %r" % title)[0]

    def wait_window_gone(self, title):
        wait_until(lambda: not self.session.output(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.program.pid),
             "--name", "^%s$" % ere_escape(title)], check=False).split(), 10, what="the window %r to go" % title)

    def close_window(self, window):
        self.session.x_query("close", str(window))
