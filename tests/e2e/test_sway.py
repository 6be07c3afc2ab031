"""The widget on sway, a tiling Wayland compositor, through Xwayland: it floats as large as its
face without a title bar, a drag moves it, and the place saved is the place it has on the
screen, where the next start puts it again."""

import collections
import re
import subprocess
import time

import wayland
from harness import stays_false, wait_until
from modifier_clicks import ModifierClickRows, TypingTerminal
from program import BUILTIN_FACE_SIZE, DESIGN_PLACE, WIDGET_TITLE, saved_place
from scenario import Context, FewStepDragRow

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


class SwayFewStepDrags(FewStepDragRow, SwayScenario):
    """Drags of one to three motion steps: sway takes the drag only once the program hands it
    on, after the first motion; the widget must still end where the pointer went."""

    def start_for_few_step_drags(self):
        self.write_settings(WindowPositionLeft=6000, WindowPositionTop=4500)
        self.start_program()
        self.wait_floating((400, 300))

    def widget_geometry(self):
        x, y, w, h = self.widget_place()
        return collections.namedtuple("Geometry", "x y width height")(x, y, w, h)

    def widget_shown(self):
        return self.widget_view() is not None

    def few_step_drag(self, x, y, dx, dy, steps, pace):
        self.desktop.quick_drag(x, y, dx, dy, steps, pace)

    def pointer_travel(self, press, dx, dy):
        # The test pointer's steps are exact; Xwayland may have the pointer a pixel short of
        # sway's place, and the widget follows the X server's pointer. Xwayland learns where
        # the pointer went only over an X window.
        def near():
            end = self.session.x_pointer()
            if end and max(abs(end[0] - press[0] - dx), abs(end[1] - press[1] - dy)) <= 1:
                return end
            return None
        try:
            end = wait_until(near, 1, what="Xwayland to have the pointer's place")
        except TimeoutError:
            return dx, dy
        return end[0] - press[0], end[1] - press[1]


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


NO_TRAY_LINE = ("Tovarin: no tray to put the icon in; the widget stays on the screen (Shift + "
                "left click on it ends the program, Alt + right click opens the settings)")


