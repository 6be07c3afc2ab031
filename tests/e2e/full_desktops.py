"""Whole desktops for the desktop command (tools/desktop-test.sh): GNOME Shell on X11, with and
without its AppIndicator extension, as a user has it.

A session has the interface of harness.Session (spawn, run, output, env), so the UPower mock,
the program and the scenarios run in it unchanged. It adds a logind mock on the system bus,
dconf on the session bus (GNOME's settings) and the shell in place of openbox and trayer.
"""

import json
import os
import re
import shutil
import tempfile
import time

import subprocess

import harness
import wayland
from desktop import Desktop, Image
from harness import HarnessError, wait_until
from program import saved_place
from scenario import Context, DragRoundsRow, Scenario
from scenario import NO_TRAY_LINE  # noqa: F401 (desktop_gnome's)

APPINDICATOR = "ubuntu-appindicators@ubuntu.com"


class FullSession(harness.Session):
    """A whole desktop on an Xvfb: its helpers start detached from what the suite started,
    and are stopped, by their ids, with it."""

    SCREEN = (1280, 800)

    def start(self):
        wayland._become_subreaper()
        # A short folder for the buses' sockets: a unix socket's path has a small limit.
        self.sockets = tempfile.mkdtemp(prefix="tovarin-desk-")
        return super().start()

    def stop(self):
        sessions = {process.pid for process in self.processes}
        super().stop()
        wayland._reap(wayland._orphans_of(sessions))
        shutil.rmtree(self.sockets, ignore_errors=True)

    def status_notifier_host(self):
        try:
            return super().status_notifier_host()
        except subprocess.TimeoutExpired:
            return False

    def socket_dir(self):
        return self.sockets

    def _start_trayer(self):
        pass

    def _base_env(self):
        env = super()._base_env()
        # The program's one-widget socket and the shell's own live in the runtime folder.
        os.chmod(self.sockets, 0o700)
        env["XDG_RUNTIME_DIR"] = self.sockets
        return env


class NestedSession:
    """A compositor that draws into a window of the session's Xvfb (outer_display) and reads
    its pointer and keys there."""

    outer_display = None

    def outer(self, *args, check=False):
        """Output of a command on the outer X server."""
        return self.output(["env", "DISPLAY=" + self.outer_display] + [str(a) for a in args],
                           check=check)

    def nested_origin(self):
        """Where the compositor's window is on the outer display (its one top-level of the
        screen's size)."""
        tree = self.outer("xwininfo", "-root", "-children")
        for line in tree.splitlines():
            match = re.search(r"0x[0-9a-f]+ .*: \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", line)
            if match and (int(match.group(1)), int(match.group(2))) == tuple(self.SCREEN):
                return int(match.group(3)), int(match.group(4))
        raise HarnessError("no window of the compositor on the outer display:\n" + tree)


