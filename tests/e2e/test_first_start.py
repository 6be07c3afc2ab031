"""The first start: no settings file, so the program talks to the mascot on its default port."""

import os

from program import BUILTIN_FACE_SIZE, DESIGN_PLACE, settings_bytes, settings_lines
from scenario import Scenario
from harness import wait_until
from sstp_server import port_is_free

DEFAULT_PORT = 9821
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILTIN_FACE = os.path.join(SOURCE_DIR, "resources", "images", "face.bmp")


class FirstStart(Scenario):
    sstp_port = DEFAULT_PORT

    def setUp(self):
        # Without a settings file the greeting goes to 127.0.0.1:9821; a mascot of the
        # machine's own may listen there, and must not be spoken to.
        if not port_is_free(DEFAULT_PORT):
            self.skipTest("127.0.0.1:%d is taken on this machine" % DEFAULT_PORT)
        super().setUp()
        self.assertIsNone(self.program.read_settings())
        self.start_program()

    def test_widget_at_design_place_with_builtin_face(self):
        self.shot("widget")
        g = self.widget_geometry()
        self.assertEqual((g.x, g.y), DESIGN_PLACE, "widget placed at %r" % g)
        self.assertEqual((g.width, g.height), BUILTIN_FACE_SIZE)
        self.assert_face(BUILTIN_FACE)
        state = self.desktop.wm_state(self.widget)
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
        self.assertNotIn("_NET_WM_STATE_ABOVE", state, "a first start is not kept on top")
        # Nothing is written before the first save.
        self.assertIsNone(self.program.read_settings())

    def test_greeting_names_start_key_and_percent(self):
        # On battery at 30 %: the battery greeting, its placeholder replaced by the percent.
        self.expect_greeting("InPowerSourceStart", 30)
        self.shot("greeted")
        self.assertTrue(self.no_request_for(1, 1.5), "only the greeting is said at start-up; "
                        "also came: %r" % [r.decode("cp932", errors="replace")
                                           for r in self.server.requests()[1:]])

    def test_tray_icon_shown(self):
        icon = self.desktop.wait_tray_icon(self.program.pid)
        self.shot("tray")
        self.assertGreater(icon.width, 1)

    def test_shift_click_writes_defaults_and_ends(self):
        self.shot("before")
        status = self.end_with_shift_click()
        self.assertEqual(status, 0)
        self.assertEqual(self.program.read_settings(),
                         settings_bytes(settings_lines(DEFAULT_PORT)))
        wait_until(lambda: not self.desktop.tray_icons(), 5, what="the tray icon to go")
        self.shot("ended")
