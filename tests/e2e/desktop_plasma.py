"""KDE Plasma 5.27 on X11 and on Wayland (the program on kwin's Xwayland), started as a display
manager starts it: the focus at start and at a later start's hand-over, the icon's activations
(plasmashell's left click is the item's Activate, its middle click SecondaryActivate: called
here as plasmashell calls them), plasmashell going while the widget is hidden and while it is
shown (a plain click then keeps it), no plasmashell at start and one started later, a drag in
3, 12 and 60 steps, a stored place kept to the pixel at 150 and 200 % (with the drag there,
and on X11 ten rounds of drags pressed between logical pixels); the modifier clicks with a
native Wayland window, plasmashell's desktop or an X window focused (on Wayland at 100, 150
and 200 %)."""

import time

from full_desktops import (DesktopDragRoundsRow, FocusRows, FullDesktopScenario, NestedDesktop,
                           NestedSession, PlaceKeptRow, PlasmaWaylandSession, PlasmaX11Session)
from harness import stays_false, wait_until
from modifier_clicks import ModifierClickRows, TypingTerminal
from notifications import DesktopNotificationRow
from scenario import NO_TRAY_LINE, DragRow, FewStepDragRow, NoTrayRow
from sni import StatusNotifierView


class PlasmaAt2x(PlasmaX11Session):
    scale = 2


class PlasmaWaylandAt2xSession(PlasmaWaylandSession):
    scale = 2


class PlasmaAt150(PlasmaX11Session):
    scale = 1.5


class PlasmaWaylandAt150Session(PlasmaWaylandSession):
    scale = 1.5


class PlasmaScenario(FullDesktopScenario):
    session_class = PlasmaX11Session
    folder = "plasma"


class PlasmaTrayRows(NoTrayRow):
    """Plasma's tray: the icon's activations and menu, plasmashell gone while hidden, and
    plasmashell not running at the program's start (kded's watcher still says a host is
    registered, and on X11 the XEmbed proxy still holds the tray's selection) then started."""

    def test_no_tray_at_start(self):
        self.session.stop_plasmashell()
        if not isinstance(self.session, NestedSession):
            self.assertTrue(self.session._xlib.selection_owner(
                self.session.display, "_NET_SYSTEM_TRAY_S0"), "the XEmbed proxy's selection")
        self.check_no_tray_at_start()
        view = StatusNotifierView(self.session)
        self.addCleanup(view.close)
        self.assertIsNone(view.item_of(self.program.pid), "an icon with no host to show it")
        self.session.start_plasmashell()
        item = view.wait_item(self.program.pid, timeout=30)
        self.hide_widget()
        item.activate()  # (plasmashell's left click)
        wait_until(self.widget_shown, 5, what="the icon to bring the widget back")

    def test_tray_activations(self):
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        self.start_program()
        view = StatusNotifierView(self.session)
        self.addCleanup(view.close)
        item = view.wait_item(self.program.pid)
        for method in ("Activate", "SecondaryActivate"):
            self.hide_widget()
            item._send(item.path, "org.kde.StatusNotifierItem", method, "ii", (0, 0))
            wait_until(self.widget_shown, 5, what="%s to bring the widget back" % method)
        self.assertNotEqual(item.menu_path(), "/NO_DBUSMENU")

    def test_plasmashell_gone_while_hidden(self):
        self.write_settings(WindowPositionLeft=4500, WindowPositionTop=3000)
        self.start_program()
        StatusNotifierView(self.session).wait_item(self.program.pid)
        place = self.widget_geometry()
        self.hide_widget()
        self.session.stop_plasmashell()
        wait_until(self.widget_shown, 5, what="the widget back once plasmashell went")
        g = self.widget_geometry()
        self.assertEqual((g.x, g.y), (place.x, place.y))


    def test_plasmashell_gone_while_shown(self):
        # kded's watcher goes on saying a host is registered: the icon is in no tray.
        self.start_program()
        StatusNotifierView(self.session).wait_item(self.program.pid)
        self.session.stop_plasmashell()
        time.sleep(1.0)
        self.click_widget()
        self.assertTrue(stays_false(lambda: not self.widget_shown(), 1.0),
                        "a plain click hid the widget with plasmashell gone")
        self.click_widget()
        wait_until(lambda: NO_TRAY_LINE in self.program.output(), 5, what="the no-tray line")
        time.sleep(0.5)
        self.assertEqual(self.program.output().count(NO_TRAY_LINE), 1, self.program.output())


class PlasmaX11(FocusRows, DragRow, PlasmaTrayRows, PlasmaScenario):
    pass


class PlasmaWayland(FocusRows, DragRow, PlasmaTrayRows, PlasmaScenario):
    """The program on kwin's Xwayland; the pointer is the outer Xvfb's, which kwin reads."""

    session_class = PlasmaWaylandSession
    desktop_class = NestedDesktop


class PlasmaX11At2x(PlaceKeptRow, DesktopDragRoundsRow, PlasmaScenario):
    session_class = PlasmaAt2x


class PlasmaWaylandAt2x(PlaceKeptRow, DragRow, PlasmaScenario):
    """(No rounds pressed between logical pixels: kwin hands Xwayland the pointer on its
    logical pixels here, so no press lands between them.)"""

    session_class = PlasmaWaylandAt2xSession
    desktop_class = NestedDesktop


class PlasmaX11At150(PlaceKeptRow, DragRow, DesktopDragRoundsRow, PlasmaScenario):
    session_class = PlasmaAt150


