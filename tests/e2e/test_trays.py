"""The tray icon on a StatusNotifierItem host (lxqt-panel's status notifier, no XEmbed tray)
and on trays that start after the program."""

from harness import stays_false, wait_until
from program import (KEY_HELP_TITLE, MESSAGING_GREETING, MESSAGING_TITLE, SETTINGS_TITLE,
                     settings_bytes, settings_lines)
from scenario import Scenario
from sni import StatusNotifierView

MENU = ["Configure", "Pomu Configure", "Help", "Exit"]


class WithoutXEmbedTray(Scenario):
    """The session's XEmbed tray (trayer) is stopped for the test and started again after."""

    def setUp(self):
        super().setUp()
        self.without_xembed_tray()
        self.view = StatusNotifierView(self.session)
        self.addCleanup(self.view.close)
        self.panel = None
        self.panel_processes = []

    # A StatusNotifierItem host: lxqt-panel's status notifier here, another in a subclass.
    ICON_X = 14  # the first icon's centre from the panel's left edge

    def start_host(self):
        return [self.session.start_lxqt_panel(self.short_name + "-lxqt-panel")]

    def start_panel(self):
        self.panel_processes = self.start_host()
        self.panel = self.panel_processes[0]
        self.addCleanup(self._stop_panel)
        return self.panel

    def _stop_panel(self):
        for process in self.panel_processes:
            process.stop()
            self.session.forget(process)
        self.panel_processes = []

    def panel_window(self):
        """The panel's bar: its widest window. A panel that has just registered its host may
        not have mapped the bar yet, or only a plug-in's small window."""
        def bar():
            windows = self.desktop.search(pid=self.panel.pid)
            widest = max(windows, key=lambda w: self.desktop.geometry(w).width, default=None)
            return widest if widest and self.desktop.geometry(widest).width >= 300 else None
        return wait_until(bar, 10, what="the panel's bar on the screen")

    def panel_icon(self):
        """Where the first (only) icon of the notification area sits on the panel."""
        g = self.desktop.geometry(self.panel_window())
        return g.x + self.ICON_X, g.y + g.height // 2

    def above_panel(self):
        """The screen just above the panel's left end, where its menus open."""
        g = self.desktop.geometry(self.panel_window())
        return self.desktop.grab().crop(0, g.y - 120, 240, 120)

    def menu_opened(self, before):
        return self.above_panel().differing_pixels(before) > 2000

    def assert_click_keeps_widget(self):
        self.click_widget()
        self.assertTrue(stays_false(lambda: not self.widget_shown(), 1.0),
                        "a plain click hid the widget with no tray to bring it back")


class StatusNotifierTray(WithoutXEmbedTray):
    def setUp(self):
        super().setUp()
        self.write_settings()

    def test_icon_tip_menu_and_activate(self):
        self.start_panel()
        self.start_program()
        item = self.view.wait_item(self.program.pid)
        wait_until(lambda: "バッテリー残量：30%" in item.tooltip_text(), 5,
                   what="the icon's tip to carry the percent")
        self.assertNotEqual(item.menu_path(), "/NO_DBUSMENU")
        self.assertEqual([label.replace("&", "") for _, label in item.menu_entries()], MENU)
        self.expect_greeting()

        # A right click on the panel's icon: the panel shows the program's menu.
        before = self.above_panel()
        self.desktop.click(*self.panel_icon(), button=3)
        wait_until(lambda: self.menu_opened(before), 3, what="the panel to show the icon's menu")
        self.shot("menu")
        self.desktop.key("Escape")
        wait_until(lambda: not self.menu_opened(before), 3, what="the menu to close")

        item.click_entry("Configure")
        self.assert_centred(self.wait_window(SETTINGS_TITLE))
        item.click_entry("Pomu Configure")
        self.wait_window(MESSAGING_TITLE)
        self.expect_request(1, MESSAGING_GREETING)
        item.click_entry("Help")
        self.wait_window(KEY_HELP_TITLE)
        self.shot("help")
        self.desktop.key("Return")
        self.desktop.wait_window_gone(KEY_HELP_TITLE, self.program.pid)

        # A plain click hides the widget: the panel's icon is there to bring it back, with a
        # left click on it.
        self.hide_widget()
        self.assertTrue(self.program.running())
        self.desktop.click(*self.panel_icon())
        wait_until(self.widget_shown, 3, what="a left click on the icon to bring the widget back")
        self.shot("back")

        item.click_entry("Exit")
        self.assertEqual(self.program.wait_exit(10), 0)
        self.assertEqual(self.program.read_settings(),
                         settings_bytes(settings_lines(self.server.port)))
        wait_until(lambda: self.view.items() == [], 5, what="the icon to leave the panel")

    def test_program_started_before_the_panel(self):
        self.start_program()
        self.expect_greeting()
        # No tray at all yet: a plain click keeps the widget on the screen.
        self.assert_click_keeps_widget()
        self.start_panel()
        item = self.view.wait_item(self.program.pid)
        self.assertEqual([label.replace("&", "") for _, label in item.menu_entries()], MENU)
        self.shot("icon")
        self.hide_widget()
        item.activate()
        wait_until(self.widget_shown, 3, what="Activate to bring the widget back")
        item.click_entry("Configure")
        self.wait_window(SETTINGS_TITLE)

    def test_panel_gone_and_back(self):
        self.start_panel()
        self.start_program()
        self.view.wait_item(self.program.pid)
        self._stop_panel()
        wait_until(lambda: not self.session.status_notifier_host(), 5, what="the panel to go")
        # The tray that exists at the moment of the click counts: none now.
        self.assert_click_keeps_widget()
        self.start_panel()
        item = self.view.wait_item(self.program.pid)
        self.hide_widget()
        item.activate()
        wait_until(self.widget_shown, 3, what="Activate to bring the widget back")


class XfcePanelTray(StatusNotifierTray):
    """The same on xfce4-panel's notification area, which is both kinds of tray: the icon
    goes to it as a StatusNotifierItem."""

    ICON_X = 11

    def start_host(self):
        return list(self.session.start_xfce4_panel(self.short_name + "-xfce4-panel"))


class LateXEmbedTray(WithoutXEmbedTray):
    def test_program_started_before_the_tray(self):
        self.write_settings()
        self.start_program()
        self.expect_greeting()
        self.assert_click_keeps_widget()
        self.session.start_trayer()
        icon = self.desktop.wait_tray_icon(self.program.pid)
        self.shot("icon")
        self.hide_widget()
        self.desktop.click(*icon.centre)
        wait_until(self.widget_shown, 3, what="the tray icon to bring the widget back")
        # Its menu opens once, from the right press.
        self.desktop.click(*icon.centre, button=3)
        wait_until(lambda: self.desktop.popup_windows(self.program.pid), 3, what="the menu")
        self.assertEqual(len(self.desktop.popup_windows(self.program.pid)), 1)
        self.desktop.key("Down", "Return")
        self.wait_window(SETTINGS_TITLE)
