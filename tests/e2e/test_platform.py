"""What the program says when it has no display to run on."""

import os
import subprocess
import unittest

from scenario import Context


class NoDisplay(unittest.TestCase):
    def test_one_line_and_status_1(self):
        base = {k: v for k, v in Context.session.env.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        program = os.path.join(os.path.abspath(Context.build_dir), "tovarin")
        # A Wayland session without Xwayland, and a session with no display at all.
        for extra in ({"WAYLAND_DISPLAY": "wayland-0"}, {}):
            with self.subTest(env=extra):
                result = subprocess.run([program], env=dict(base, **extra),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=20)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.decode(errors="replace").splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("X display", lines[0])
                self.assertIn("Xwayland", lines[0])
                self.assertEqual(result.stdout, b"")
