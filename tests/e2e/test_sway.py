"""The widget on sway, a tiling Wayland compositor, through Xwayland: it floats as large as its
face without a title bar, a drag moves it, and the place saved is the place it has on the
screen, where the next start puts it again."""

import re

import wayland
from harness import wait_until
from program import BUILTIN_FACE_SIZE, DESIGN_PLACE, WIDGET_TITLE, saved_place
from scenario import Context

NEEDED = ("sway", "Xwayland", "swaymsg", "wtype", "grim", "wayland-scanner", "cc", "setpriv")




class SwayScenario(wayland.CompositorScenario):
    """A scenario on a sway session of its own (sway, Xwayland, the buses, all unprivileged)."""

    session_class = wayland.SwaySession
    folder = "sway"
    needed = NEEDED

    def make_desktop(self):
        desktop = wayland.SwayDesktop(self.session, Context.screenshot_dir)
        self.addCleanup(desktop.close)
        return desktop

    def start_program(self, timeout=15.0):
        self.program.start()
        try:
            self.desktop.wait_view(self.program.pid, WIDGET_TITLE, timeout)
        except TimeoutError:
            raise AssertionError("sway shows no widget; program output:\n" +
                                 self.program.output())

    def widget_view(self):
        return self.desktop.view(self.program.pid, WIDGET_TITLE)

    def widget_place(self):
        """x, y, width, height of the widget's own area on the screen."""
        return self.desktop.content(self.widget_view())

    def wait_floating(self, place=None):
        """The widget's area once sway floats it at the size of its face, and, given a place
        (x, y), once it is there: sway maps a floating window in the middle of the screen and
        the program's own place follows a moment later, so a step that goes to the widget
        must wait for that place, or it finds the screen's background where the widget was."""
        def settled():
            view = self.widget_view()
            if view and view["floating"] and \
                    tuple(self.desktop.content(view)[2:]) == BUILTIN_FACE_SIZE and \
                    (place is None or tuple(self.desktop.content(view)[:2]) == tuple(place)):
                return self.desktop.content(view)
            return None
        try:
            return wait_until(settled, 5, what="sway to float the widget")
        except TimeoutError:
            view = self.widget_view() or {}
            raise AssertionError("sway does not float the widget at its face's size%s: %s, "
                                 "area %s, type %s" % (
                                     "" if place is None else " at %d,%d" % tuple(place),
                                     "floating" if view.get("floating") else "tiled",
                                     view and self.desktop.content(view), view.get("type")))

    def wait_place(self, x, y, timeout=3.0):
        """The widget's area once it is at x, y; sway shows a move once the window has taken
        it, a little later than the pointer. On a timeout, says where the widget is."""
        seen = []

        def there():
            seen.append(self.widget_place())
            return seen[-1] if tuple(seen[-1][:2]) == (x, y) else None
        try:
            return wait_until(there, timeout, what="the widget at %d,%d" % (x, y))
        except TimeoutError:
            raise AssertionError("the widget is at %d,%d, not at %d,%d" % (
                seen[-1][0], seen[-1][1], x, y))


