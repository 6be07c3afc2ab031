"""The real parts the end-to-end suite runs the program among.

One `Session` per suite run: an X server (Xvfb), a window manager (openbox), an XEmbed tray
(trayer), a private system bus and a private session bus.  Each scenario adds its own UPower
mock, SSTP test server and program folder.  Everything lives in the run folder; every process
is started and stopped by its PID and waited for (PID 1 here does not reap orphans).
"""

import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

PYTHON = "/usr/bin/python3"  # Debian's, the one that has python3-dbusmock


class HarnessError(Exception):
    pass


def wait_until(condition, timeout=10.0, interval=0.05, what="condition"):
    """Polls condition() until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def stays_false(condition, duration, interval=0.05):
    """True if condition() stays false for the whole duration."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if condition():
            return False
        time.sleep(interval)
    return not condition()


def _read_line_from_fd(fd, timeout, what):
    """Reads one line that a child writes on a pipe (Xvfb -displayfd, dbus --print-address)."""
    data = b""
    deadline = time.monotonic() + timeout
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            raise HarnessError("no %s within %.0f s" % (what, timeout))
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        chunk = os.read(fd, 4096)
        if not chunk:
            raise HarnessError("%s: the process closed its pipe early" % what)
        data += chunk
    return data.decode().strip()


# Children started through Process and not yet waited for: nothing else may reap them.
started_children = set()


