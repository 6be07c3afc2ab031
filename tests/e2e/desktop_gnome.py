"""GNOME Shell 43 on X11, with and without the AppIndicator extension (its tray): the focus at
start and at a later start's hand-over, the extension's clicks, no tray at start, the tray
going while the widget is hidden, a drag in 3, 12 and 60 steps (on X11 and on Wayland), a
stored place kept to the pixel at scale 2, and the modifier clicks with a native Wayland window
or an X window focused."""

import time

from full_desktops import (NO_TRAY_LINE, FocusRows, GnomeScenario, GnomeWaylandSession,
                           GnomeX11Session, NestedDesktop, PlaceKeptRow)
from harness import stays_false, wait_until
from modifier_clicks import ModifierClickRows, TypingTerminal, appeared_at
from notifications import DesktopNotificationRow, wait_name
from program import KEY_HELP_TITLE, SETTINGS_TITLE
from scenario import DragRow, FewStepDragRow
from sni import StatusNotifierView
from test_settings import CLOSE_BUTTON


class GnomeWithExtension(GnomeX11Session):
    extension = True


class GnomeWaylandWithExtension(GnomeWaylandSession):
    extension = True


class GnomeAt2x(GnomeX11Session):
    scale = 2


class GnomeX11Tray(FocusRows, DragRow, GnomeScenario):
    session_class = GnomeWithExtension

    def test_extension_clicks(self):
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        before = self.top_bar()
        self.start_program()
        icon = self.icon_place(before)
        self.shot("icon")
        # A middle click is the extension's SecondaryActivate, a double click its Activate.
        self.hide_widget()
        self.desktop.click(*icon, button=2)
        wait_until(self.widget_shown, 5, what="a middle click on the icon to restore")
        self.hide_widget()
        self.desktop.double_click(*icon)
        wait_until(self.widget_shown, 5, what="a double click on the icon to restore")
        # A single left click opens the menu, the extension's own.
        self.desktop.key("Escape")
        menu_area = lambda: self.desktop.grab().crop(icon[0] - 150, 32, 300, 150)  # noqa: E731
        closed = menu_area()
        self.desktop.click(*icon)
        wait_until(lambda: menu_area().differing_pixels(closed) > 2000, 5,
                   what="a left click on the icon to open the menu")
        self.shot("menu")
        self.desktop.key("Escape")

    def test_extension_disabled_while_hidden(self):
        self.write_settings(WindowPositionLeft=4500, WindowPositionTop=3000)
        self.start_program()
        place = self.widget_geometry()
        self.hide_widget()
        self.session.disable_extension()
        wait_until(self.widget_shown, 5, what="the widget back once the tray went")
        g = self.widget_geometry()
        self.assertEqual((g.x, g.y), (place.x, place.y))


    def test_no_invalid_transient_for(self):
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        self.start_program()
        view = StatusNotifierView(self.session)
        self.addCleanup(view.close)
        item = view.wait_item(self.program.pid)
        item.click_entry("Configure")
        settings = self.wait_window(SETTINGS_TITLE)
        self.click_in(settings, *CLOSE_BUTTON)
        self.desktop.wait_window_gone(SETTINGS_TITLE, self.program.pid)
        self.hide_widget()
        item.click_entry("Configure")
        self.wait_window(SETTINGS_TITLE)
        item.click_entry("Help")
        self.wait_window(KEY_HELP_TITLE)
        self.desktop.key("Return")
        self.assertNotIn("Invalid WM_TRANSIENT_FOR", self.session.shell_log())


class GnomeX11FewStepDrags(FewStepDragRow, GnomeScenario):
    """Drags of one to three motion steps on GNOME on X11."""

    session_class = GnomeWithExtension


class GnomeX11NoTray(GnomeScenario):
    def test_no_tray_at_start(self):
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        typing = self.typing_window()
        self.start_program()
        self.assert_focus_stays(typing, "the widget's start")
        wait_until(lambda: NO_TRAY_LINE in self.program.output(), 5, what="the no-tray line")
        self.assertEqual(self.program.output().count(NO_TRAY_LINE), 1)
        self.desktop.activate(self.widget)
        self.click_widget()
        self.assertTrue(stays_false(lambda: not self.widget_shown(), 1.0))


class GnomeX11At2x(PlaceKeptRow, GnomeScenario):
    session_class = GnomeAt2x


