"""The base of every scenario: a fresh program folder, UPower mock and SSTP server per test, on
the suite's one X session, and the steps a user takes, written once."""

import os
import shutil
import time
import unittest

from desktop import Desktop, Image
from harness import XfwmSession, stays_false, wait_until
from program import (LOG_TITLE, WIDGET_TITLE, Program, request_bytes, saved_place, settings_lines,
                     spoken_script)
from sni import StatusNotifierView
from sstp_server import SstpServer
from upower import UPowerMock
from upowerd import UPowerDaemon


NO_TRAY_LINE = ("Tovarin: no tray to put the icon in; the widget stays on the screen (Shift + "
                "left click on it ends the program, Alt + right click opens the settings)")


class Context:
    """Set once by the runner."""
    session = None
    build_dir = None
    output_dir = None
    screenshot_dir = None


def px(twips):
    return twips // 15


class Scenario(unittest.TestCase):
    # Scenarios that need an SSTP server on a fixed port say so; the others get a free one.
    sstp_port = 0
    start_on_battery = True
    start_percentage = 30
    # The real UPower daemon on a umockdev test bed (the program sees the same kernel), in
    # place of the mock; the mock stays for what the daemon cannot be made to do.
    upower_daemon = False

    def setUp(self):
        self.session = self.make_session()
        self.desktop = self.make_desktop()
        self.short_name = "%s.%s" % (type(self).__name__, self._testMethodName.replace("test_", ""))
        self.folder = os.path.join(self.session.run_dir, "scenarios", self.short_name)
        os.makedirs(self.folder, exist_ok=True)
        self.shots = 0
        kind = UPowerDaemon if self.upower_daemon else UPowerMock
        self.upower = kind(self.session, name=self.short_name + "-upower")
        self.addCleanup(self.upower.stop)
        self.start_upower()
        self.server = SstpServer(port=self.sstp_port).start()
        self.addCleanup(self.server.stop)
        self.program = Program(self.session, Context.build_dir,
                               os.path.join(self.folder, "prog"), self.short_name).install()
        self.program.write_message_table()
        self.addCleanup(self._tear_down_program)

    def start_upower(self):
        self.upower.start(on_battery=self.start_on_battery, percentage=self.start_percentage)

    def make_session(self):
        """The session the scenario runs in: the suite's X session unless a scenario brings its
        own desktop."""
        return Context.session

    def make_desktop(self):
        return Desktop(self.session, Context.screenshot_dir)

    def _tear_down_program(self):
        # Every scenario leaves a picture of how it ended, passed or not.
        try:
            self.shot("end")
        except Exception:
            pass
        self.program.stop()

    # ---- steps ----
    def without_xembed_tray(self):
        """Stops the session's XEmbed tray (trayer) for this test; it runs again after."""
        if not self.session.has_xembed_tray:
            return
        self.session.stop_trayer()
        self.addCleanup(self.session.start_trayer)

    def shot(self, step):
        self.shots += 1
        return self.desktop.screenshot(self.short_name, "%02d-%s" % (self.shots, step))

    def write_settings(self, **changes):
        self.program.write_settings(settings_lines(self.server.port, **changes))

    def start_program(self, timeout=15.0, env_changes=None):
        """Starts the program and waits for the widget on the screen; returns its window."""
        env = dict(self.upower.program_env()) if self.upower_daemon else {}
        env.update(env_changes or {})
        self.program.start(env)
        try:
            self.widget = self.desktop.wait_window(WIDGET_TITLE, pid=self.program.pid,
                                                   timeout=timeout)
        except TimeoutError:
            raise AssertionError("the widget did not appear; program output:\n" +
                                 self.program.output() + self.missing_widget_facts())
        return self.widget

    def missing_widget_facts(self):
        """What the display and the process looked like when the widget did not come."""
        facts = []
        process = self.program.process
        status = process.popen.poll()
        facts.append("process %d: %s" % (process.pid, "running" if status is None
                                         else "ended with status %s" % status))
        session = self.session
        for window in self.desktop.search(pid=self.program.pid, visible=False):
            facts.append(session.output(["xwininfo", "-id", str(window)], check=False).strip())
        facts.append("WM_S0 owner: %#x" % session.window_manager())
        facts.append("session processes: " + ", ".join(
            "%s(%d%s)" % (p.name, p.pid, "" if p.running() else " ended")
            for p in session.processes))
        facts.append(session.output(["xlsclients", "-a", "-l"], check=False))
        facts.append(session.output(["ps", "-eo", "pid,ppid,stat,etime,args", "--forest"],
                                    check=False))
        if shutil.which("gdb"):
            # The program's threads, and the window manager's: it maps the widget.
            wanted = [process] if status is None else []
            wanted += [p for p in session.processes
                       if p.running() and (p.argv[:1] == ["openbox"] or p.name.endswith("-wm"))]
            for p in wanted:
                facts.append("stack of %s:\n" % p.name + session.output(
                    ["gdb", "-p", str(p.pid), "-batch", "-nx", "-ex", "thread apply all bt 25"],
                    check=False, timeout=60))
        return "\n--- at the timeout ---\n" + "\n".join(facts)

    def widget_geometry(self):
        return self.desktop.geometry(self.widget)

    def widget_shown(self):
        return bool(self.desktop.search(name="^%s$" % WIDGET_TITLE, pid=self.program.pid))

    def wait_on_screen(self, device, what):
        """Waits until the widget is at device (screen pixels)."""
        seen = []

        def there():
            g = self.widget_geometry()
            seen.append((g.x, g.y))
            return seen[-1] == tuple(device)
        try:
            wait_until(there, 5, what=what)
        except TimeoutError:
            raise AssertionError("%s: the widget is at %r, not at %r" % (what, seen[-1], device))

    def assert_file(self, place, what):
        """The settings file holds place (logical pixels) as exactly as single-precision twips
        hold it."""
        saved = saved_place(self.program.read_settings())
        self.assertIsNotNone(saved, "no place in the file %s" % what)
        self.assertLessEqual(max(abs(saved[0] - place[0] * 15), abs(saved[1] - place[1] * 15)),
                             0.01, "the file %s holds %r, not %r" % (what, saved, (
                                 place[0] * 15, place[1] * 15)))

    def on_widget(self, x, y):
        """A point of the widget's face, in screen pixels."""
        g = self.widget_geometry()
        return g.x + x, g.y + y

    def click_widget(self, button=1, modifiers=(), at=(12, 10)):
        # (12, 10) lies on the caption row, away from the bar row, which takes no clicks.
        x, y = self.on_widget(*at)
        self.desktop.click(x, y, button=button, modifiers=modifiers)

    def wait_window(self, title, timeout=10.0):
        return self.desktop.wait_window(title, pid=self.program.pid, timeout=timeout)

    def click_in(self, window, x, y, button=1):
        """A click at a place of a window's client area, in pixels."""
        g = self.desktop.geometry(window)
        self.desktop.click(g.x + x, g.y + y, button=button)

    def double_click_in(self, window, x, y):
        g = self.desktop.geometry(window)
        self.desktop.double_click(g.x + x, g.y + y)

    def wait_requests(self, count, timeout=10.0):
        return self.server.wait_requests(count, timeout)

    def no_request_for(self, already, duration=1.5):
        """True if no request beyond the first `already` comes within duration."""
        return stays_false(lambda: len(self.server.requests()) > already, duration)

    def expect_request(self, index, script, **kw):
        """Waits for request number `index` (from 0) and checks its bytes exactly."""
        got = self.wait_requests(index + 1)[index]
        self.assertEqual(got, request_bytes(script, **kw),
                         "request %d on the wire, as code page 932 text: %s"
                         % (index, got.decode("cp932", errors="replace")))
        return got

    def expect_greeting(self, key="InPowerSourceStart", percent=None, **kw):
        percent = self.start_percentage if percent is None else percent
        return self.expect_request(0, spoken_script(key, percent), **kw)

    def assert_centred(self, window, tolerance=40):
        g = self.desktop.geometry(window)
        sw, sh = self.session.SCREEN
        cx, cy = g.centre
        self.assertLessEqual(abs(cx - sw // 2), tolerance, "window %r not centred" % g)
        self.assertLessEqual(abs(cy - sh // 2), tolerance, "window %r not centred" % g)

    def active_window(self):
        """The window the window manager says has the focus (_NET_ACTIVE_WINDOW), or 0."""
        out = self.session.output(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else 0

    def assert_focus_stays(self, window, what):
        self.assertTrue(stays_false(lambda: self.active_window() != window, 1.5),
                        "%s took the keyboard focus (active window %d, was %d)" % (
                            what, self.active_window(), window))

    def icon_held(self):
        """Whether a tray holds the program's icon: registered with a StatusNotifierWatcher, or
        embedded (a window of the program's other than the widget inside another's)."""
        if self.desktop.tray_icon_of(self.program.pid):
            return True
        view = StatusNotifierView(self.session)
        try:
            if view.item_of(self.program.pid):
                return True
        finally:
            view.close()
        for window in self.desktop.search(pid=self.program.pid, visible=False):
            info = self.session.output(["xwininfo", "-id", str(window), "-tree"], check=False)
            lines = info.strip().splitlines()
            if not lines or '"%s"' % WIDGET_TITLE in lines[0]:
                continue
            parent = [line for line in lines if "Parent window id:" in line]
            if parent and "(the root window)" not in parent[0]:
                return True
        return False

    def hide_widget(self):
        # A click hides the widget only into a tray that holds the icon, which comes a moment
        # after the widget: a user clicks once the icon is there.
        wait_until(self.icon_held, 10, what="the icon in a tray")
        self.click_widget()
        wait_until(lambda: not self.widget_shown(), 3, what="the widget to hide")

    def second_start(self):
        """Starts the program again, as a second click in a menu does: it must end at once,
        having handed over to the running one. Returns its stderr."""
        env = dict(self.session.env)
        env.update(self.program.env)
        env["QT_QPA_PLATFORM"] = "xcb"
        later = self.session.spawn(self.short_name + "-second-start", [self.program.executable],
                                   env=env)
        status = later.wait(15)
        self.session.forget(later)
        later.stop()
        self.assertEqual(status, 0, "the second start did not end at once")
        with open(later.log_path, errors="replace") as f:
            return f.read()

    def end_with_shift_click(self):
        self.click_widget(modifiers=("shift",))
        return self.program.wait_exit(10)

    def read_log(self):
        """The log window's text, as a user copies it: Ctrl + left click on the widget, then
        select all and copy in the log."""
        self.click_widget(modifiers=("ctrl",))
        log = self.wait_window(LOG_TITLE)
        self.desktop.activate(log)
        self.click_in(log, px(6855) // 2, px(3615) // 2)
        self.desktop.key("ctrl+a")
        self.desktop.key("ctrl+c")
        text = wait_until(lambda: self.desktop.clipboard(), 5, what="the log on the clipboard")
        return text.replace("\r\n", "\n")

    def widget_image(self):
        g = self.widget_geometry()
        return self.desktop.grab().crop(g.x, g.y, g.width, g.height)

    def face_mismatch(self, face_bmp, image=None):
        """Why the widget does not show the face picture, or None when it does: its size and
        its four corners (where no label lies) must match."""
        face = Image.from_bmp(face_bmp)
        image = image or self.widget_image()
        if (image.width, image.height) != (face.width, face.height):
            return "the widget is %dx%d, its face %dx%d" % (image.width, image.height,
                                                          face.width, face.height)
        for x, y in ((1, 1), (face.width - 2, 1), (1, face.height - 2),
                     (face.width - 2, face.height - 2)):
            if image.pixel(x, y) != face.pixel(x, y):
                return "widget pixel %d,%d is %r, the face's %r" % (x, y, image.pixel(x, y),
                                                                    face.pixel(x, y))
        return None

    def assert_face(self, face_bmp, image=None):
        mismatch = self.face_mismatch(face_bmp, image)
        self.assertIsNone(mismatch, mismatch)


class NoTrayRow:
    """The program started where no tray is: one line on stderr and in the log says how to end
    it and where the settings are, and a plain click keeps the widget on the screen. A desktop
    stops its tray before calling check_no_tray_at_start."""

    def check_no_tray_at_start(self):
        self.write_settings()
        self.start_program()
        wait_until(lambda: NO_TRAY_LINE in self.program.output(), 5, what="the no-tray line")
        self.assertEqual(self.program.output().count(NO_TRAY_LINE), 1, self.program.output())
        self.assertIn(NO_TRAY_LINE, self.read_log())
        self.desktop.key("Escape")
        # A plain click keeps the widget: nothing could bring it back.
        self.click_widget()
        self.assertTrue(stays_false(lambda: not self.widget_shown(), 1.0))


class DragRow:
    """A drag of a known distance in 3, 12 and 60 steps, one after the other: the widget's move
    equals the pointer's each time. A desktop whose pointer is not the X server's own says how
    to drag (drag_pointer)."""

    DRAG = (60, 30)
    # A point on the face away from the caption's click area; the press must start a drag.
    GRAB = (20, 30)

    def drag_pointer(self, x, y, dx, dy, steps):
        self.desktop.drag(x, y, dx, dy, steps=steps)

    def start_for_drag(self):
        self.write_settings(WindowPositionLeft=6000, WindowPositionTop=4500)
        self.start_program()

    def test_drag_lands_to_the_pixel(self):
        self.start_for_drag()
        for steps, sign in ((3, 1), (12, -1), (60, 1)):
            before = self.widget_geometry()
            dx, dy = sign * self.DRAG[0], sign * self.DRAG[1]
            x, y = self.on_widget(*self.GRAB)
            self.drag_pointer(x, y, dx, dy, steps)
            target = (before.x + dx, before.y + dy)
            seen = []

            def landed():
                g = self.widget_geometry()
                seen.append((g.x, g.y))
                return seen[-1] == target
            try:
                wait_until(landed, 5, what="the drag to end")
            except TimeoutError:
                try:
                    self.shot("drag-%d" % steps)
                except Exception:
                    pass  # (Xwayland gives no picture of its root)
                raise AssertionError("a drag by %d,%d in %d steps from %d,%d left the widget "
                                     "at %r, not at %r" % (dx, dy, steps, before.x, before.y,
                                                           seen[-1], target))
            self.assertTrue(self.widget_shown(), "a drag hid the widget")
        self.assertTrue(self.program.running())


class DragRoundsRow:
    """Ten rounds of drags at a scale, each pressed between logical pixels (odd device
    offsets) and ending where it began: an odd move there and back, a small one there and
    back, and one out and back with no net travel. After each drag the widget is where the
    pointer says to the device pixel; after ten rounds it has not crept, in the file and at
    the next start. A row says where the widget starts on the screen (rounds_start)."""

    # (device pixels) the pointer's path from the press, and where on the face it presses.
    ROUND = [([(58, 30), (116, 61), (173, 91)], (31, 21)),
             ([(-58, -30), (-116, -61), (-173, -91)], (47, 33)),
             ([(3, 2), (7, 5)], (33, 45)),
             ([(-3, -2), (-7, -5)], (61, 23)),
             ([(25, 15), (41, 27), (17, 9), (0, 0)], (45, 31))]
    # (logical pixels) where the rounds start: clear of a bottom panel at 2x.
    ROUNDS_PLACE = (300, 200)

    def rounds_start(self, place):
        """Where the widget stored at place shows (screen pixels), once it is there."""
        raise NotImplementedError

    def test_ten_rounds_leave_no_creep(self):
        place = self.ROUNDS_PLACE
        # (A screen row's program environment sets its scale.)
        env = getattr(self, "env", None)
        self.write_settings(WindowPositionLeft=place[0] * 15, WindowPositionTop=place[1] * 15)
        self.start_program(env_changes=env)
        start = device = self.rounds_start(place)
        for round_ in range(1, 11):
            for path, grab in self.ROUND:
                press = (device[0] + grab[0], device[1] + grab[1])
                self.desktop.move_pointer(*press)
                self.desktop._xdotool("mousedown", 1)
                try:
                    for dx, dy in path:
                        time.sleep(0.03)
                        self.desktop.move_pointer(press[0] + dx, press[1] + dy)
                    time.sleep(0.05)
                finally:
                    self.desktop._xdotool("mouseup", 1)
                device = (device[0] + path[-1][0], device[1] + path[-1][1])
                self.wait_on_screen(device, "round %d, a drag by %d,%d pressed at %d,%d" % (
                    round_, path[-1][0], path[-1][1], grab[0], grab[1]))
        self.assertEqual(device, start)
        self.assertEqual(self.program.terminate(), 0)
        self.assert_file(place, "after ten rounds")
        self.start_program(env_changes=env)
        self.wait_on_screen(start, "at the next start")


class OnXfwm:
    """A scenario in an X session of its own run by Xfce's window manager, xfwm4. (Swapping
    window managers in the shared session, xfwm4 in openbox's place and back, left openbox
    now and then managing no new window: every later scenario of the session failed.)"""

    def make_session(self):
        if not shutil.which("xfwm4"):
            self.fail("xfwm4 is not installed (sh tools/test-deps.sh)")
        name = "%s.%s" % (type(self).__name__, self._testMethodName.replace("test_", ""))
        session = XfwmSession(os.path.join(Context.session.run_dir, "xfwm", name))
        try:
            session.start()
        finally:
            self.addCleanup(session.stop)
        return session


class FewStepDragRow:
    """Drags as a pen, a touchpad's tap-and-drag or a flick give them: a press, one to three
    motions to ±150,±90 from it, a release; paced, or press to release within 10 ms; grabbed
    in the middle of the face and 5 px from the edge the drag pulls out of (its first motion
    carries the pointer off the widget). Each time the widget moves by as much as the pointer
    and stays shown. A desktop whose pointer is not the X server's own says how to drag
    (few_step_drag) and where the pointer ended (pointer_travel)."""

    FLICK = (150, 90)
    # Seconds from one event to the next: 1 ms puts every drag's press and release within
    # 5 ms, 3 ms a 1- or 2-step one within 10 ms.
    PACES = (0.001, 0.003, 0.05, 0.5)
    FACE = (150, 92)

    def few_step_drag(self, x, y, dx, dy, steps, pace):
        self.desktop.quick_drag(x, y, dx, dy, steps, pace)

    def pointer_travel(self, press, dx, dy):
        return dx, dy

    def start_for_few_step_drags(self):
        self.write_settings(WindowPositionLeft=6000, WindowPositionTop=4500)
        self.start_program()

    def grab_point(self, grab, dx, dy):
        """Where on the face a drag grabs: its middle, or 5 px from the edge it pulls out of
        (away from the bar row, which takes no press)."""
        if grab == "middle":
            return self.FACE[0] // 2, 40
        return (self.FACE[0] - 5 if dx > 0 else 4), 30

    def test_few_step_drags_land_to_the_pixel(self):
        self.start_for_few_step_drags()
        missed = []
        sign = 1
        for steps in (1, 2, 3):
            for pace in self.PACES:
                for grab in ("middle", "edge"):
                    dx, dy = sign * self.FLICK[0], sign * self.FLICK[1]
                    sign = -sign
                    before = self.widget_geometry()
                    gx, gy = self.grab_point(grab, dx, dy)
                    press = (before.x + gx, before.y + gy)
                    self.few_step_drag(press[0], press[1], dx, dy, steps, pace)
                    tx, ty = self.pointer_travel(press, dx, dy)
                    target = (before.x + tx, before.y + ty)
                    seen = []

                    def landed():
                        if not self.widget_shown():
                            return True
                        g = self.widget_geometry()
                        seen.append((g.x, g.y))
                        return seen[-1] == target
                    what = "%d step(s) by %d,%d, %g ms apart, grabbed %s" % (
                        steps, dx, dy, pace * 1000, "in the middle" if grab == "middle" else
                        "5 px from the edge")
                    try:
                        wait_until(landed, 3, what="the drag to land")
                    except TimeoutError:
                        missed.append("%s: at %r, not %r" % (what, seen[-1], target))
                    if not self.widget_shown():
                        self.fail("a drag of %s hid the widget (missed before: %s)" % (
                            what, missed))
        self.assertFalse(missed, "%d of %d drags missed:\n  %s" % (
            len(missed), 6 * len(self.PACES), "\n  ".join(missed)))
        self.assertTrue(self.program.running())
