"""Wayland compositors with Xwayland for the end-to-end suite: sway (tiling, wlroots) and weston.

A `CompositorSession` has the interface of harness.Session (spawn, run, output, env, log_path),
so the program, the UPower mock and the scenarios run in it unchanged. Everything it starts
(the compositor, Xwayland, both buses, the mock, the program, every command) runs as an
unprivileged user: sway refuses to run as root, and Xwayland lets only its own user in.

Headless sway has no input devices: the pointer is a small client of the wlroots
virtual-pointer protocol (tools/test-pointer.c, built here with cc on first use), the modifier
keys come from wtype, geometry and window state from `swaymsg -t get_tree`, pictures from grim.
"""

import contextlib
import ctypes
import json
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

import harness
from desktop import Image, busy_wait, steps_of
from harness import HarnessError, wait_until
from scenario import Context, Scenario

HERE = os.path.dirname(os.path.abspath(__file__))
UID = GID = 65534  # nobody
X11_SOCKETS = "/tmp/.X11-unix"

# X modifier mask bits, as XQueryPointer reports them.
X_MASKS = {"shift": 1, "ctrl": 4, "alt": 8}


def as_user(argv):
    return ["setpriv", "--reuid=%d" % UID, "--regid=%d" % GID, "--clear-groups"] + list(argv)


def give(path):
    """Hands a file or a whole folder to the unprivileged user."""
    os.chown(path, UID, GID)
    if os.path.isdir(path):
        for root, dirs, files in os.walk(path):
            for name in dirs + files:
                os.chown(os.path.join(root, name), UID, GID, follow_symlinks=False)


