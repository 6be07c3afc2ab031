"""The same rows on each X desktop a user has: openbox with an XEmbed tray (trayer), LXQt's
panel (a StatusNotifierItem host) on openbox, and Xfce (xfwm4 with xfce4-panel).

- the keyboard focus stays with the window being typed in when the widget starts and when a
  later start brings the running widget into view;
- the tray's clicks: left and middle click bring a hidden widget back, the right click opens
  the menu;
- no tray at start: one line on stderr and in the log says how to end the program and where
  the settings are, and a plain click keeps the widget on the screen;
- the tray going away while the widget is hidden brings the widget back at its place;
- a drag of a known distance in 3, 12 and 60 steps moves the widget by as much as the pointer;
- so do drags of one to three motion steps, paced or within 10 ms, grabbed in the middle or
  near the edge they pull out of.
"""

import re

from harness import wait_until
from program import LOG_TITLE, SETTINGS_TITLE
from scenario import DragRow, FewStepDragRow, NoTrayRow, OnXfwm, Scenario
from test_settings import CLOSE_BUTTON
from test_trays import WithoutXEmbedTray

TYPING_TITLE = "Typing here"


class DesktopRows(NoTrayRow, DragRow, FewStepDragRow):
    """The rows; a desktop says how its tray is started, stopped and clicked."""

    # ---- what a desktop provides ----
    def start_tray(self):
        raise NotImplementedError

    def stop_tray(self):
        raise NotImplementedError

    def click_icon(self, button):
        raise NotImplementedError

    def menu_shown(self):
        raise NotImplementedError

    # ---- helpers ----
    def typing_window(self):
        """A window the user types in, holding the keyboard focus."""
        process = self.session.spawn(self.short_name + "-typing", [
            "xev", "-name", TYPING_TITLE, "-geometry", "300x150+560+480", "-event", "focus"])
        self.addCleanup(lambda: (process.stop(), self.session.forget(process)))
        # xev names no process of its own (_NET_WM_PID): found by its title.
        window = self.desktop.wait_window(TYPING_TITLE)
        self.desktop.activate(window)
        wait_until(lambda: self.active_window() == window, 5,
                   what="the typing window to have the focus")
        return window

    # ---- rows ----
    def test_focus_kept_at_start(self):
        self.start_tray()
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        typing = self.typing_window()
        self.start_program()
        self.assert_focus_stays(typing, "the widget's start")
        self.assertTrue(self.widget_shown())

    def test_focus_kept_at_hand_over(self):
        self.start_tray()
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        self.start_program()
        place = self.widget_geometry()
        self.hide_widget()
        typing = self.typing_window()
        self.assertIn("brought it into view", self.second_start())
        wait_until(self.widget_shown, 5, what="the hand-over to show the widget")
        self.assert_focus_stays(typing, "the hand-over")
        g = self.widget_geometry()
        self.assertEqual((g.x, g.y), (place.x, place.y))

    def test_tray_clicks(self):
        self.start_tray()
        self.write_settings()
        self.start_program()
        for button, what in ((1, "left"), (2, "middle")):
            self.hide_widget()
            self.click_icon(button)
            wait_until(self.widget_shown, 5,
                       what="a %s click on the icon to bring the widget back" % what)
        self.click_icon(3)
        wait_until(self.menu_shown, 5, what="a right click on the icon to open the menu")
        self.shot("menu")
        self.desktop.key("Escape")

    def test_no_tray_at_start(self):
        self.stop_tray()
        self.check_no_tray_at_start()

    def test_tray_gone_while_hidden(self):
        self.start_tray()
        self.write_settings(WindowPositionLeft=4500, WindowPositionTop=3000)
        self.start_program()
        place = self.widget_geometry()
        self.hide_widget()
        self.stop_tray()
        wait_until(self.widget_shown, 5, what="the widget to come back once its tray went")
        g = self.widget_geometry()
        self.assertEqual((g.x, g.y), (place.x, place.y))
        self.shot("back")