class GnomeWayland(FocusRows, DragRow, GnomeScenario):
    """GNOME Shell on Wayland (nested), the program on its Xwayland. The pointer is the outer
    X server's: mutter reads it in its window there and hands it to Xwayland."""

    session_class = GnomeWaylandWithExtension

    def drag_pointer(self, x, y, dx, dy, steps):
        ox, oy = self.session.nested_origin()
        outer = self.session.outer

        def move(px, py):
            outer("xdotool", "mousemove", ox + px, oy + py)
            try:
                wait_until(lambda: self.desktop.pointer() == (px, py), 2, interval=0.01)
            except TimeoutError:
                raise AssertionError("the pointer is at %r on Xwayland, not at %d,%d" % (
                    self.desktop.pointer(), px, py))
        # Off every X window and back: nested mutter hands Xwayland the pointer's place when
        # it enters a window, a later motion over the same window only a frame later.
        outer("xdotool", "mousemove", ox + self.session.SCREEN[0] - 5,
              oy + self.session.SCREEN[1] - 5)
        time.sleep(0.2)
        move(x, y)
        outer("xdotool", "mousedown", 1)
        try:
            time.sleep(0.05)
            for i in range(1, steps + 1):
                outer("xdotool", "mousemove", ox + x + dx * i // steps,
                      oy + y + dy * i // steps)
                time.sleep(0.015)
            time.sleep(0.1)
        finally:
            outer("xdotool", "mouseup", 1)
        time.sleep(0.15)

    def test_focus_kept_at_hand_over(self):
        # The widget stays shown: the hand-over raises it where it is.
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        self.start_program()
        typing = self.typing_window()
        self.second_start()
        self.assert_focus_stays(typing, "the hand-over")
        self.assertTrue(self.widget_shown())

    def test_icon_on_the_extension(self):
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        self.start_program()
        view = StatusNotifierView(self.session)
        self.addCleanup(view.close)
        item = view.wait_item(self.program.pid)
        self.assertNotEqual(item.menu_path(), "/NO_DBUSMENU")
        self.assertNotIn(NO_TRAY_LINE, self.program.output())


class GnomeWaylandFewStepDrags(FewStepDragRow, GnomeScenario):
    """Drags of one to three motion steps on GNOME on Wayland: mutter runs them once the
    program hands them on; a drag whose motions Xwayland hears of only later is no click."""

    session_class = GnomeWaylandWithExtension

    def few_step_drag(self, x, y, dx, dy, steps, pace):
        ox, oy = self.session.nested_origin()
        outer = self.session.outer
        # Off every X window and back, as GnomeWayland's drags: mutter hands Xwayland the
        # pointer's place when it enters a window.
        outer("xdotool", "mousemove", ox + self.session.SCREEN[0] - 5,
              oy + self.session.SCREEN[1] - 5)
        time.sleep(0.2)
        outer("xdotool", "mousemove", ox + x, oy + y)
        wait_until(lambda: self.desktop.pointer() == (x, y), 2, interval=0.01,
                   what="the pointer at %d,%d on Xwayland" % (x, y))
        self.desktop.quick_drag(x, y, dx, dy, steps, pace, self.session.outer_display, (ox, oy))


class GnomeWaylandModifierClicks(ModifierClickRows, GnomeScenario):
    """The modifier clicks through mutter's seat (the outer X server's pointer and keys), with
    weston-terminal (no X window on Xwayland) or an X window focused, given the focus by a
    click on it."""

    session_class = GnomeWaylandWithExtension
    desktop_class = NestedDesktop

    def native_window(self):
        before = self.desktop.grab()
        terminal = TypingTerminal(self, dict(self.session.env))
        terminal.centre = appeared_at(self.desktop.grab, before, "weston-terminal on the screen")
        self.assertEqual(self.desktop.search(pid=terminal.process.pid, visible=False), [],
                         "weston-terminal has an X window")
        return terminal

    def x_window(self):
        return self.typing_window()

    def under_widget(self, point):
        g = self.widget_geometry()
        return g.x <= point[0] < g.x + g.width and g.y <= point[1] < g.y + g.height

    def give_focus(self, holder):
        if isinstance(holder, TypingTerminal):
            self.assertFalse(self.under_widget(holder.centre), "the widget covers the terminal")
            self.point_through_mutter(*holder.centre)
            self.desktop._xdotool("click", 1)

            def type_line(token):
                self.desktop.type_text(token)
                self.desktop.key("Return")
            self.assertTrue(holder.has_keyboard(type_line), "weston-terminal has no keyboard")
        else:
            self.desktop.activate(holder)
            wait_until(lambda: self.active_window() == holder, 5,
                       what="the X window to have the focus")
        time.sleep(0.3)

    def point_through_mutter(self, x, y):
        # Off every window and back: nested mutter hands Xwayland the pointer's place when it
        # enters a window, a later motion over the same window only a frame later.
        self.desktop._xdotool("mousemove", self.session.SCREEN[0] - 5,
                              self.session.SCREEN[1] - 5)
        time.sleep(0.2)
        self.desktop.move_pointer(x, y)
        time.sleep(0.2)

    def modifier_click(self, button, modifiers):
        x, y = self.on_widget(12, 10)
        self.point_through_mutter(x, y)
        wait_until(lambda: self.session.output(["xdotool", "getmouselocation"], check=False)
                   .startswith("x:%d y:%d " % (x, y)), 2,
                   what="Xwayland to have the pointer on the widget")
        self.desktop.click(x, y, button=button, modifiers=modifiers)

    def close_window(self, window):
        self.desktop.close_window(window)


class GnomeX11Notifications(DesktopNotificationRow, GnomeScenario):
    """GNOME Shell's own notifications: a banner under the middle of the top bar."""

    start_on_battery = False
    banner_area = (340, 32, 600, 160)

    def start_notification_service(self):
        # What D-Bus activation starts in a GNOME session (the suite's bus activates nothing):
        # the shell's service that owns the notification name and hands them to the shell.
        self.session.spawn(self.short_name + "-shell-notifications", [
            "/usr/bin/gjs", "/usr/share/gnome-shell/org.gnome.Shell.Notifications"])
        wait_name(self.session)


class GnomeWaylandNotifications(GnomeX11Notifications):
    """The same on GNOME on Wayland (nested): the pictures and the input are the outer X
    server's."""

    session_class = GnomeWaylandSession
    desktop_class = NestedDesktop
