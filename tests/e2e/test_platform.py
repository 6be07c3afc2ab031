"""What the program says without running the widget: when it has no display to run on, and
to its command line."""

import os
import re
import subprocess
import unittest

from scenario import Context

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def program_path():
    return os.path.join(os.path.abspath(Context.build_dir), "tovarin")


def run_program(args, env):
    return subprocess.run([program_path()] + args, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)


def without_display():
    return {k: v for k, v in Context.session.env.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}


class NoDisplay(unittest.TestCase):
    def test_one_line_and_status_1(self):
        base = without_display()
        # A Wayland session without Xwayland, and a session with no display at all.
        for extra in ({"WAYLAND_DISPLAY": "wayland-0"}, {}):
            with self.subTest(env=extra):
                result = run_program([], dict(base, **extra))
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.decode(errors="replace").splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("X display", lines[0])
                self.assertIn("Xwayland", lines[0])
                self.assertEqual(result.stdout, b"")


class CommandLine(unittest.TestCase):
    """--help and --version answer and end, on a desktop and without any display; anything
    else is refused in one line with status 2. None of it starts a widget (a widget would
    keep the process running past the timeout)."""

    def environments(self):
        session = dict(Context.session.env, QT_QPA_PLATFORM="xcb")
        return (("on the desktop", session), ("without a display", without_display()))

    def test_help(self):
        folder = os.path.abspath(Context.build_dir)
        for where, env in self.environments():
            with self.subTest(where):
                result = run_program(["--help"], env)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                text = result.stdout.decode()
                lines = text.splitlines()
                self.assertEqual(lines[0], "Usage: tovarin [--help | --version]")
                self.assertLessEqual(len(lines), 23, text)
                for gesture in ("drag with any button", "Shift + left click",
                                "Alt + right click"):
                    self.assertIn(gesture, text)
                # The build folder is a program folder: its files are named.
                for name in ("tovarin.ini", "pomu_sstp.txt", "skin"):
                    self.assertIn(" " + os.path.join(folder, name) + "\n", text)

    def test_version(self):
        with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as f:
            version = re.search(r"^project\(Tovarin VERSION (\S+)", f.read(), re.M).group(1)
        for where, env in self.environments():
            with self.subTest(where):
                result = run_program(["--version"], env)
                self.assertEqual((result.returncode, result.stdout.decode(), result.stderr),
                                 (0, "tovarin %s\n" % version, b""))

    def test_any_other_argument_is_refused(self):
        for args, named in ((["--bogus"], "--bogus"), (["-h"], "-h"),
                            (["--help", "--verbose"], "--verbose"),
                            (["-platform", "offscreen"], "-platform")):
            for where, env in self.environments():
                with self.subTest(args=args, where=where):
                    result = run_program(args, env)
                    self.assertEqual(result.returncode, 2)
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(result.stderr.decode(),
                                     'tovarin: unknown argument "%s"; see tovarin --help\n'
                                     % named)
