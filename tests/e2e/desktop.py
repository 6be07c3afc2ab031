"""What a user sees and does on the test's X screen: windows, the pointer, keys, screenshots.

Windows are found with xdotool and measured with xwininfo; the pointer and the keys are driven
with xdotool (XTest), so the program gets real X events through its window manager.
"""

import ctypes
import ctypes.util
import os
import re
import struct
import time
import zlib

import harness
from harness import HarnessError, stays_false, wait_until


class Geometry:
    def __init__(self, x, y, width, height, mapped):
        self.x, self.y, self.width, self.height, self.mapped = x, y, width, height, mapped

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def __repr__(self):
        return "%dx%d+%d+%d%s" % (self.width, self.height, self.x, self.y,
                                  "" if self.mapped else " (unmapped)")


class Image:
    """An RGB picture: width, height and rows of bytes (3 per pixel)."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, width, height):
        rows = []
        for row in range(y, y + height):
            start = (row * self.width + x) * 3
            rows.append(self.rgb[start:start + width * 3])
        return Image(width, height, b"".join(rows))

    def differing_pixels(self, other):
        if (self.width, self.height) != (other.width, other.height):
            raise ValueError("sizes differ")
        count = 0
        a, b = self.rgb, other.rgb
        for i in range(0, len(a), 3):
            if a[i:i + 3] != b[i:i + 3]:
                count += 1
        return count

    def save_png(self, path):
        raw = b"".join(b"\x00" + self.rgb[r * self.width * 3:(r + 1) * self.width * 3]
                       for r in range(self.height))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))

    @staticmethod
    def from_ppm(data):
        # P6 <w> <h> <max>\n<binary>; comments are not written by ImageMagick.
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not match or int(match.group(3)) != 255:
            raise HarnessError("not an 8-bit PPM picture")
        width, height = int(match.group(1)), int(match.group(2))
        body = data[match.end():match.end() + width * height * 3]
        return Image(width, height, body)

    @staticmethod
    def from_bmp(path):
        """An uncompressed 24- or 32-bit BMP, as the program's face and bar pictures are."""
        with open(path, "rb") as f:
            data = f.read()
        if data[:2] != b"BM":
            raise HarnessError(path + " is not a BMP picture")
        offset = struct.unpack_from("<I", data, 10)[0]
        width, height = struct.unpack_from("<ii", data, 18)
        bits = struct.unpack_from("<H", data, 28)[0]
        if bits not in (24, 32):
            raise HarnessError("%s: %d bits per pixel not handled here" % (path, bits))
        step = bits // 8
        stride = (width * step + 3) & ~3
        rows = []
        for row in range(abs(height)):
            source = (abs(height) - 1 - row) if height > 0 else row
            line = data[offset + source * stride:offset + source * stride + width * step]
            out = bytearray()
            for i in range(0, len(line), step):
                out += bytes((line[i + 2], line[i + 1], line[i]))
            rows.append(bytes(out))
        return Image(width, abs(height), b"".join(rows))


def busy_wait(until):
    """Waits to a deadline of time.perf_counter() without sleeping: a sleep can overshoot a
    few milliseconds by a lot on a busy machine."""
    while time.perf_counter() < until:
        pass


class XTestPointer:
    """The X server's pointer driven through XTest from this process (libXtst by ctypes), for
    input whose timing matters: a few events a few milliseconds apart, as a pen, a touchpad's
    tap-and-drag or a flick give them. An xdotool per event costs more than that."""

    def __init__(self, display):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                              ctypes.c_ulong]
        self.x11, self.xtst = x11, xtst
        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise HarnessError("XTest: cannot open the display %s" % display)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, int(x), int(y), 0)
        self.x11.XSync(self.dpy, 0)

    def drag(self, x, y, points, pace, button=1):
        """From a pointer resting at x, y: a press, a motion to each of points (absolute), a
        release, pace seconds from one event to the next (busy-waited)."""
        at = time.perf_counter()
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        self.x11.XFlush(self.dpy)
        for px, py in points:
            at += pace
            busy_wait(at)
            self.xtst.XTestFakeMotionEvent(self.dpy, -1, int(px), int(py), 0)
            self.x11.XFlush(self.dpy)
        at += pace
        busy_wait(at)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.x11.XSync(self.dpy, 0)
        return time.perf_counter() - (at - pace * (len(points) + 1))


