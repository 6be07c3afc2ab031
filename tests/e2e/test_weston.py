"""The widget on weston through Xwayland: the place saved is where it shows, start after start.

weston's X window manager takes a window's place from where the window is when it is mapped;
it ignores the place in a configure request and moves a window asked to move into its frame's
corner instead."""

import os

import wayland
from harness import wait_until
from program import WIDGET_TITLE, saved_place
from scenario import Context
from desktop import Image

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

