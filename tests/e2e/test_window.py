"""The widget's window as the window manager sees it: a fixed size, its place on the screen in
the settings file and under a drag, kept out of the task bar when kept on top."""

import re

from harness import wait_until
from program import SETTINGS_TITLE, settings_bytes, settings_lines
from scenario import Scenario, px
from test_settings import ALWAYS_ON_TOP_BOX

# The "left" button of the settings window's left/right row, in its client area.
LEFT_EDGE_BUTTON = (px(2160 + 120) + 7, px(240) + px(255) // 2)
STORED = dict(WindowPositionLeft=3000, WindowPositionTop=1500)


class WindowPlace(Scenario):
    def size_hints(self, window):
        out = self.session.output(["xprop", "-id", str(window), "WM_NORMAL_HINTS"])
        sizes = {}
        for kind in ("minimum", "maximum"):
            m = re.search(r"program specified %s size: (\d+) by (\d+)" % kind, out)
            sizes[kind] = (int(m.group(1)), int(m.group(2))) if m else None
        return sizes

    def test_fixed_size_in_the_hints(self):
        # Tiling window managers float a window whose size cannot change.
        self.write_settings()
        self.start_program()
        g = self.widget_geometry()
        self.assertEqual(self.size_hints(self.widget),
                         {"minimum": (g.width, g.height), "maximum": (g.width, g.height)})

    def stored_place_saved_as_shown(self):
        self.write_settings(**STORED)
        self.start_program()
        g = self.widget_geometry()
        self.assertEqual((g.x, g.y), (200, 100))
        self.assertEqual(self.end_with_shift_click(), 0)
        self.assertEqual(self.program.read_settings(),
                         settings_bytes(settings_lines(self.server.port, **STORED)))

    def test_stored_place_saved_as_shown_without_tray(self):
        # Without a tray, the window manager placing the window left Qt's own record of the
        # place at 0,0 every time.
        self.without_xembed_tray()
        self.stored_place_saved_as_shown()

    def test_stored_place_saved_as_shown_with_tray(self):
        self.stored_place_saved_as_shown()

    def test_place_saved_while_hidden_in_the_tray(self):
        self.write_settings(**STORED)
        self.start_program()
        icon = self.desktop.wait_tray_icon(self.program.pid)
        self.click_widget()
        wait_until(lambda: not self.widget_shown(), 3, what="the widget to hide")
        # "Exit" from the tray menu, the widget still hidden.
        self.desktop.click(*icon.centre, button=3)
        wait_until(lambda: self.desktop.popup_windows(self.program.pid), 3, what="the menu")
        self.desktop.key("Down", "Down", "Down", "Down", "Return")
        self.assertEqual(self.program.wait_exit(10), 0)
        self.assertEqual(self.program.read_settings(),
                         settings_bytes(settings_lines(self.server.port, **STORED)))

    def test_first_drag_from_the_stored_place(self):
        self.without_xembed_tray()
        self.write_settings(**STORED)
        self.start_program()
        x, y = self.on_widget(20, 30)
        self.desktop.drag(x, y, 30, 10)
        wait_until(lambda: (self.widget_geometry().x, self.widget_geometry().y) == (230, 110), 3,
                   what="the widget to follow the pointer from 200,100")
        self.assertEqual(self.program.terminate(), 0)
        self.assertEqual(self.program.read_settings(),
                         settings_bytes(settings_lines(self.server.port, WindowPositionLeft=3450,
                                                       WindowPositionTop=1650)))

    def test_edge_buttons_keep_the_other_coordinate(self):
        self.without_xembed_tray()
        self.write_settings(**STORED)
        self.start_program()
        self.click_widget(button=3, modifiers=("alt",))
        window = self.wait_window(SETTINGS_TITLE)
        # The "left edge" button of the left/right row.
        self.click_in(window, *LEFT_EDGE_BUTTON)
        wait_until(lambda: (self.widget_geometry().x, self.widget_geometry().y) == (0, 100), 3,
                   what="the widget to go to the left edge at its height")


class TopMost(Scenario):
    def state(self):
        return self.desktop.wm_state(self.widget)

    def test_skip_taskbar_kept_when_on_top_from_the_start(self):
        self.write_settings(AllwaysOnTop=1)
        self.start_program()
        wait_until(lambda: {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"} <= self.state(),
                   3, what="the widget on top and out of the task bar")
        # Hidden in the tray and back: both states again.
        icon = self.desktop.wait_tray_icon(self.program.pid)
        self.click_widget()
        wait_until(lambda: not self.widget_shown(), 3, what="the widget to hide")
        self.desktop.click(*icon.centre)
        wait_until(self.widget_shown, 3, what="the widget to come back")
        wait_until(lambda: {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"} <= self.state(),
                   3, what="both states after the restore")

    def test_skip_taskbar_kept_when_toggled(self):
        self.write_settings()
        self.start_program()
        wait_until(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in self.state(), 3,
                   what="the widget out of the task bar")
        self.click_widget(button=3, modifiers=("alt",))
        window = self.wait_window(SETTINGS_TITLE)
        self.click_in(window, *ALWAYS_ON_TOP_BOX)
        wait_until(lambda: "_NET_WM_STATE_ABOVE" in self.state(), 3, what="the widget on top")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.state())
        self.click_in(window, *ALWAYS_ON_TOP_BOX)
        wait_until(lambda: "_NET_WM_STATE_ABOVE" not in self.state(), 3,
                   what="the widget no longer on top")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.state())
        self.shot("toggled")