def _become_subreaper():
    """Orphans of what the suite starts come to the suite, not to PID 1, which here reaps
    nothing: compositors start Xwayland, swaybg and their helpers detached from themselves."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER


def _orphans_of(sids):
    """Processes that came to the suite as orphans: those still in one of the sessions
    (process ids) in sids, and every one that has ended (a helper that made a session of its
    own, like sway's exec lines)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        pid = int(entry)
        if int(fields[1]) != os.getpid() or pid in harness.started_children:
            continue
        if int(fields[3]) in sids or fields[0] == "Z":
            found.append(pid)
    return found


def _reap(pids, timeout=3.0):
    """Stops processes that are not the suite's own children by birth, by their ids."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + timeout
    left = set(pids)
    while left:
        for pid in list(left):
            try:
                done, _ = os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                done = pid
            if done:
                left.discard(pid)
        if not left:
            break
        if time.monotonic() > deadline:
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + timeout
        time.sleep(0.02)


def missing_programs(*names):
    return [n for n in names if not shutil.which(n)]


_tools = {}


def tool(name, build_dir):
    """A helper program from tools/, compiled once per suite run into build_dir."""
    if name in _tools:
        return _tools[name]
    source = os.path.join(HERE, "tools")
    os.makedirs(build_dir, exist_ok=True)
    protocol = os.path.join(source, "wlr-virtual-pointer-unstable-v1.xml")
    header = os.path.join(build_dir, "wlr-virtual-pointer-unstable-v1-client-protocol.h")
    glue = os.path.join(build_dir, "wlr-virtual-pointer-unstable-v1-protocol.c")
    executable = os.path.join(build_dir, name)
    for argv in (["wayland-scanner", "client-header", protocol, header],
                 ["wayland-scanner", "private-code", protocol, glue],
                 ["cc", "-std=c11", "-D_POSIX_C_SOURCE=200809L", "-Wall", "-Wextra", "-Werror",
                  "-O1", "-I", build_dir, "-o", executable, os.path.join(source, name + ".c"),
                  glue, "-lwayland-client"]):
        result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            raise HarnessError("building %s failed: %s\n%s" % (name, " ".join(argv),
                                                             result.stdout.decode()))
    os.chmod(executable, 0o755)
    _tools[name] = executable
    return executable


class CompositorSession(harness.Session):
    """A compositor, its Xwayland and the two buses, as the unprivileged user, in run_dir."""

    SCREEN = (1024, 768)

    def __init__(self, run_dir, tools_dir):
        super().__init__(run_dir)
        self.tools_dir = tools_dir
        self.runtime = None
        self.compositor = None

    def start(self):
        _become_subreaper()
        for sub in ("", "cache", "config", "home", "logs", "runtime"):
            os.makedirs(os.path.join(self.run_dir, sub), exist_ok=True)
        # A short folder of its own for the compositor's sockets (a unix socket path has a
        # small limit; sway's IPC socket name is long).
        self.runtime = tempfile.mkdtemp(prefix="tovarin-wl-")
        os.chmod(self.runtime, 0o700)
        give(self.runtime)
        give(self.run_dir)
        # Xwayland puts its socket here; X servers make the folder, as here, when none has yet.
        os.makedirs(X11_SOCKETS, exist_ok=True)
        os.chmod(X11_SOCKETS, 0o1777)
        self.env = self._base_env()
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        try:
            self._start_buses()
            self._start_compositor()
            wait_until(lambda: self.x_query("owner", "WM_S0") not in ("", "0"), 15,
                       what="the compositor's X window manager on Xwayland")
            # Qt hands a drag to the manager only if the manager lists _NET_WM_MOVERESIZE: the
            # program starts once the list is up.
            wait_until(lambda: "_NET_WM_MOVERESIZE" in self.output(
                ["xprop", "-root", "_NET_SUPPORTED"], check=False), 10,
                what="the X window manager's list of what it supports")
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        # Every process started here leads a session of its own; what its children left
        # behind carries that session's id.
        sessions = {process.pid for process in self.processes}
        super().stop()
        _reap(_orphans_of(sessions))
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None

    def socket_dir(self):
        return self.runtime

    def _compositor_env(self):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        return env

    def _start_compositor(self):
        raise NotImplementedError

    # ---- everything runs as the unprivileged user ----
    # ... and in the run folder: the suite's own folder (a checkout) may be out of that user's
    # reach, and some tools look at their working folder (dbusmock looks there for a template
    # file before its own).
    def spawn(self, name, argv, env=None, pass_fds=(), cwd=None):
        return super().spawn(name, as_user(argv), env, pass_fds, cwd or self.run_dir)

    def run(self, argv, check=True, timeout=20, input=None, cwd=None):
        return super().run(as_user(argv), check=check, timeout=timeout, input=input,
                           cwd=cwd or self.run_dir)

    def give(self, path):
        give(path)

    def x_query(self, *args):
        """xquery.py's answer about the Xwayland display, or "" when it cannot connect."""
        # Run from a copy in the run folder: the checkout may be out of the user's reach.
        script = os.path.join(self.tools_dir, "xquery.py")
        if not os.path.exists(script):
            os.makedirs(self.tools_dir, exist_ok=True)
            shutil.copy(os.path.join(HERE, "xquery.py"), script)
            os.chmod(script, 0o644)
        result = self.run([harness.PYTHON, script] + list(args), check=False)
        return result.stdout.decode().strip() if result.returncode == 0 else ""

    def x_pointer(self):
        value = self.x_query("pointer").split()
        return (int(value[0]), int(value[1])) if len(value) == 2 else None

    def x_modifiers(self):
        value = self.x_query("modifiers")
        return int(value) if value.isdigit() else 0

    def tray_owner(self):
        return 0


_SWAY_CONFIG = """\
xwayland force
{outputs}
# The environment the session's clients get: where Xwayland, the Wayland socket and the IPC are.
exec sh -c 'env > "{env_file}.tmp" && mv "{env_file}.tmp" "{env_file}"'
"""
_SWAY_OUTPUT = "output HEADLESS-{n} mode {w}x{h} position {x} {y} bg #3A6EA5 solid_color"


class SwaySession(CompositorSession):
    def __init__(self, run_dir, tools_dir, outputs=None):
        """outputs: (x, y, width, height) of each headless output; one of SCREEN by default.
        SCREEN becomes their extent (the pointer's range)."""
        super().__init__(run_dir, tools_dir)
        self.outputs = list(outputs or [(0, 0) + tuple(self.SCREEN)])
        self.SCREEN = (max(x + w for x, y, w, h in self.outputs),
                       max(y + h for x, y, w, h in self.outputs))

    def _start_compositor(self):
        env_file = os.path.join(self.run_dir, "sway-session.env")
        config = os.path.join(self.run_dir, "sway.config")
        with open(config, "w") as f:
            f.write(_SWAY_CONFIG.format(outputs="\n".join(
                _SWAY_OUTPUT.format(n=n, x=x, y=y, w=w, h=h)
                for n, (x, y, w, h) in enumerate(self.outputs, 1)), env_file=env_file))
        give(config)
        env = self._compositor_env()
        env.update({"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                    "WLR_RENDERER": "pixman", "WLR_HEADLESS_OUTPUTS": str(len(self.outputs))})
        self.compositor = self.spawn("sway", ["sway", "--config", config], env=env,
                                     cwd=self.run_dir)
        values = wait_until(lambda: self._read_env(env_file), 15,
                            what="sway to start its session (its exec line)")
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK"):
            if not values.get(key):
                raise HarnessError("sway's session has no %s" % key)
            self.env[key] = values[key]
        self.display = values["DISPLAY"]

    def _read_env(self, path):
        if not self.compositor.running():
            raise HarnessError("sway ended at start-up; see %s" % self.compositor.log_path)
        try:
            with open(path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return None
        return dict(line.split("=", 1) for line in lines if "=" in line)

    def swaymsg(self, *args):
        return self.output(["swaymsg"] + list(args))

    def start_waybar(self, height=24, icon_size=None, name="waybar"):
        """waybar with its tray (a StatusNotifierItem host) alone; returns once the tray's
        watcher is on the session bus. height None: as high as its content, so that the bar
        grows when an icon larger than its text comes."""
        config = os.path.join(self.run_dir, name + ".json")
        bar = {"layer": "top", "position": "top", "modules-left": [], "modules-center": [],
               "modules-right": ["tray"], "tray": {"spacing": 4}}
        if height:
            bar["height"] = height
        if icon_size:
            bar["tray"]["icon-size"] = icon_size
        self.write_waybar_config(config, bar)
        style = os.path.join(self.run_dir, "waybar.css")
        with open(style, "w") as f:
            f.write("* { font-size: 12px; }\n")
        give(config)
        give(style)
        waybar = self.spawn(name, ["waybar", "--config", config, "--style", style])
        wait_until(lambda: waybar.running() and self.sni_items() is not None, 15,
                   what="waybar's tray watcher on the session bus")
        return waybar

    @staticmethod
    def write_waybar_config(path, bar):
        with open(path, "w") as f:
            json.dump(bar, f)
        give(path)

    def sni_items(self):
        """The registered StatusNotifierItems, or None while there is no watcher."""
        result = self.run(["gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
                           "--object-path", "/StatusNotifierWatcher", "--method",
                           "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                           "RegisteredStatusNotifierItems"], check=False)
        if result.returncode != 0:
            return None
        return re.findall(r"'([^']*)'", result.stdout.decode())


_WESTON_INI = """\
[core]
xwayland=true

[shell]
background-color=0xff3a6ea5
panel-position=none
"""


class WestonSession(CompositorSession):
    def _start_compositor(self):
        config = os.path.join(self.run_dir, "weston.ini")
        with open(config, "w") as f:
            f.write(_WESTON_INI)
        give(config)
        socket = "wayland-tovarin"
        self.compositor = self.spawn("weston", [
            "weston", "--backend=headless-backend.so", "--xwayland", "--use-pixman",
            # --debug lets weston-screenshooter take pictures.
            "--debug", "--config=" + config, "--socket=" + socket,
            "--width=%d" % self.SCREEN[0], "--height=%d" % self.SCREEN[1]],
            env=self._compositor_env(), cwd=self.run_dir)
        self.env["WAYLAND_DISPLAY"] = socket
        # weston starts Xwayland when the first X client comes; it says which display it
        # listens on in its log.
        number = wait_until(lambda: self._x_display_from_log(), 15,
                            what="weston to open its X display")
        self.display = ":" + number
        self.env["DISPLAY"] = self.display

    def _x_display_from_log(self):
        if not self.compositor.running():
            raise HarnessError("weston ended at start-up; see %s" % self.compositor.log_path)
        with open(self.compositor.log_path, errors="replace") as f:
            for line in f:
                if "xserver listening on display :" in line:
                    return line.rsplit(":", 1)[1].strip()
        return None


class WestonOnXSession(WestonSession):
    """weston in a window of an Xvfb of its own (its X11 backend): it then has a seat, a
    keyboard focus to give and take, and a pointer xdotool drives on the outer display."""

    def _start_compositor(self):
        self._start_x()
        self.outer_display = self.display
        config = os.path.join(self.run_dir, "weston.ini")
        with open(config, "w") as f:
            f.write(_WESTON_INI)
        give(config)
        socket = "wayland-tovarin"
        env = self._compositor_env()
        env["DISPLAY"] = self.outer_display
        self.compositor = self.spawn("weston", [
            "weston", "--backend=x11-backend.so", "--xwayland", "--use-pixman", "--debug",
            "--config=" + config, "--socket=" + socket, "--width=%d" % self.SCREEN[0],
            "--height=%d" % self.SCREEN[1]], env=env, cwd=self.run_dir)
        self.env.pop("DISPLAY", None)
        self.env["WAYLAND_DISPLAY"] = socket
        number = wait_until(lambda: self._x_display_from_log(), 15,
                            what="weston to open its X display")
        self.display = ":" + number
        self.env["DISPLAY"] = self.display


class TestPointer:
    """tools/test-pointer: a virtual pointer that answers once the compositor took each step."""

    def __init__(self, session):
        self.session = session
        executable = tool("test-pointer", session.tools_dir)
        self._log = open(session.log_path("test-pointer"), "ab")
        self.popen = subprocess.Popen(
            as_user([executable, str(session.SCREEN[0]), str(session.SCREEN[1])]),
            env=session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self._log,
            start_new_session=True)
        self._expect("ready")
        self.position = None

    def _expect(self, word, timeout=5.0):
        deadline = time.monotonic() + timeout
        fd = self.popen.stdout.fileno()
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise HarnessError("the test pointer did not answer %r in %.0f s" % (word, timeout))
            chunk = os.read(fd, 1)
            if not chunk:
                raise HarnessError("the test pointer ended; see its log")
            line += chunk
        if line.decode().strip() != word:
            raise HarnessError("the test pointer said %r" % line.decode().strip())

    def _send(self, *words):
        self.popen.stdin.write((" ".join(str(w) for w in words) + "\n").encode())
        self.popen.stdin.flush()
        self._expect("ok")

    def move(self, x, y):
        self._send("move", x, y)
        self.position = (x, y)

    def move_to_corner(self, x, y):
        """On the pixel's corner: whole relative steps from there stay whole, and no client
        rounds the pointer's fraction."""
        self._send("at", x, y)
        self.position = (x, y)

    def move_by(self, dx, dy):
        """A relative step: the pointer's place keeps its fraction (a pixel's middle)."""
        self._send("by", dx, dy)
        self.position = (self.position[0] + dx, self.position[1] + dy)

    def down(self, button=1):
        self._send("down", button)

    def up(self, button=1):
        self._send("up", button)

    def stop(self):
        if self.popen.poll() is None:
            self.popen.stdin.close()
            try:
                self.popen.wait(3)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait()
        self._log.close()


class SwayDesktop:
    """What a user sees and does on the sway screen."""

    def __init__(self, session, screenshot_dir):
        self.session = session
        self.screenshot_dir = screenshot_dir
        self._pointer = None

    def close(self):
        if self._pointer:
            self._pointer.stop()
            self._pointer = None

    # ---- windows, as sway has them ----
    def tree(self):
        return json.loads(self.session.swaymsg("-t", "get_tree", "--raw"))

    def views(self):
        found = []

        def walk(node, floating):
            if node.get("pid") is not None:
                found.append(dict(node, floating=floating))
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)

        walk(self.tree(), False)
        return found

    def view(self, pid, title):
        for node in self.views():
            if node["pid"] == pid and node.get("name") == title:
                return node
        return None

    def wait_view(self, pid, title, timeout=15.0):
        return wait_until(lambda: self.view(pid, title), timeout,
                          what="sway to show a window %r of process %d" % (title, pid))

    @staticmethod
    def content(node):
        """The window's own area on the screen, without border or title bar: x, y, w, h."""
        rect, inner = node["rect"], node["window_rect"]
        return (rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"])

    def focus(self, pid):
        self.session.swaymsg("[pid=%d]" % pid, "focus")

    # ---- pointer and keys ----
    @property
    def pointer(self):
        if self._pointer is None:
            self._pointer = TestPointer(self.session)
        return self._pointer

    @contextlib.contextmanager
    def holding(self, modifiers):
        """Holds the modifier keys until the block ends: wtype's virtual keyboard presses them,
        waits for the end of its input, and lets them go. Waits until the X server sees them,
        so that a click inside the block carries them. The widget must have the keyboard
        focus, or Xwayland hears of no key."""
        if not modifiers:
            yield
            return
        argv = ["wtype"]
        for key in modifiers:
            argv += ["-M", key]
        argv.append("-")
        for key in reversed(modifiers):
            argv += ["-m", key]
        log = open(self.session.log_path("wtype"), "ab")
        keys = subprocess.Popen(as_user(argv), env=self.session.env, stdin=subprocess.PIPE,
                                stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        mask = sum(X_MASKS[m] for m in modifiers)
        try:
            wait_until(lambda: self.session.x_modifiers() & mask == mask, 5,
                       what="the X server to see %s held" % "+".join(modifiers))
            yield
        finally:
            keys.stdin.close()
            try:
                keys.wait(5)
            except subprocess.TimeoutExpired:
                keys.kill()
                keys.wait()
            log.close()

    def point_at(self, x, y):
        """Puts the pointer on an X window at x, y and waits until Xwayland has it there.
        Xwayland hears of the pointer only over its own windows: a point where no X window
        is (a window that has not reached its place yet) is never seen. A window mapped
        under a pointer that has not moved since is not told of it either: the pointer then
        goes a pixel aside and back."""
        if self.pointer.position == (x, y):
            self.pointer.move(x + (1 if x == 0 else -1), y)
        self.pointer.move(x, y)
        try:
            return wait_until(lambda: self.session.x_pointer() == (x, y), 5.0)
        except TimeoutError:
            raise HarnessError("Xwayland does not see the pointer at %d,%d (it says %r): is "
                               "an X window there? %s" % (x, y, self.session.x_pointer(),
                                                          self._places()))

    def point_at_corner(self, x, y):
        """As point_at, with the pointer on the pixel's corner: Xwayland rounds the pointer's
        place in a window towards zero, which left of or above the window's corner is a pixel
        off for a place with a fraction; whole steps from a corner keep no fraction."""
        self.point_at(x, y)
        self.pointer.move_to_corner(x, y)
        wait_until(lambda: self.session.x_pointer() == (x, y), 5.0,
                   what="Xwayland to have the pointer at %d,%d" % (x, y))

    def _places(self):
        """Where sway and Xwayland have each X window, to tell one's place from the other's."""
        found = []
        for node in self.views():
            out = self.session.output(["xwininfo", "-id", str(node.get("window"))], check=False)
            x = re.search(r"Absolute upper-left X:\s+(-?\d+)", out)
            y = re.search(r"Absolute upper-left Y:\s+(-?\d+)", out)
            found.append("%r: sway %r, X %s" % (node.get("name"), self.content(node)[:2], (
                int(x.group(1)), int(y.group(1))) if x and y else None))
        return "; ".join(found)

    def click(self, x, y, button=1, modifiers=()):
        with self.holding(modifiers):
            self.point_at(x, y)
            self.pointer.down(button)
            self.pointer.up(button)

    def drag(self, x, y, dx, dy, steps=12, button=1):
        """Presses at x, y and drags by dx, dy in `steps` equal steps, as a hand does: a
        little time between the steps and before the release. The program hands the drag to
        sway at the first step it sees, and sway takes it from where the pointer is then;
        the widget must still end where the pointer says."""
        self.point_at_corner(x, y)
        self.pointer.down(button)
        try:
            for i in range(1, steps + 1):
                now = self.pointer.position
                self.pointer.move_by(x + dx * i // steps - now[0], y + dy * i // steps - now[1])
                time.sleep(0.015)
            time.sleep(0.1)
        finally:
            self.pointer.up(button)

    def quick_drag(self, x, y, dx, dy, steps, pace, button=1):
        """A press at x, y, steps relative motions to x + dx, y + dy and a release, pace
        seconds from one event to the next (busy-waited; each event is in sway once its
        answer comes). The pointer is on pixels' corners: Xwayland rounds a fraction towards
        zero from the window's corner, a pixel off on one side of the window."""
        self.point_at_corner(x, y)
        time.sleep(0.1)
        at = time.perf_counter()
        self.pointer.down(button)
        try:
            for sx, sy in steps_of(dx, dy, steps):
                at += pace
                busy_wait(at)
                now = self.pointer.position
                self.pointer.move_by(x + sx - now[0], y + sy - now[1])
            at += pace
            busy_wait(at)
        finally:
            self.pointer.up(button)

    # ---- pictures ----
    def screenshot(self, scenario, step):
        """The whole output as screenshots/<scenario>-<step>.png (grim, as the session user)."""
        name = "%s-%s.png" % (scenario, step)
        staged = os.path.join(self.session.run_dir, name)
        self.session.run(["grim", staged])
        os.makedirs(self.screenshot_dir, exist_ok=True)
        shutil.move(staged, os.path.join(self.screenshot_dir, name))
        return None


class WestonDesktop:
    """What the suite sees on weston's screen. weston tells no client where windows are: the
    widget is found on screenshots by its face."""

    def __init__(self, session, screenshot_dir):
        self.session = session
        self.screenshot_dir = screenshot_dir
        self.shots = os.path.join(session.run_dir, "shots")
        os.makedirs(self.shots, exist_ok=True)
        give(self.shots)

    def close(self):
        pass

    def grab(self):
        for name in os.listdir(self.shots):
            os.remove(os.path.join(self.shots, name))
        self.session.run(["sh", "-c", 'cd "$0" && exec weston-screenshooter', self.shots])
        shots = [n for n in os.listdir(self.shots) if n.endswith(".png")]
        if len(shots) != 1:
            raise HarnessError("weston-screenshooter left %r" % shots)
        path = os.path.join(self.shots, shots[0])
        ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], stdout=subprocess.PIPE,
                             check=True).stdout
        return Image.from_ppm(ppm), path

    def screenshot(self, scenario, step):
        image, path = self.grab()
        os.makedirs(self.screenshot_dir, exist_ok=True)
        shutil.copy(path, os.path.join(self.screenshot_dir, "%s-%s.png" % (scenario, step)))
        return image

    @staticmethod
    def find(image, face):
        """Top left corner of the face picture on the screen, or None: its second row (where no
        label lies) must match and then its corners."""
        return WestonDesktop.find_picture(
            image, face, (0, 1, face.width), ((1, 1), (face.width - 2, 1), (1, face.height - 2),
                                              (face.width - 2, face.height - 2)))

    @staticmethod
    def find_picture(image, picture, strip, points):
        """Top left corner of picture on the screen image, or None: the strip (x, y, width: one
        row of the picture) must match, and then the picture's pixels at points."""
        sx, sy, width = strip
        row = picture.crop(sx, sy, width, 1).rgb
        start = 0
        while True:
            at = image.rgb.find(row, start)
            if at < 0:
                return None
            start = at + 1
            if at % 3:
                continue
            x, y = (at // 3) % image.width - sx, (at // 3) // image.width - sy
            if any(not (0 <= x + px < image.width and 0 <= y + py < image.height)
                   for px, py in points + ((0, 0),)):
                continue
            if all(image.pixel(x + px, y + py) == picture.pixel(px, py) for px, py in points):
                return x, y

    def wait_face(self, face, timeout=10.0):
        return wait_until(lambda: self.find(self.grab()[0], face), timeout,
                          what="the widget's face on the screen")

    def x_place(self, pid, title, size):
        """Where Xwayland has the program's window titled `title` of that size (width,
        height), in root coordinates: the tray icon carries the same title."""
        for window in self.session.output(["xdotool", "search", "--onlyvisible", "--pid",
                                           str(pid), "--name", "^%s$" % title],
                                          check=False).split():
            out = self.session.output(["xwininfo", "-id", window], check=False)
            values = [re.search(pattern + r":\s+(-?\d+)", out) for pattern in (
                "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
            if all(values) and tuple(int(v.group(1)) for v in values[2:]) == tuple(size):
                return int(values[0].group(1)), int(values[1].group(1))
        return None


class CompositorScenario(Scenario):
    """A scenario on a compositor session of its own (the compositor, Xwayland, the buses,
    all as the unprivileged user). Subclasses name the session's class, its folder and the
    programs it needs."""

    session_class = None
    folder = None
    needed = ()

    # Keywords for the session's class (the outputs of a sway session).
    session_options = {}

    def make_session(self):
        return self.new_session()

    def new_session(self, suffix="", **options):
        """A session of its own; options replace the class's session_options."""
        missing = missing_programs(*self.needed)
        if missing:
            self.fail("not installed: %s (sh tools/test-deps.sh)" % ", ".join(missing))
        name = "%s.%s%s" % (type(self).__name__, self._testMethodName.replace("test_", ""),
                            suffix)
        session = self.session_class(os.path.join(Context.session.run_dir, self.folder, name),
                                     os.path.join(Context.session.run_dir, "tools"),
                                     **dict(self.session_options, **options))
        session.start()
        self.addCleanup(session.stop)
        return session

    def setUp(self):
        super().setUp()
        # The program saves its settings beside itself, as the session's user.
        self.session.give(self.program.folder)

    def write_settings(self, **changes):
        super().write_settings(**changes)
        self.session.give(self.program.settings_path)
