"""The pointer gestures on the widget and on its tray icon."""

from harness import stays_false, wait_until
from program import (KEY_HELP_TITLE, LOG_TITLE, MESSAGING_GREETING, MESSAGING_TITLE,
                     SETTINGS_TITLE, settings_bytes, settings_lines)
from scenario import Scenario

WINDOW_TITLES = (LOG_TITLE, MESSAGING_TITLE, SETTINGS_TITLE, KEY_HELP_TITLE)


class Gestures(Scenario):
    def setUp(self):
        super().setUp()
        self.write_settings()
        self.start_program()

    def other_windows_shown(self):
        return [t for t in WINDOW_TITLES if self.desktop.window_shown(t, self.program.pid)]

    def test_drag_moves_by_the_same_offset(self):
        before = self.widget_geometry()
        self.shot("before")
        x, y = self.on_widget(20, 30)
        self.desktop.drag(x, y, 30, 10)
        after = wait_until(lambda: (lambda g: g if (g.x, g.y) != (before.x, before.y) else None)(
            self.widget_geometry()), 3, what="the widget to move")
        self.shot("after")
        self.assertEqual((after.x - before.x, after.y - before.y), (30, 10))
        self.assertEqual((after.width, after.height), (before.width, before.height))
        # A drag runs no command, whatever is held at the release.
        self.assertTrue(self.widget_shown())
        self.assertEqual(self.other_windows_shown(), [])
        self.assertTrue(self.program.running())

    def test_middle_drag_moves_and_shift_drag_does_not_end(self):
        before = self.widget_geometry()
        x, y = self.on_widget(20, 30)
        self.desktop.drag(x, y, -20, 15, button=2)
        wait_until(lambda: (self.widget_geometry().x, self.widget_geometry().y) ==
                   (before.x - 20, before.y + 15), 3, what="the middle drag to move the widget")
        x, y = self.on_widget(20, 30)
        self.desktop.drag(x, y, 10, 10, modifiers=("shift",))
        self.shot("dragged")
        self.assertTrue(stays_false(lambda: not self.program.running(), 1.0),
                        "a Shift + drag ended the program")

    def test_plain_click_hides_and_tray_icon_brings_back(self):
        before = self.widget_geometry()
        icon = self.desktop.wait_tray_icon(self.program.pid)
        self.shot("shown")
        self.click_widget()
        wait_until(lambda: not self.widget_shown(), 3, what="the widget to hide")
        self.shot("hidden")
        self.assertTrue(self.program.running())
        self.desktop.click(*icon.centre)
        wait_until(self.widget_shown, 3, what="the tray icon to bring the widget back")
        self.shot("back")
        after = self.widget_geometry()
        self.assertEqual((after.x, after.y), (before.x, before.y))

    def test_ctrl_click_opens_log(self):
        self.click_widget(modifiers=("ctrl",))
        log = self.wait_window(LOG_TITLE)
        self.shot("log")
        self.assert_centred(log)
        text = self.read_log()
        self.assertIn("開始時刻：", text)
        self.assertIn("-" * 21, text)

    def test_alt_click_opens_messaging_window_and_greets(self):
        self.expect_greeting()
        self.click_widget(modifiers=("alt",))
        window = self.wait_window(MESSAGING_TITLE)
        self.shot("messaging")
        self.assert_centred(window)
        self.expect_request(1, MESSAGING_GREETING)

    def test_alt_right_click_opens_settings(self):
        self.click_widget(button=3, modifiers=("alt",))
        window = self.wait_window(SETTINGS_TITLE)
        self.shot("settings")
        self.assert_centred(window)

    def test_other_clicks_do_nothing(self):
        for button, modifiers in ((3, ("ctrl",)), (1, ("shift", "ctrl")), (2, ()), (3, ())):
            self.click_widget(button=button, modifiers=modifiers)
        self.shot("after-clicks")
        self.assertTrue(stays_false(lambda: self.other_windows_shown(), 1.0),
                        "a click outside the gesture table opened %s" % self.other_windows_shown())
        self.assertTrue(self.widget_shown())
        self.assertTrue(self.program.running())


class TrayMenu(Scenario):
    """The popup menu from a right click on the tray icon: its four entries in turn."""

    def setUp(self):
        super().setUp()
        self.write_settings()
        self.start_program()
        self.icon = self.desktop.wait_tray_icon(self.program.pid)

    def open_menu(self):
        self.desktop.click(*self.icon.centre, button=3)
        return wait_until(lambda: self.desktop.popup_windows(self.program.pid), 3,
                          what="the popup menu")

    def choose(self, entry):
        """Entry 1 to 4 by the keyboard, as the menu's order gives them."""
        self.open_menu()
        self.desktop.key(*(["Down"] * entry + ["Return"]))

    def test_menu_entries(self):
        self.expect_greeting()
        self.open_menu()
        self.shot("menu")
        self.desktop.key("Escape")
        wait_until(lambda: not self.desktop.popup_windows(self.program.pid), 3,
                   what="the menu to close")

        self.choose(1)  # Configure
        settings = self.wait_window(SETTINGS_TITLE)
        self.assert_centred(settings)
        self.shot("configure")

        self.choose(2)  # Pomu Configure
        self.wait_window(MESSAGING_TITLE)
        self.expect_request(1, MESSAGING_GREETING)
        self.shot("pomu-configure")

        self.choose(3)  # Help
        self.wait_window(KEY_HELP_TITLE)
        self.shot("help")
        self.desktop.key("Return")
        self.desktop.wait_window_gone(KEY_HELP_TITLE, self.program.pid)

        self.choose(4)  # Exit
        self.assertEqual(self.program.wait_exit(10), 0)
        self.assertEqual(self.program.read_settings(),
                         settings_bytes(settings_lines(self.server.port)))
        wait_until(lambda: not self.desktop.tray_icons(), 5, what="the tray icon to go")
        self.shot("exited")

    def test_menu_works_while_widget_hidden(self):
        self.click_widget()
        wait_until(lambda: not self.widget_shown(), 3, what="the widget to hide")
        self.choose(1)
        self.wait_window(SETTINGS_TITLE)
        self.shot("configure-while-hidden")
        self.assertFalse(self.widget_shown())