class GnomeX11Session(FullSession):
    """gnome-shell --x11 on an Xvfb, its settings in a dconf of its own."""

    extension = False
    scale = 1

    def _start_openbox(self):
        self._start_shell_prelude()
        self.env["XDG_SESSION_TYPE"] = "x11"
        self.shell = self.spawn("gnome-shell", ["gnome-shell", "--x11", "--replace",
                                                "--sm-disable"])
        self._shell_started()

    def _start_shell_prelude(self):
        """logind, dconf and GNOME's settings: what the shell reads at its start."""
        self.spawn("logind", [harness.PYTHON, "-m", "dbusmock", "--system", "--template",
                              "logind"])
        self.run(["gdbus", "wait", "--system", "--timeout", "10", "org.freedesktop.login1"])
        self.spawn("dconf-service", ["/usr/libexec/dconf-service"])
        self.run(["gdbus", "wait", "--session", "--timeout", "10", "ca.desrt.dconf"])
        settings = [
            ("org.gnome.shell", "welcome-dialog-last-shown-version", "'99'"),
            ("org.gnome.desktop.screensaver", "lock-enabled", "false"),
            ("org.gnome.desktop.session", "idle-delay", "uint32 0"),
            ("org.gnome.shell", "enabled-extensions",
             "['%s']" % APPINDICATOR if self.extension else "@as []"),
        ]
        if self.scale != 1:
            settings.append(("org.gnome.desktop.interface", "scaling-factor",
                             "uint32 %d" % self.scale))
        for schema, key, value in settings:
            self.gsettings(schema, key, value)
        self.env["XDG_CURRENT_DESKTOP"] = "GNOME"
        self.env["XDG_SESSION_DESKTOP"] = "gnome"

    def _shell_started(self):
        wait_until(lambda: self._xlib.selection_owner(self.display, "WM_S0"), 30,
                   what="mutter to manage the screen")
        wait_until(lambda: "GNOME Shell started" in self.shell_log(), 30,
                   what="the shell to start")
        if self.extension:
            wait_until(self.status_notifier_host, 15,
                       what="the AppIndicator extension's watcher and host")
        if self.scale != 1:
            # What puts Xft.dpi into the X resources for the scale, as in a GNOME session; it
            # asks the shell for the displays.
            self.spawn("gsd-xsettings", ["/usr/libexec/gsd-xsettings"])
            wait_until(lambda: "Xft.dpi:\t%d" % (96 * self.scale) in self.output(
                ["xrdb", "-query"], check=False), 15, what="Xft.dpi from gsd-xsettings")
        self._close_overview(["xdotool", "key", "Escape"])

    def _close_overview(self, escape):
        """The shell opens the overview at start; one Escape closes it. Until the overview has
        gone the top bar is see-through: a picture of it then is not the bar a user sees."""
        wait_until(self.overview_shown, 15, what="the overview at the shell's start")
        self.run(escape)
        wait_until(lambda: not self.overview_shown(), 10, what="the overview to close")

    def overview_shown(self):
        return "true" in self.output(
            ["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
             "/org/gnome/Shell", "--method", "org.freedesktop.DBus.Properties.Get",
             "org.gnome.Shell", "OverviewActive"], check=False)

    def gsettings(self, schema, key, value):
        self.run(["gsettings", "set", schema, key, value])

    def shell_log(self):
        with open(self.log_path("gnome-shell"), errors="replace") as f:
            return f.read()

    def disable_extension(self):
        self.gsettings("org.gnome.shell", "enabled-extensions", "@as []")
        wait_until(lambda: not self.status_notifier_host(), 10, what="the extension to go")


