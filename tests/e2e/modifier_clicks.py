"""The modifier clicks on the widget while another window has the keyboard focus, as a user
gives them: a native Wayland client (weston-terminal, checked native through the compositor)
or an X client focused, the key held down, a click, the key let go; each gesture five times.

A desktop says how to start the windows and give them the focus (native_window, x_window,
give_focus) and how to close the program's windows (close_window). The native terminal runs a
shell that writes what is typed into a file: a token typed and read back tells who has the
keyboard."""

import os
import time

from harness import wait_until
from program import LOG_TITLE, MESSAGING_GREETING, MESSAGING_TITLE, SETTINGS_TITLE

ROUNDS = 5

# (what, button, modifiers, the window it opens)
WINDOW_GESTURES = (
    ("Ctrl + left click", 1, ("ctrl",), LOG_TITLE),
    ("Alt + left click", 1, ("alt",), MESSAGING_TITLE),
    ("Alt + right click", 3, ("alt",), SETTINGS_TITLE),
)


class TypingTerminal:
    """weston-terminal whose shell appends every line typed to a file."""

    def __init__(self, scenario, env):
        self.scenario = scenario
        folder = os.path.join(scenario.folder, "terminal")
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o777)
        self.typed = os.path.join(folder, "typed")
        shell = os.path.join(folder, "shell")
        with open(shell, "w") as f:
            f.write("#!/bin/sh\nexec cat >> %s\n" % self.typed)
        os.chmod(shell, 0o755)
        self.tokens = 0
        self.process = scenario.session.spawn(
            scenario.short_name + "-weston-terminal",
            ["weston-terminal", "--shell=" + shell], env=env)
        scenario.addCleanup(lambda: (self.process.stop(), scenario.session.forget(self.process)))

    def read(self):
        """What was typed into the terminal so far."""
        try:
            with open(self.typed) as f:
                return f.read()
        except OSError:
            return ""

    def has_keyboard(self, type_line):
        """Whether a token typed now (type_line types a line on the seat) reaches the
        terminal."""
        self.tokens += 1
        token = "tovarin%d" % self.tokens
        # (A new virtual keyboard's first key can be lost while the terminal takes its keymap.)
        type_line("." + token)

        def arrived():
            return token in self.read()
        try:
            wait_until(arrived, 3, what="the token in the terminal")
            return True
        except TimeoutError:
            return False


def appeared_at(grab, before, what, timeout=15):
    """The middle of what a new window changed on the screen (grab gives a picture of it,
    before is one taken before the window came), once it stopped changing."""
    def changed():
        image = grab()
        points = [(x, y) for y in range(0, image.height, 8) for x in range(0, image.width, 8)
                  if image.pixel(x, y) != before.pixel(x, y)]
        return points if len(points) > 300 else None
    wait_until(changed, timeout, what=what)
    time.sleep(0.5)
    points = changed()
    xs, ys = sorted(x for x, _ in points), sorted(y for _, y in points)
    return xs[len(xs) // 2], ys[len(ys) // 2]


class ModifierClickRows:
    """Each modifier gesture five times, another window focused before each."""

    def native_window(self):
        """Starts a native Wayland client, checks it is native, returns what give_focus
        takes."""
        raise NotImplementedError

    def x_window(self):
        raise NotImplementedError

    def give_focus(self, holder):
        """Gives holder the keyboard focus and checks it has it."""
        raise NotImplementedError

    def close_window(self, title):
        raise NotImplementedError

    def wait_window_gone(self, title):
        self.desktop.wait_window_gone(title, self.program.pid)

    def modifier_click(self, button, modifiers):
        self.click_widget(button=button, modifiers=modifiers)

    def check_modifier_clicks(self, holder):
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        self.start_program()
        missed = []
        greeting = MESSAGING_GREETING.encode("cp932")
        greetings = 0
        for what, button, modifiers, title in WINDOW_GESTURES:
            for round in range(1, ROUNDS + 1):
                self.give_focus(holder)
                self.modifier_click(button, modifiers)
                try:
                    window = self.wait_window(title, timeout=5)
                except TimeoutError:
                    missed.append("%s %d: no window, the widget %s" % (
                        what, round, "shown" if self.widget_shown() else "hidden"))
                    if not self.widget_shown():
                        self.bring_widget_back()
                    continue
                if not self.widget_shown():
                    missed.append("%s %d: the widget hid" % (what, round))
                    self.bring_widget_back()
                if title == MESSAGING_TITLE:
                    greetings += 1
                    wait_until(lambda: sum(greeting in r for r in self.server.requests()) ==
                               greetings, 5, what="the messaging window's greeting")
                self.close_window(window)
                self.wait_window_gone(title)
        for round in range(1, ROUNDS + 1):
            self.give_focus(holder)
            self.modifier_click(1, ("shift",))
            try:
                self.assertEqual(self.program.wait_exit(10), 0)
            except (TimeoutError, AssertionError):
                missed.append("Shift + left click %d: the program went on, the widget %s" % (
                    round, "shown" if self.widget_shown() else "hidden"))
                self.program.terminate()
            if round < ROUNDS:
                self.start_program()
        self.assertEqual(missed, [], "\n".join(missed))

    def bring_widget_back(self):
        """A plain click hid the widget: ended and started again for the next round."""
        self.program.terminate()
        self.start_program()

    def test_modifier_clicks_with_a_native_window_focused(self):
        self.check_modifier_clicks(self.native_window())

    def test_modifier_clicks_with_an_x_window_focused(self):
        self.check_modifier_clicks(self.x_window())