class Process:
    """A child process with its output in a log file, stopped and reaped by PID."""

    def __init__(self, name, argv, env, log_path, pass_fds=(), cwd=None):
        self.name = name
        self.argv = argv
        self.log_path = log_path
        self._log = open(log_path, "ab")
        self.popen = subprocess.Popen(
            argv, env=env, stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
            pass_fds=pass_fds, cwd=cwd, start_new_session=True)
        self.pid = self.popen.pid
        started_children.add(self.pid)

    def running(self):
        return self.popen.poll() is None

    def wait(self, timeout):
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def signal(self, signum):
        if self.running():
            os.kill(self.pid, signum)

    def stop(self, timeout=3.0):
        """SIGTERM, then SIGKILL; always waits, so nothing is left as a zombie."""
        if self.running():
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            if self.wait(timeout) is None:
                try:
                    os.kill(self.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.popen.wait()
        started_children.discard(self.pid)
        self._log.close()
        return self.popen.returncode


class _Xlib:
    """Just enough of libX11 (through ctypes) to ask who owns a selection."""

    def __init__(self):
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        lib = ctypes.CDLL(name)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetSelectionOwner.restype = ctypes.c_ulong
        lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib = lib

    def set_root_colour(self, display, rgb):
        """A plain desktop colour, so that windows stand out in the screenshots."""
        lib = self.lib
        dpy = lib.XOpenDisplay(display.encode())
        if not dpy:
            return
        try:
            lib.XDefaultRootWindow.restype = ctypes.c_ulong
            lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            lib.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
            lib.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            lib.XFlush.argtypes = [ctypes.c_void_p]
            root = lib.XDefaultRootWindow(dpy)
            lib.XSetWindowBackground(dpy, root, rgb)  # 24-bit TrueColor: the pixel is 0xRRGGBB
            lib.XClearWindow(dpy, root)
            lib.XFlush(dpy)
        finally:
            lib.XCloseDisplay(dpy)

    def selection_owner(self, display, selection):
        dpy = self.lib.XOpenDisplay(display.encode())
        if not dpy:
            return 0
        try:
            atom = self.lib.XInternAtom(dpy, selection.encode(), 0)
            return self.lib.XGetSelectionOwner(dpy, atom)
        finally:
            self.lib.XCloseDisplay(dpy)


_OPENBOX_RC = "/etc/xdg/openbox/rc.xml"


def _openbox_config(path):
    """openbox's own configuration without its Alt + mouse bindings: with them the window
    manager takes Alt + clicks on every window, and the widget never sees them."""
    try:
        with open(_OPENBOX_RC, encoding="utf-8") as f:
            rc = f.read()
        rc = re.sub(r'<mousebind button="A-[^"]*"[^>]*>.*?</mousebind>', "", rc, flags=re.S)
    except OSError:
        rc = '<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n'
    with open(path, "w", encoding="utf-8") as f:
        f.write(rc)


_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{type}</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
"""


_LXQT_PANEL_CONF = """panels=panel1

[panel1]
plugins=statusnotifier
position=Bottom
desktop=0
lineCount=1
panelSize=32
iconSize=22

[statusnotifier]
alignment=Left
type=statusnotifier
"""


_XFCE4_PANEL_XML = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""


class Session:
    """Xvfb, openbox, trayer and the two buses, all inside run_dir."""

    SCREEN = (1024, 768)
    # trayer runs from the start; a scenario may stop it and start it again.
    has_xembed_tray = True

    def __init__(self, run_dir):
        self.run_dir = os.path.abspath(run_dir)
        self.processes = []
        self.display = None
        self.env = None
        self.trayer = None
        self._xlib = _Xlib()

    # ---- start and stop ----
    def start(self):
        os.makedirs(self.run_dir, exist_ok=True)
        for sub in ("runtime", "cache", "config", "home", "logs"):
            os.makedirs(os.path.join(self.run_dir, sub), exist_ok=True)
        os.chmod(os.path.join(self.run_dir, "runtime"), 0o700)
        self.env = self._base_env()
        try:
            self._start_x()
            self._start_buses()
            self._start_openbox()
            self._start_trayer()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        for process in reversed(self.processes):
            process.stop()
        self.processes = []

    def log_path(self, name):
        return os.path.join(self.run_dir, "logs", name + ".log")

    def spawn(self, name, argv, env=None, pass_fds=(), cwd=None):
        process = Process(name, argv, env or self.env, self.log_path(name), pass_fds, cwd)
        self.processes.append(process)
        return process

    def forget(self, process):
        if process in self.processes:
            self.processes.remove(process)

    def give(self, path):
        """Hands files to the user the session's processes run as: here the suite's own."""

    def _base_env(self):
        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": os.path.join(self.run_dir, "home"),
            "XDG_RUNTIME_DIR": os.path.join(self.run_dir, "runtime"),
            "XDG_CACHE_HOME": os.path.join(self.run_dir, "cache"),
            "XDG_CONFIG_HOME": os.path.join(self.run_dir, "config"),
            "XDG_DATA_HOME": os.path.join(self.run_dir, "home", ".local", "share"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "TZ": os.environ.get("TZ", "UTC"),
        }
        # Nothing of the caller's desktop may leak in: no Wayland, no real buses, no platform
        # plugin or theme chosen for the caller's own session.
        return env

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        try:
            self.spawn("Xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                "%dx%dx24" % self.SCREEN, "-nolisten", "tcp", "-noreset"],
                       pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = None
            number = _read_line_from_fd(read_fd, 15, "display number from Xvfb")
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        self._xlib.set_root_colour(self.display, 0x3A6EA5)

    def start_bus(self, kind, name=None):
        """A bus of type kind ("system" or "session") named name; returns its address."""
        name = name or kind
        socket = os.path.join(self.socket_dir(), name + "_bus_socket")
        if len(socket) > 100:
            raise HarnessError("run folder path too long for a unix socket: " + socket)
        config = os.path.join(self.run_dir, name + "-bus.conf")
        with open(config, "w") as f:
            f.write(_BUS_CONFIG.format(type=kind, socket=socket))
        read_fd, write_fd = os.pipe()
        try:
            self.spawn("dbus-" + name, ["dbus-daemon", "--config-file=" + config, "--nofork",
                                        "--nopidfile", "--print-address=%d" % write_fd],
                       pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = None
            return _read_line_from_fd(read_fd, 10, "address of the %s bus" % kind)
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)

    def socket_dir(self):
        return os.path.join(self.run_dir, "runtime")

    def _start_buses(self):
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self.start_bus("system")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.start_bus("session")

    def _start_openbox(self):
        rc = os.path.join(self.run_dir, "openbox-rc.xml")
        _openbox_config(rc)
        self.spawn("openbox", ["openbox", "--sm-disable", "--config-file", rc])
        # openbox announces itself by owning the window-manager selection of screen 0.
        wait_until(lambda: self._xlib.selection_owner(self.display, "WM_S0"), 10,
                   what="openbox to manage the screen")

    def _start_trayer(self):
        self.start_trayer()

    def window_manager(self):
        return self._xlib.selection_owner(self.display, "WM_S0")

    def start_trayer(self):
        """The XEmbed tray; the session starts one, a scenario may stop it and start it again."""
        if self.trayer and self.trayer.running():
            return self.trayer
        self.trayer = self.spawn("trayer", [
            "trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
            "--height", "24", "--heighttype", "pixel", "--SetDockType", "true",
            "--transparent", "false", "--tint", "0xdddddd"])
        wait_until(self.tray_owner, 10, what="trayer to own _NET_SYSTEM_TRAY_S0")
        return self.trayer

    def stop_trayer(self):
        if self.trayer:
            self.trayer.stop()
            self.forget(self.trayer)
            self.trayer = None
        wait_until(lambda: not self.tray_owner(), 10, what="the XEmbed tray to go")

    def start_lxqt_panel(self, name="lxqt-panel"):
        """lxqt-panel with its status-notifier plugin alone: a StatusNotifierItem host and
        watcher on the session bus, and no XEmbed tray. Ready once the watcher has a host."""
        config = os.path.join(self.run_dir, "lxqt-panel.conf")
        with open(config, "w") as f:
            f.write(_LXQT_PANEL_CONF)
        panel = self.spawn(name, ["lxqt-panel", "--configfile", config])
        wait_until(lambda: self.status_notifier_host(), 15,
                   what="lxqt-panel's status notifier to register its host")
        return panel

    def start_xfce4_panel(self, name="xfce4-panel"):
        """xfce4-panel with its notification area alone (a StatusNotifierItem host and an
        XEmbed tray in one), its settings served by an xfconfd of its own. Returns both
        processes, panel first; ready once the watcher has a host."""
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4", "xfconf",
                              "xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w") as f:
            f.write(_XFCE4_PANEL_XML)
        xfconfd = self.spawn(name + "-xfconfd", ["/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"])
        wait_until(lambda: "org.xfce.Xfconf" in self.output(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"],
            check=False, timeout=5), 10, what="xfconfd on the session bus")
        panel = self.spawn(name, ["xfce4-panel", "--disable-wm-check"])
        wait_until(lambda: self.status_notifier_host(), 15,
                   what="xfce4-panel's notification area to register its host")
        return panel, xfconfd

    def status_notifier_host(self):
        out = self.output(["gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
                           "--object-path", "/StatusNotifierWatcher", "--method",
                           "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                           "IsStatusNotifierHostRegistered"], check=False, timeout=5)
        return "true" in out

    def tray_owner(self):
        return self._xlib.selection_owner(self.display, "_NET_SYSTEM_TRAY_S0")

    # ---- commands run in the session ----
    def run(self, argv, check=True, timeout=20, input=None, cwd=None):
        started = time.monotonic()
        result = subprocess.run(argv, env=self.env, input=input, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=timeout, cwd=cwd)
        # Every command the suite runs, with its time: the first place to look when a step hangs.
        with open(self.log_path("commands"), "a") as f:
            f.write("%8.3f s  rc %d  %s\n" % (time.monotonic() - started, result.returncode,
                                               " ".join(argv)))
        if check and result.returncode != 0:
            raise HarnessError("%s failed (%d): %s" % (" ".join(argv), result.returncode,
                                                       result.stderr.decode(errors="replace")))
        return result

    def output(self, argv, check=True, timeout=20):
        return self.run(argv, check=check, timeout=timeout).stdout.decode(errors="replace")


class OwnSession(Session):
    """A session a scenario starts for itself, deep in the run folder: the buses' sockets go
    to a short folder of its own (a unix socket path is short)."""

    def start(self):
        self._sockets = tempfile.mkdtemp(prefix="tovarin-x-")
        return super().start()

    def stop(self):
        super().stop()
        if getattr(self, "_sockets", None):
            shutil.rmtree(self._sockets, ignore_errors=True)
            self._sockets = None

    def socket_dir(self):
        return self._sockets


class XfwmSession(OwnSession):
    """Xvfb with Xfce's window manager, xfwm4, from the start and no XEmbed tray: the Xfce rows
    run in a session of their own instead of swapping window managers in the shared one."""

    has_xembed_tray = False

    def _base_env(self):
        env = super()._base_env()
        # The program's one-widget socket goes there too.
        env["XDG_RUNTIME_DIR"] = self._sockets
        return env

    def _start_openbox(self):
        self.spawn("xfwm4", ["xfwm4", "--sm-client-disable"])
        wait_until(self.window_manager, 10, what="xfwm4 to manage the screen")

    def _start_trayer(self):
        pass