class PlasmaX11Session(FullSession):
    """startplasma-x11 as a display manager starts it: kwin, ksmserver, kded5 (with the
    StatusNotifierWatcher), plasmashell with its bottom panel. Plasma's services are started
    by D-Bus activation, so the session bus reads the system's service folders."""

    scale = 1

    def start_bus(self, kind, name=None):
        if kind != "session":
            return super().start_bus(kind, name)
        plain = harness._BUS_CONFIG
        harness._BUS_CONFIG = plain.replace(
            "<auth>EXTERNAL</auth>", "<auth>EXTERNAL</auth>\n  <standard_session_servicedirs/>")
        try:
            return super().start_bus(kind, name)
        finally:
            harness._BUS_CONFIG = plain

    def _start_openbox(self):
        self.spawn("logind", [harness.PYTHON, "-m", "dbusmock", "--system", "--template",
                              "logind"])
        self.run(["gdbus", "wait", "--system", "--timeout", "10", "org.freedesktop.login1"])
        config = self.env["XDG_CONFIG_HOME"]
        # The log-in splash covers the screen for the session's first seconds and takes the
        # clicks meant for the windows below it.
        with open(os.path.join(config, "ksplashrc"), "w") as f:
            f.write("[KSplash]\nEngine=none\nTheme=None\n")
        if self.scale != 1:
            # The scale as the display settings write it.
            with open(os.path.join(config, "kdeglobals"), "w") as f:
                f.write("[KScreen]\nScaleFactor=%g\nScreenScaleFactors=screen=%g;\n" % (
                    self.scale, self.scale))
            with open(os.path.join(config, "kcmfonts"), "w") as f:
                f.write("[General]\nforceFontDPI=%d\n" % (96 * self.scale))
        self.env.update({"XDG_SESSION_DESKTOP": "KDE", "DESKTOP_SESSION": "plasma"})
        self._start_plasma()
        wait_until(self.status_notifier_host, 60, what="plasmashell's system tray")
        # The program starts with plasmashell's environment, as one started from its menu.
        shell = wait_until(self.plasmashell, 10, what="plasmashell")
        with open("/proc/%d/environ" % shell, "rb") as f:
            values = dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)
        # As it is, to start plasmashell again later.
        self.shell_environ = {key.decode(errors="replace"): value.decode(errors="replace")
                              for key, value in values.items()}
        for key in self.SHELL_ENV:
            if key in values:
                self.env[key.decode()] = values[key].decode()
        self._shell_env_read()

    def _shell_env_read(self):
        pass

    SHELL_ENV = (b"SESSION_MANAGER", b"XDG_CURRENT_DESKTOP", b"QT_AUTO_SCREEN_SCALE_FACTOR",
                 b"QT_SCREEN_SCALE_FACTORS", b"KDE_FULL_SESSION")

    def _start_plasma(self):
        self.env["XDG_SESSION_TYPE"] = "x11"
        self.plasma = self.spawn("startplasma-x11", ["startplasma-x11"])
        wait_until(lambda: self._xlib.selection_owner(self.display, "WM_S0"), 60,
                   what="kwin to manage the screen")

    def kwin_windows(self, then=""):
        """kwin's record of its windows (caption, resourceClass, active, desktopWindow, dock,
        keepAbove, skipTaskbar, windowId for X windows, pid, frame as x, y, width, height in
        kwin's logical pixels), as a kwin script prints it into the session's log; then is
        script text run after, with each window as c."""
        self._scripts = getattr(self, "_scripts", 0) + 1
        marker = "tovarin-windows-%d" % self._scripts
        script = os.path.join(self.run_dir, marker + ".js")
        with open(script, "w") as f:
            f.write("workspace.clientList().forEach(function (c) { print('%s ' + JSON.stringify("
                    "{caption: c.caption, resourceClass: String(c.resourceClass), active: "
                    "c.active, desktopWindow: c.desktopWindow, dock: c.dock, keepAbove: "
                    "c.keepAbove, skipTaskbar: c.skipTaskbar, windowId: c.windowId, pid: "
                    "c.pid, frame: [c.frameGeometry.x, c.frameGeometry.y, "
                    "c.frameGeometry.width, c.frameGeometry.height]})); %s });\n"
                    "print('%s end');\n" % (marker, then, marker))
        scripting = ["qdbus", "org.kde.KWin", "/Scripting"]
        self.run(scripting + ["org.kde.kwin.Scripting.loadScript", script, marker])
        try:
            self.run(scripting + ["org.kde.kwin.Scripting.start"])

            def printed():
                with open(self.plasma.log_path, errors="replace") as f:
                    lines = [line.split(marker + " ", 1)[1] for line in f
                             if marker + " " in line]
                return lines if lines and lines[-1].strip() == "end" else None
            lines = wait_until(printed, 5, what="kwin's list of windows")
        finally:
            self.run(scripting + ["org.kde.kwin.Scripting.unloadScript", marker], check=False)
        return [json.loads(line) for line in lines[:-1]]

    def kwin_activate(self, pid):
        """Asks kwin to give the focus to the window of that process, as a click on it or
        the task bar does."""
        self.kwin_windows(then="if (c.pid == %d) workspace.activeClient = c;" % pid)

    def plasmashell(self):
        """The pid of this session's plasmashell (the one on this session's bus)."""
        bus = self.env["DBUS_SESSION_BUS_ADDRESS"].encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/comm" % entry) as f:
                    if f.read().strip() != "plasmashell":
                        continue
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if bus in f.read():
                        return int(entry)
            except OSError:
                continue
        return None

    def stop_plasmashell(self):
        pid = self.plasmashell()
        if pid:
            os.kill(pid, 15)
            wait_until(lambda: self.plasmashell() is None, 10, what="plasmashell to end")

    def start_plasmashell(self, name="plasmashell-again"):
        """plasmashell started again, as a user does from a terminal after it ended."""
        self.spawn(name, ["plasmashell"], env=dict(self.shell_environ))
        wait_until(self.plasmashell, 15, what="plasmashell to start")