def steps_of(dx, dy, steps):
    """The pointer's offsets after each of steps equal steps of a move by dx, dy."""
    return [(dx * i // steps, dy * i // steps) for i in range(1, steps + 1)]


def bmp_size(path):
    with open(path, "rb") as f:
        head = f.read(26)
    width, height = struct.unpack_from("<ii", head, 18)
    return width, abs(height)


def ere_escape(text):
    """Text as a POSIX extended regular expression that matches it literally (xdotool's)."""
    return "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in text)


def _parse_tree(text):
    """xwininfo -root -tree output as (depth, id, name, classes, w, h, absx, absy) rows."""
    rows = []
    pattern = re.compile(r'^(\s*)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \((.*)\)\s+'
                         r'(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)')
    for line in text.splitlines():
        m = pattern.match(line)
        if m:
            rows.append((len(m.group(1)), int(m.group(2), 16), m.group(3) or "", m.group(4),
                         int(m.group(5)), int(m.group(6)), int(m.group(7)), int(m.group(8))))
    return rows


class Desktop:
    def __init__(self, session, screenshot_dir):
        self.session = session
        self.screenshot_dir = screenshot_dir
        os.makedirs(screenshot_dir, exist_ok=True)

    def _xdotool(self, *args, check=True):
        return self.session.output(["xdotool"] + [str(a) for a in args], check=check)

    # ---- windows ----
    def search(self, name=None, pid=None, visible=True, class_name=None):
        """Window ids matching all the given conditions (name and class are regexes)."""
        args = ["search", "--all"]
        if visible:
            args.append("--onlyvisible")
        if pid is not None:
            args += ["--pid", pid]
        if name is not None:
            args += ["--name", name]
        if class_name is not None:
            args += ["--class", class_name]
        if pid is None and name is None and class_name is None:
            args += ["--name", "."]
        out = self._xdotool(*args, check=False)
        return [int(w) for w in out.split()]

    def wait_window(self, name, pid=None, timeout=10.0):
        """The one visible window named exactly `name` (of process pid, if given)."""
        pattern = "^" + ere_escape(name) + "$"
        found = wait_until(lambda: self.search(name=pattern, pid=pid), timeout,
                           what="a visible window titled %r" % name)
        return found[0]

    def window_shown(self, name, pid=None):
        return bool(self.search(name="^" + ere_escape(name) + "$", pid=pid))

    def wait_window_gone(self, name, pid=None, timeout=10.0):
        wait_until(lambda: not self.window_shown(name, pid), timeout,
                   what="the window %r to go away" % name)

    def stays_hidden(self, name, pid=None, duration=1.0):
        return stays_false(lambda: self.window_shown(name, pid), duration)

    def geometry(self, window):
        """The window's place on the screen (its own area, without any frame)."""
        out = self.session.output(["xwininfo", "-id", str(window)], check=False)
        values = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("w", "Width"), ("h", "Height")):
            m = re.search(r"^\s*%s:\s+(-?\d+)" % label, out, re.M)
            if not m:
                raise HarnessError("xwininfo could not measure window %d" % window)
            values[key] = int(m.group(1))
        mapped = "IsViewable" in out
        return Geometry(values["x"], values["y"], values["w"], values["h"], mapped)

    def wm_state(self, window):
        out = self.session.output(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False)
        return set(re.findall(r"_NET_WM_STATE_\w+", out))

    def tree(self):
        return _parse_tree(self.session.output(["xwininfo", "-root", "-tree"]))

    def tray_icons(self):
        """(window id, geometry) of every icon embedded in trayer's panel."""
        rows = self.tree()
        icons = []
        for i, row in enumerate(rows):
            if row[2] == "panel" and '"trayer"' in row[3]:
                depth = row[0]
                for child in rows[i + 1:]:
                    if child[0] <= depth:
                        break
                    # An embedded icon is the client inside trayer's socket window: it carries
                    # its program's WM_CLASS (trayer's own helper windows carry none).
                    if child[3]:
                        icons.append((child[1], Geometry(child[6], child[7], child[4], child[5],
                                                         True)))
        return icons

    def tray_icon_of(self, pid):
        owned = set(self.search(pid=pid, visible=False))
        for window, geometry in self.tray_icons():
            if window in owned:
                return geometry
        return None

    def wait_tray_icon(self, pid, timeout=10.0):
        return wait_until(lambda: self.tray_icon_of(pid), timeout,
                          what="the program's icon in the tray")

    def popup_windows(self, pid):
        """Visible override-redirect windows of the program that are its open menus: not its
        tray icon (embedded, override-redirect too) and not a tool tip."""
        icons = {window for window, _ in self.tray_icons()}
        popups = []
        for window in self.search(pid=pid):
            if window in icons:
                continue
            out = self.session.output(["xwininfo", "-id", str(window)], check=False)
            if not re.search(r"Override Redirect State:\s+yes", out):
                continue
            kind = self.session.output(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"],
                                       check=False)
            if "TOOLTIP" not in kind:
                popups.append(window)
        return popups

    # ---- pointer and keys ----
    def pointer(self):
        out = self._xdotool("getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def move_pointer(self, x, y):
        # Not "mousemove --sync": it waits for a motion that never comes when the pointer is
        # already there.
        self._xdotool("mousemove", x, y)
        wait_until(lambda: self.pointer() == (x, y), 2, interval=0.01,
                   what="the pointer to reach %d,%d" % (x, y))

    def click(self, x, y, button=1, modifiers=()):
        """A press and a release at one place, with the given keys held throughout."""
        self.move_pointer(x, y)
        for key in modifiers:
            self._xdotool("keydown", key)
        try:
            self._xdotool("mousedown", button)
            time.sleep(0.05)
            self._xdotool("mouseup", button)
        finally:
            for key in reversed(modifiers):
                self._xdotool("keyup", key)
        # Let the program see the release before the next step looks at the screen.
        time.sleep(0.15)

    def double_click(self, x, y, button=1):
        self.move_pointer(x, y)
        self._xdotool("click", "--repeat", 2, "--delay", 80, button)
        time.sleep(0.15)

    def drag(self, x, y, dx, dy, button=1, steps=6, modifiers=()):
        self.move_pointer(x, y)
        for key in modifiers:
            self._xdotool("keydown", key)
        try:
            self._xdotool("mousedown", button)
            time.sleep(0.05)
            for i in range(1, steps + 1):
                self.move_pointer(x + dx * i // steps, y + dy * i // steps)
                time.sleep(0.03)
            time.sleep(0.1)
            self._xdotool("mouseup", button)
        finally:
            for key in reversed(modifiers):
                self._xdotool("keyup", key)
        time.sleep(0.15)

    def quick_drag(self, x, y, dx, dy, steps, pace, display=None, origin=(0, 0)):
        """A press at x, y, steps motions to x + dx, y + dy and a release, pace seconds apart
        (XTest, busy-waited). display and origin: the X server that takes the input and where
        the screen the places are on lies on it (a nested compositor's window). Returns how
        long the press to the release took."""
        pointer = XTestPointer(display or self.session.display)
        try:
            ox, oy = origin
            pointer.move(ox + x, oy + y)
            time.sleep(0.1)
            return pointer.drag(ox + x, oy + y, [(ox + x + sx, oy + y + sy)
                                                 for sx, sy in steps_of(dx, dy, steps)], pace)
        finally:
            pointer.close()

    def key(self, *keys, window=None):
        args = ["key", "--clearmodifiers"]
        if window is not None:
            args += ["--window", window]
        self._xdotool(*(args + list(keys)))
        time.sleep(0.1)

    def type_text(self, text):
        self._xdotool("type", "--delay", 20, text)

    def close_window(self, window):
        """Asks a window to close, as the button on its title bar does."""
        self.session.run([harness.PYTHON, os.path.join(os.path.dirname(__file__), "xquery.py"),
                          "close", str(window)])

    def activate(self, window):
        self._xdotool("windowactivate", "--sync", window, check=False)

    def clipboard(self):
        return self.session.output(["xclip", "-o", "-selection", "clipboard"], check=False)

    # ---- pictures ----
    def grab(self):
        data = self.session.run(["import", "-window", "root", "-depth", "8", "ppm:-"]).stdout
        return Image.from_ppm(data)

    def screenshot(self, scenario, step):
        """Saves the whole screen as screenshots/<scenario>-<step>.png; returns the picture."""
        image = self.grab()
        image.save_png(os.path.join(self.screenshot_dir, "%s-%s.png" % (scenario, step)))
        return image