class SwayDesktopRows(SwayScenario):
    """The desktop rows on sway with waybar's tray: the focus at start and at a later start's
    hand-over, the tray's clicks (waybar calls Activate for a left click, SecondaryActivate for
    a middle one, and asks the menu over dbusmenu for a right one), no tray at start, the
    tray going while the widget is hidden."""

    def start_tray(self):
        if wayland.missing_programs("waybar"):
            self.fail("waybar is not installed (sh tools/test-deps.sh)")
        self.waybar = self.session.start_waybar()

    def stop_tray(self):
        self.waybar.stop()
        self.session.forget(self.waybar)
        wait_until(lambda: self.session.sni_items() is None, 5, what="waybar to go")

    def typing_window(self):
        """An X window the user types in; sway gives it the focus when it maps it."""
        process = self.session.spawn(self.short_name + "-typing", [
            "xev", "-name", "Typing here", "-event", "focus"])
        self.addCleanup(lambda: (process.stop(), self.session.forget(process)))
        wait_until(lambda: self.focused_name() == "Typing here", 10,
                   what="the typing window to have the focus")

    def focused_name(self):
        for node in self.desktop.views():
            if node.get("focused"):
                return node.get("name")
        return None

    def assert_focus_stays(self, what):
        self.assertTrue(stays_false(lambda: self.focused_name() != "Typing here", 1.5),
                        "%s took the keyboard focus (sway focuses %r)" % (what,
                                                                           self.focused_name()))

    def call_item(self, method):
        item = wait_until(lambda: SwayWaybarTray.item_of_program(self), 10,
                          what="the program's item in waybar's tray")
        service, path = item.split("/", 1)
        return self.session.output(["gdbus", "call", "--session", "--dest", service,
                                    "--object-path", "/" + path, "--method",
                                    "org.kde.StatusNotifierItem." + method, "0", "0"])

    def hide_widget(self, place):
        self.desktop.focus(self.program.pid)
        self.desktop.click(place[0] + 12, place[1] + 10)
        wait_until(lambda: self.widget_view() is None, 3, what="the widget to hide")

    def test_focus_kept_at_start(self):
        self.start_tray()
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        self.typing_window()
        self.start_program()
        self.wait_floating()
        self.wait_place(600, 400)
        self.assert_focus_stays("the widget's start")

    def test_focus_kept_at_hand_over(self):
        self.start_tray()
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        self.start_program()
        self.wait_floating()
        place = self.wait_place(600, 400)
        self.hide_widget(place)
        self.typing_window()
        env = dict(self.session.env, QT_QPA_PLATFORM="xcb")
        later = self.session.spawn(self.short_name + "-second-start", [self.program.executable],
                                   env=env)
        self.assertEqual(later.wait(15), 0)
        later.stop()
        self.session.forget(later)
        self.desktop.wait_view(self.program.pid, WIDGET_TITLE, 5)
        self.wait_place(600, 400)
        self.assert_focus_stays("the hand-over")

    def test_tray_clicks(self):
        self.start_tray()
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        self.start_program()
        self.wait_floating()
        place = self.wait_place(600, 400)
        for method in ("Activate", "SecondaryActivate"):
            self.hide_widget(place)
            self.call_item(method)
            self.desktop.wait_view(self.program.pid, WIDGET_TITLE, 5)
            self.wait_place(600, 400)
        # A right click: waybar shows the item's own menu, read over dbusmenu.
        item = SwayWaybarTray.item_of_program(self)
        service, path = item.split("/", 1)
        menu = self.session.output(["gdbus", "call", "--session", "--dest", service,
                                    "--object-path", "/" + path, "--method",
                                    "org.freedesktop.DBus.Properties.Get",
                                    "org.kde.StatusNotifierItem", "Menu"])
        menu_path = re.search(r"'(/[^']*)'", menu).group(1)
        self.assertNotEqual(menu_path, "/NO_DBUSMENU")
        layout = self.session.output(["gdbus", "call", "--session", "--dest", service,
                                      "--object-path", menu_path, "--method",
                                      "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "@as []"])
        for entry in ("Configure", "Pomu Configure", "Help", "Exit"):
            self.assertIn("'%s'" % entry, layout.replace("&", ""))

    def test_no_tray_at_start(self):
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        self.start_program()
        self.wait_floating()
        place = self.wait_place(600, 400)
        wait_until(lambda: NO_TRAY_LINE in self.program.output(), 5, what="the no-tray line")
        self.assertEqual(self.program.output().count(NO_TRAY_LINE), 1)
        self.desktop.focus(self.program.pid)
        self.desktop.click(place[0] + 12, place[1] + 10)
        self.assertTrue(stays_false(lambda: self.widget_view() is None, 1.0),
                        "a plain click hid the widget with no tray to bring it back")

    def test_tray_gone_while_hidden(self):
        self.start_tray()
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        self.start_program()
        self.wait_floating()
        place = self.wait_place(600, 400)
        wait_until(lambda: SwayWaybarTray.item_of_program(self), 10, what="the program's item")
        self.hide_widget(place)
        self.stop_tray()
        self.desktop.wait_view(self.program.pid, WIDGET_TITLE, 5)
        self.wait_place(600, 400)

    def test_resize_by_sway_is_undone(self):
        self.write_settings(WindowPositionLeft=9000, WindowPositionTop=6000)
        self.start_program()
        self.wait_floating()
        self.wait_place(600, 400)
        self.session.swaymsg("[pid=%d]" % self.program.pid, "resize", "set", "300", "200")
        wait_until(lambda: tuple(self.widget_place()) == (600, 400) + BUILTIN_FACE_SIZE, 5,
                   what="the widget back at its size and place (it is %r)" % (
                       self.widget_place(),))


class SwayModifierClicks(ModifierClickRows, SwayScenario):
    """The modifier clicks with weston-terminal (shell xdg_shell in sway's tree) or an X
    window focused, sway giving the focus as a click on the window would. wtype holds the
    keys on sway's seat, where the focused window gets them."""

    def native_window(self):
        terminal = TypingTerminal(self, dict(self.session.env))
        view = wait_until(lambda: [v for v in self.desktop.views()
                                   if v["pid"] == terminal.process.pid], 15,
                          what="weston-terminal in sway's tree")[0]
        self.assertEqual(view.get("shell"), "xdg_shell", "weston-terminal is not native")
        return terminal

    # Beside the widget, not under it. sway 1.7 stacks the X window it focuses above every
    # other X window for Xwayland, the floating widget it shows on top included; it restacks
    # the widget at a press on it, but Xwayland may read the press first and hand the click
    # to the X window it has on top there (seen under load, a few clicks in a hundred).
    X_WINDOW_AREA = (600, 420, 320, 200)

    def x_window(self):
        SwayDesktopRows.typing_window(self)
        x, y, w, h = self.X_WINDOW_AREA
        self.session.swaymsg("[title=\"^Typing here$\"]", "floating enable, resize set %d %d, "
                             "move position %d %d" % (w, h, x, y))
        wait_until(lambda: (self.typing_view() or {}).get("rect", {}).get("x") == x, 5,
                   what="the typing window to float at %d,%d" % (x, y))
        return "Typing here"

    def typing_view(self):
        for view in self.desktop.views():
            if view.get("name") == "Typing here" and view["floating"]:
                return view
        return None

    focused_name = SwayDesktopRows.focused_name

    def give_focus(self, holder):
        self.focus_holder = holder
        if isinstance(holder, TypingTerminal):
            self.desktop.focus(holder.process.pid)

            def type_line(token):
                self.session.run(["wtype", token + "\n"])
            self.assertTrue(holder.has_keyboard(type_line), "weston-terminal has no keyboard")
        else:
            self.session.swaymsg("[title=\"^%s$\"]" % holder, "focus")
            wait_until(lambda: self.focused_name() == holder, 5,
                       what="the X window to have the focus")
        time.sleep(0.3)

    def start_program(self, timeout=15.0):
        super().start_program(timeout)
        self.wait_floating((200, 200))

    def modifier_click(self, button, modifiers):
        x, y, w, h = self.widget_place()
        # wtype's keyboard and the pointer are two clients: the keys must be down before the
        # press. With an X window focused Xwayland sees them; with the terminal focused
        # nothing on the X side does, and wtype is given a moment.
        # Qt takes no click in a window the pointer has not entered since it was mapped.
        self.desktop.point_at(x + 12, y + 10)
        time.sleep(0.3)
        argv = ["wtype"]
        for key in modifiers:
            argv += ["-M", key]
        argv.append("-")
        for key in reversed(modifiers):
            argv += ["-m", key]
        keys = subprocess.Popen(wayland.as_user(argv), env=self.session.env,
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            if isinstance(self.focus_holder, TypingTerminal):
                time.sleep(0.3)
            else:
                tx, ty, tw, th = self.desktop.content(self.typing_view())
                self.assertTrue(x + w <= tx or tx + tw <= x or y + h <= ty or ty + th <= y,
                                "the typing window lies over the widget")
                mask = sum(wayland.X_MASKS[m] for m in modifiers)
                wait_until(lambda: self.session.x_modifiers() & mask == mask, 5,
                           what="the X server to see %s held" % "+".join(modifiers))
            self.desktop.point_at(x + 12, y + 10)
            self.desktop.pointer.down(button)
            time.sleep(0.05)
            self.desktop.pointer.up(button)
            # A hand lets the key go a moment after the button, not at once.
            time.sleep(0.2)
        finally:
            keys.stdin.close()
            keys.wait(5)
        time.sleep(0.15)

    def widget_shown(self):
        return self.widget_view() is not None

    def wait_window(self, title, timeout=10.0):
        return self.desktop.wait_view(self.program.pid, title, timeout)["window"]

    def wait_window_gone(self, title):
        wait_until(lambda: self.desktop.view(self.program.pid, title) is None, 10,
                   what="the window %r to go away" % title)

    def close_window(self, window):
        self.session.x_query("close", str(window))