class SwayWidget(SwayScenario):
    def test_floats_without_a_title_bar(self):
        self.write_settings()
        self.start_program()
        place = self.wait_floating()
        self.shot("floating")
        view = self.widget_view()
        self.assertEqual(view["shell"], "xwayland")
        self.assertEqual(view["deco_rect"]["height"], 0, "the widget has a title bar")
        self.assertEqual((view["rect"]["width"], view["rect"]["height"]), BUILTIN_FACE_SIZE,
                         "the widget has a border")
        self.assertEqual(tuple(place[2:]), BUILTIN_FACE_SIZE)

    def test_drag_moves_the_widget(self):
        self.write_settings()
        self.start_program()
        before = self.wait_floating(DESIGN_PLACE)
        self.shot("before")
        self.desktop.drag(before[0] + 20, before[1] + 30, -120, 90)
        # The grabbed point ends under the pointer, the steps before sway took the drag
        # included.
        self.wait_place(before[0] - 120, before[1] + 90)
        self.shot("after")
        # A drag runs no command: the widget stays, the program runs on.
        self.assertIsNotNone(self.widget_view())
        self.assertTrue(self.program.running())

    def test_shows_at_the_stored_place_and_saves_it_again(self):
        # sway centres a floating window when it maps it.
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        self.start_program()
        self.wait_floating()
        place = self.wait_place(600, 400)
        self.shot("stored-place")
        self.end_with_shift_click(place)
        self.assertEqual(saved_place(self.program.read_settings()), (9000, 6000))

    def test_shift_click_saves_the_place_on_screen_and_a_restart_restores_it(self):
        self.write_settings()
        self.start_program()
        before = self.wait_floating(DESIGN_PLACE)
        self.desktop.drag(before[0] + 20, before[1] + 30, 300, 200)
        place = self.wait_place(before[0] + 300, before[1] + 200)
        self.end_with_shift_click(place)
        self.assertEqual(saved_place(self.program.read_settings()),
                         (place[0] * 15, place[1] * 15))
        self.start_program()
        self.wait_floating()
        self.wait_place(place[0], place[1])
        self.shot("restarted")

    def end_with_shift_click(self, place):
        self.desktop.focus(self.program.pid)
        self.desktop.click(place[0] + 12, place[1] + 10, modifiers=("shift",))
        self.assertEqual(self.program.wait_exit(10), 0)


class SwayWaybarTray(SwayScenario):
    """waybar's tray: a StatusNotifierItem host, as a sway user has it."""

    def setUp(self):
        if wayland.missing_programs("waybar"):
            self.fail("waybar is not installed (sh tools/test-deps.sh)")
        super().setUp()
        self.session.start_waybar()

    def item_of_program(self):
        """The program's registered item: Qt registers it under its unique bus name."""
        for item in self.session.sni_items() or []:
            service = item.split("/", 1)[0]
            out = self.session.output([
                "gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                "/org/freedesktop/DBus", "--method",
                "org.freedesktop.DBus.GetConnectionUnixProcessID", service], check=False)
            if re.search(r"\buint32 %d\b" % self.program.pid, out):
                return item
        return None

    def test_hidden_widget_comes_back_from_the_tray_at_its_place(self):
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        self.start_program()
        self.wait_floating()
        place = self.wait_place(600, 400)
        item = wait_until(self.item_of_program, 10, what="the program's item in waybar's tray")
        self.shot("tray")
        # A plain left click hides the widget: there is a tray to bring it back from.
        self.desktop.focus(self.program.pid)
        self.desktop.click(place[0] + 12, place[1] + 10)
        wait_until(lambda: self.widget_view() is None, 3, what="the widget to hide")
        self.assertTrue(self.program.running())
        # A left click on the icon: waybar calls the item's Activate.
        service, path = item.split("/", 1)
        self.session.run(["gdbus", "call", "--session", "--dest", service, "--object-path",
                          "/" + path, "--method", "org.kde.StatusNotifierItem.Activate", "0", "0"])
        self.desktop.wait_view(self.program.pid, WIDGET_TITLE, 5)
        self.wait_floating()
        self.wait_place(600, 400)
        self.shot("back")

    def test_dragged_widget_comes_back_from_the_tray_where_it_was_left(self):
        self.write_settings()
        self.start_program()
        before = self.wait_floating(DESIGN_PLACE)
        item = wait_until(self.item_of_program, 10, what="the program's item in waybar's tray")
        self.desktop.drag(before[0] + 20, before[1] + 30, 250, 180)
        place = self.wait_place(before[0] + 250, before[1] + 180)
        self.shot("dragged")
        self.desktop.focus(self.program.pid)
        self.desktop.click(place[0] + 12, place[1] + 10)
        wait_until(lambda: self.widget_view() is None, 3, what="the widget to hide")
        service, path = item.split("/", 1)
        self.session.run(["gdbus", "call", "--session", "--dest", service, "--object-path",
                          "/" + path, "--method", "org.kde.StatusNotifierItem.Activate", "0", "0"])
        self.desktop.wait_view(self.program.pid, WIDGET_TITLE, 5)
        self.wait_floating()
        self.wait_place(place[0], place[1])
        self.shot("back")