class PlasmaWaylandAt150(PlaceKeptRow, DragRow, PlasmaScenario):
    """(No rounds pressed between logical pixels: kwin holds X windows on its logical pixels,
    so that at 150 % one device column and row in three cannot be held.)"""

    session_class = PlasmaWaylandAt150Session
    desktop_class = NestedDesktop


class PlasmaX11FewStepDrags(FewStepDragRow, PlasmaScenario):
    """Drags of one to three motion steps on Plasma on X11."""


class PlasmaWaylandFewStepDrags(FewStepDragRow, PlasmaScenario):
    """The same on Plasma on Wayland: kwin runs them once the program hands them on. At 1 and
    3 ms the release often reaches kwin before the request does: kwin then puts its pointer
    back at the press point and starts a move with no button held, which the program ends."""

    session_class = PlasmaWaylandSession
    desktop_class = NestedDesktop


class PlasmaModifierClicks(ModifierClickRows):
    """The modifier clicks with weston-terminal (no X window id in kwin's record) or an X
    window focused, kwin giving the focus as a click on the window would."""

    def native_window(self):
        terminal = TypingTerminal(self, dict(self.session.env))
        record = wait_until(lambda: [w for w in self.session.kwin_windows()
                                     if w["pid"] == terminal.process.pid], 15,
                            interval=0.2, what="weston-terminal in kwin's record")[0]
        self.assertFalse(record.get("windowId"), "weston-terminal is an X window: %r" % record)
        # Beside the widget's place, not over it: at 200 % its own size covers the screen, and
        # the widget, not kept on top, would be under the window that has the focus.
        self.session.kwin_windows(then="if (c.pid == %d) c.frameGeometry = {x: %d, y: %d, "
                                  "width: %d, height: %d};" % ((terminal.process.pid,)
                                                               + self.TERMINAL_FRAME))
        # (The terminal keeps its size whole character cells.)
        place = list(self.TERMINAL_FRAME[:2])
        wait_until(lambda: [w["frame"][:2] for w in self.session.kwin_windows()
                            if w["pid"] == terminal.process.pid] == [place],
                   5, interval=0.2, what="weston-terminal at its place")
        return terminal

    # In kwin's logical pixels, right of the widget at 200,200 on a 640-wide screen at 200 %.
    TERMINAL_FRAME = (420, 10, 200, 150)

    def assert_apart(self, pid):
        """The window of that process and the widget do not overlap in kwin's record."""
        frames = {w["pid"]: w["frame"] for w in self.session.kwin_windows()}
        (ax, ay, aw, ah), (bx, by, bw, bh) = frames[pid], frames[self.program.pid]
        self.assertFalse(ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah,
                         "the focused window %r is over the widget %r" % (
                             frames[pid], frames[self.program.pid]))

    def x_window(self):
        return self.typing_window()

    def give_focus(self, holder):
        if holder == "desktop":
            self.session.kwin_windows(then="if (c.desktopWindow) workspace.activeClient = c;")
            wait_until(lambda: any(w["desktopWindow"] and w["active"]
                                   for w in self.session.kwin_windows()), 5, interval=0.2,
                       what="plasmashell's desktop to have the focus")
        elif isinstance(holder, TypingTerminal):
            self.session.kwin_activate(holder.process.pid)

            def type_line(token):
                self.desktop.type_text(token)
                self.desktop.key("Return")
            self.assertTrue(holder.has_keyboard(type_line), "weston-terminal has no keyboard")
            self.assert_apart(holder.process.pid)
        else:
            self.desktop.activate(holder)
            wait_until(lambda: self.active_window() == holder, 5,
                       what="the X window to have the focus")
        time.sleep(0.3)

    def modifier_click(self, button, modifiers):
        x, y = self.on_widget(12, 10)
        self.desktop.move_pointer(x, y)
        # kwin hands Xwayland the pointer's place with its next frame: a press before it
        # would come with a motion after it (a drag, not a click).
        seen = []

        def there():
            seen.append(self.session.output(["xdotool", "getmouselocation"], check=False))
            return seen[-1].startswith("x:%d y:%d " % (x, y))
        try:
            wait_until(there, 2)
        except TimeoutError:
            raise AssertionError("Xwayland has the pointer at %s, not on the widget at %d,%d"
                                 % (seen[-1].strip(), x, y))
        self.desktop.click(x, y, button=button, modifiers=modifiers)

    def close_window(self, window):
        self.desktop.close_window(window)


class PlasmaWaylandModifierClicks(PlasmaModifierClicks, PlasmaScenario):
    session_class = PlasmaWaylandSession
    desktop_class = NestedDesktop

    def test_modifier_clicks_with_the_desktop_focused(self):
        # plasmashell's desktop: a native Wayland surface, what has the focus after log-in.
        self.check_modifier_clicks("desktop")


class PlasmaWaylandAt150ModifierClicks(PlasmaWaylandModifierClicks):
    """The same at 150 %."""

    session_class = PlasmaWaylandAt150Session


class PlasmaWaylandAt2xModifierClicks(PlasmaWaylandModifierClicks):
    """The same at 200 %."""

    session_class = PlasmaWaylandAt2xSession


class PlasmaX11ModifierClicks(PlasmaModifierClicks, PlasmaScenario):
    """On X11 there is no native Wayland client: the X window row alone."""

    test_modifier_clicks_with_a_native_window_focused = None


class PlasmaX11Notifications(DesktopNotificationRow, PlasmaScenario):
    """plasmashell's own notifications: a popup over the bottom right corner."""

    start_on_battery = False
    banner_area = (830, 400, 450, 350)


class PlasmaWaylandNotifications(PlasmaX11Notifications):
    session_class = PlasmaWaylandSession
    desktop_class = NestedDesktop