class OpenboxTrayer(DesktopRows, Scenario):
    """openbox with trayer, the suite's own session."""

    def start_tray(self):
        self.session.start_trayer()

    def stop_tray(self):
        self.without_xembed_tray()

    def click_icon(self, button):
        icon = self.desktop.wait_tray_icon(self.program.pid)
        self.desktop.click(*icon.centre, button=button)

    def menu_shown(self):
        return bool(self.desktop.popup_windows(self.program.pid))


class LxqtPanel(DesktopRows, WithoutXEmbedTray):
    """LXQt's panel with its status notifier on openbox (LXQt's own window manager)."""

    def start_tray(self):
        if not self.panel_processes:
            self.start_panel()

    def stop_tray(self):
        if self.panel_processes:
            self._stop_panel()
            wait_until(lambda: not self.session.status_notifier_host(), 5, what="the panel to go")

    def click_icon(self, button):
        if not hasattr(self, "_menu_before"):
            self._menu_before = self.above_panel()
        item = self.view.wait_item(self.program.pid)
        # The panel draws the icon once it has read the item's properties.
        wait_until(lambda: "%" in item.tooltip_text()[1] or "%" in item.tooltip_text()[0], 5,
                   what="the icon's tip")
        self.desktop.click(*self.panel_icon(), button=button)

    def menu_shown(self):
        return self.menu_opened(self._menu_before)

    def test_tray_clicks(self):
        self.start_tray()
        self._menu_before = self.above_panel()
        super().test_tray_clicks()


class Xfce(OnXfwm, LxqtPanel):
    """Xfce: xfwm4 and xfce4-panel's notification area."""

    ICON_X = 11

    def start_host(self):
        return list(self.session.start_xfce4_panel(self.short_name + "-xfce4-panel"))


class WindowDetails(Scenario):
    """What window managers read from the program's windows: a transient parent that is a
    window they manage (or none), the program's icon on the log window too, and the X display
    whatever QT_QPA_PLATFORM names."""

    def transient_for(self, window):
        out = self.session.output(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"], check=False)
        match = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(match.group(1), 16) if match else None

    def test_dialogs_are_transient_for_the_shown_widget_or_nothing(self):
        self.write_settings()
        self.start_program()
        self.click_widget(button=3, modifiers=("alt",))
        settings = self.wait_window(SETTINGS_TITLE)
        self.assertEqual(self.transient_for(settings), self.widget)
        self.click_in(settings, *CLOSE_BUTTON)
        self.desktop.wait_window_gone(SETTINGS_TITLE, self.program.pid)
        self.click_widget()
        wait_until(lambda: not self.widget_shown(), 3, what="the widget to hide")
        # The widget is withdrawn: no window manager manages it now.
        icon = self.desktop.wait_tray_icon(self.program.pid)
        self.desktop.click(*icon.centre, button=3)
        wait_until(lambda: self.desktop.popup_windows(self.program.pid), 3, what="the menu")
        self.desktop.key("Down", "Return")
        settings = self.wait_window(SETTINGS_TITLE)
        self.assertIsNone(self.transient_for(settings))

    def test_log_window_has_the_program_icon(self):
        self.write_settings()
        self.start_program()
        self.click_widget(modifiers=("ctrl",))
        log = self.wait_window(LOG_TITLE)
        for window in (self.widget, log):
            out = self.session.output(["xprop", "-id", str(window), "-notype", "_NET_WM_ICON"],
                                      check=False)
            self.assertRegex(out, r"Icon \(32 x 32\)", "window %d" % window)

    def test_wayland_platform_named_runs_on_x(self):
        self.write_settings()
        self.start_program(env_changes={"QT_QPA_PLATFORM": "wayland"})
        lines = [l for l in self.program.output().splitlines() if "QT_QPA_PLATFORM" in l]
        self.assertEqual(len(lines), 1, self.program.output())
        self.assertIn("QT_QPA_PLATFORM=wayland", lines[0])
        self.assertIn(self.session.display, lines[0])