class PlasmaWaylandSession(NestedSession, PlasmaX11Session):
    """startplasma-wayland as a display manager starts it, kwin_wayland drawing into a window
    of the Xvfb (its X11 backend) instead of onto a graphics card: the Xvfb's pointer and keys
    are kwin's input, the program and the scenario's windows run on kwin's Xwayland.
    plasma_session starts kwin through kwin_wayland_wrapper, which makes the Wayland and X11
    sockets and starts kwin_wayland from PATH; a kwin_wayland first on PATH adds the backend's
    display and size and runs a plain copy of the binary (the installed one carries a file
    capability that exec refuses here)."""

    SHELL_ENV = PlasmaX11Session.SHELL_ENV + (b"DISPLAY", b"XAUTHORITY", b"WAYLAND_DISPLAY")

    def _start_plasma(self):
        self.outer_display = self.display
        stand_in = os.path.join(self.run_dir, "bin")
        os.makedirs(stand_in, exist_ok=True)
        # (kwin's own platform plugin refuses a binary of another name.)
        os.makedirs(os.path.join(stand_in, "plain"), exist_ok=True)
        plain = os.path.join(stand_in, "plain", "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), plain)
        os.chmod(plain, 0o755)
        with open(os.path.join(stand_in, "kwin_wayland"), "w") as f:
            f.write("#!/bin/sh\nexec %s --x11-display %s --width %d --height %d \"$@\"\n" % (
                plain, self.outer_display, self.SCREEN[0], self.SCREEN[1]))
        os.chmod(os.path.join(stand_in, "kwin_wayland"), 0o755)
        env = dict(self.env)
        env["PATH"] = stand_in + ":" + env["PATH"]
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.plasma = self.spawn("startplasma-wayland", ["startplasma-wayland"], env=env)

    def _shell_env_read(self):
        self.display = self.env["DISPLAY"]
        wait_until(lambda: "window id #" in self.output(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), 30,
            what="kwin's X window manager on Xwayland")
        # kwin activates plasmashell's desktop window when it comes, after the tray: a window
        # the user focuses before that loses the focus to it. A user logs in, then works.
        wait_until(lambda: any(w["desktopWindow"] and w["active"] for w in self.kwin_windows()),
                   30, interval=0.2, what="plasmashell's desktop to be shown")
        if self.scale != 1:
            # As the display settings do it after log-in (kscreen resets an output it has no
            # saved configuration for when the session starts).
            outputs = re.findall(r"Output: \d+ (\S+)", re.sub(r"\x1b\[[0-9;]*m", "", self.output(
                ["kscreen-doctor", "-o"])))
            self.run(["kscreen-doctor"] + ["output.%s.scale.%g" % (name, self.scale)
                                           for name in outputs])
            wait_until(lambda: "Xft.dpi:\t%d" % (96 * self.scale) in self.output(
                ["xrdb", "-query"], check=False), 15, what="Xft.dpi on Xwayland")


class NestedDesktop(Desktop):
    """The desktop of a compositor drawn into a window of the outer X server: the windows are
    its Xwayland's, the pointer, the keys and the pictures are the outer server's (what the
    compositor reads and draws). Places are the compositor's, as on Xwayland."""

    # xdotool commands that act on the pointer or the keyboard (key with --window sends its
    # events to an Xwayland window itself).
    INPUT = {"mousemove", "mousedown", "mouseup", "click", "keydown", "keyup", "type",
             "getmouselocation"}

    def _xdotool(self, *args, check=True):
        if args[0] not in self.INPUT and not (args[0] == "key" and "--window" not in args):
            return super()._xdotool(*args, check=check)
        args = list(args)
        if args[0] == "mousemove":
            ox, oy = self.session.nested_origin()
            args[1:3] = [ox + int(args[1]), oy + int(args[2])]
        return self.session.outer("xdotool", *args, check=check)

    def pointer(self):
        x, y = super().pointer()
        ox, oy = self.session.nested_origin()
        return x - ox, y - oy

    def quick_drag(self, x, y, dx, dy, steps, pace, display=None, origin=None):
        return super().quick_drag(x, y, dx, dy, steps, pace, self.session.outer_display,
                                  self.session.nested_origin())

    def grab(self):
        ox, oy = self.session.nested_origin()
        data = self.session.run(["env", "DISPLAY=" + self.session.outer_display, "import",
                                 "-window", "root", "-depth", "8", "ppm:-"]).stdout
        return Image.from_ppm(data).crop(ox, oy, *self.session.SCREEN)


class FocusRows:
    """The focus kept where the user types, at the widget's start and when a later start's
    hand-over brings the hidden widget back at its place."""

    def test_focus_kept_at_start(self):
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        typing = self.typing_window()
        self.start_program()
        self.assert_focus_stays(typing, "the widget's start")

    def test_focus_kept_at_hand_over(self):
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        self.start_program()
        place = self.widget_geometry()
        self.hide_widget()
        typing = self.typing_window()
        self.second_start()
        wait_until(self.widget_shown, 5, what="the hand-over to show the widget")
        self.assert_focus_stays(typing, "the hand-over")
        g = self.widget_geometry()
        self.assertEqual((g.x, g.y), (place.x, place.y))


class PlaceKeptRow:
    """A stored place kept to the pixel over five starts without a move, on a desktop at a
    scale."""

    def test_stored_place_kept_over_five_starts(self):
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        stored = self.program.read_settings()
        for start in range(1, 6):
            self.start_program()
            self.shot("start-%d" % start)
            self.assertEqual(self.program.terminate(), 0)
            self.assertEqual(saved_place(self.program.read_settings()), (9000, 6000),
                             "saved after start %d" % start)
        self.assertEqual(self.program.read_settings(), stored)


class FullDesktopScenario(Scenario):
    """A scenario on a whole desktop of its own; subclasses name the session's class."""

    session_class = None
    desktop_class = Desktop
    folder = "desktops"

    def make_session(self):
        name = "%s.%s" % (type(self).__name__, self._testMethodName.replace("test_", ""))
        session = self.session_class(os.path.join(Context.session.run_dir, self.folder, name))
        session.start()
        self.addCleanup(session.stop)
        return session

    def make_desktop(self):
        return self.desktop_class(self.session, Context.screenshot_dir)

    # ---- the user's steps on GNOME ----
    def typing_window(self):
        process = self.session.spawn(self.short_name + "-typing", [
            "xev", "-name", "Typing here", "-geometry", "300x150+700+500", "-event", "focus"])
        self.addCleanup(lambda: (process.stop(), self.session.forget(process)))
        window = self.desktop.wait_window("Typing here")
        wait_until(lambda: self.active_window() == window, 10,
                   what="mutter to give the typing window the focus")
        return window

    def start_program(self, timeout=15.0, env_changes=None):
        widget = super().start_program(timeout, env_changes)
        # mutter and kwin take a window over a moment after the X server maps it (they list it
        # in _NET_CLIENT_LIST then); a click in the first second after that was seen to reach
        # neither the manager nor the widget (a hand does not click that soon).
        wait_until(lambda: "0x%x" % widget in self.session.output(
            ["xprop", "-root", "_NET_CLIENT_LIST"], check=False), 5,
            what="the window manager to manage the widget")
        time.sleep(1.0)
        return widget

    def top_bar(self):
        return self.desktop.grab().crop(0, 0, self.session.SCREEN[0], 30)

    def icon_place(self, before, timeout=10.0):
        """The centre of what the program's icon added to the top bar (compared with the bar
        before it came)."""
        def changed():
            bar = self.top_bar()
            xs = [x for x in range(bar.width // 2 + 100, bar.width)
                  if any(bar.pixel(x, y) != before.pixel(x, y) for y in range(4, 26))]
            if not xs:
                return None
            # The leftmost new thing: the shell's own indicators (the battery's) sit right of
            # the items of the extension and may change too.
            end = xs[0]
            for x in xs[1:]:
                if x - end > 4:
                    break
                end = x
            return ((xs[0] + end) // 2, 15)
        return wait_until(changed, timeout, what="the program's icon in the top bar")


class GnomeScenario(FullDesktopScenario):
    session_class = GnomeX11Session
    folder = "gnome"


class GnomeWaylandSession(NestedSession, GnomeX11Session):
    """gnome-shell --wayland --nested in a window of the Xvfb, with its Xwayland; the program
    and the windows of the scenario run on that Xwayland. (Pointer and keys would come from
    the outer Xvfb; the rows here need none.)"""

    def _start_openbox(self):
        self.outer_display = self.display
        self._start_shell_prelude()
        env = dict(self.env)
        env["MUTTER_DEBUG_DUMMY_MODE_SPECS"] = "%dx%d" % self.SCREEN
        self.shell = self.spawn("gnome-shell", [
            "gnome-shell", "--wayland", "--nested", "--wayland-display=tovarin-wl",
            "--sm-disable"], env=env)
        number = wait_until(self._xwayland_display, 30, what="the shell's Xwayland display")
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        self.env["WAYLAND_DISPLAY"] = "tovarin-wl"
        self.env["XDG_SESSION_TYPE"] = "wayland"
        auth = wait_until(lambda: [n for n in os.listdir(self.sockets)
                                   if n.startswith(".mutter-Xwaylandauth.")], 10,
                          what="Xwayland's authority file")
        self.env["XAUTHORITY"] = os.path.join(self.sockets, auth[0])
        wait_until(lambda: "GNOME Shell started" in self.shell_log(), 30,
                   what="the shell to start")
        if self.extension:
            wait_until(self.status_notifier_host, 15,
                       what="the AppIndicator extension's watcher and host")
        # (Asked through xprop: Xwayland lets in only those that hold its authority file.)
        wait_until(lambda: "window id #" in self.output(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), 30,
            what="mutter's X window manager on Xwayland")
        # The key on the outer display (mutter's input).
        self._close_overview(["env", "DISPLAY=" + self.outer_display, "xdotool", "key", "Escape"])

    def _xwayland_display(self):
        match = re.search(r"Using public X11 display :(\d+)", self.shell_log())
        return match and match.group(1)


class DesktopDragRoundsRow(DragRoundsRow):
    """Ten rounds of drags pressed between logical pixels on a desktop at a scale: the widget
    starts wherever the desktop put it."""

    def rounds_start(self, place):
        g = self.widget_geometry()
        return g.x, g.y
