"""StatusNotifierWatchers that misbehave: one that owns its name and never answers (a hung
panel), beside an XEmbed tray; one that answers with the wrong type, with no other tray."""
import os
import subprocess
import time

from harness import stays_false, wait_until
from scenario import NO_TRAY_LINE, Scenario

PY = "/usr/bin/python3"
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hardening",
                       "fault_watcher.py")
# Generous: normally the widget is there in a fraction of a second; Qt's own wait on a silent
# peer was 25 s.
WIDGET_BOUND_S = 10.0


class FaultyWatcher(Scenario):
    MODE = None

    def setUp(self):
        super().setUp()
        self.write_settings()
        self.watcher = self.session.spawn(self.short_name + "-watcher",
                                          [PY, FIXTURE, "--forever", self.MODE])
        self.addCleanup(self._stop_watcher)
        log = self.session.log_path(self.short_name + "-watcher")
        wait_until(lambda: os.path.exists(log) and "ready" in open(log).read(), 10,
                   what="the faulty watcher on the bus")

    def _stop_watcher(self):
        self.watcher.stop()
        self.session.forget(self.watcher)


class SilentWatcher(FaultyWatcher):
    MODE = "silent"

    def test_widget_and_icon_beside_an_xembed_tray(self):
        t = time.monotonic()
        self.start_program(timeout=WIDGET_BOUND_S)
        took = time.monotonic() - t
        self.assertLess(took, WIDGET_BOUND_S)
        # The icon goes to the XEmbed tray once Qt's own wait on the watcher is over.
        icon = self.desktop.wait_tray_icon(self.program.pid, timeout=60)
        self.assertTrue(icon)
        self.assertNotIn(NO_TRAY_LINE, self.program.output())
        # The widget answers all along, and hides into the tray that holds the icon.
        self.hide_widget()


class WrongTypeWatcher(FaultyWatcher):
    MODE = "wrong-type"

    def setUp(self):
        super().setUp()
        self.without_xembed_tray()

    def test_no_tray_and_click_keeps_widget(self):
        self.start_program(timeout=WIDGET_BOUND_S)
        wait_until(lambda: NO_TRAY_LINE in self.program.output(), 5, what="the no-tray line")
        self.click_widget()
        self.assertTrue(stays_false(lambda: not self.widget_shown(), 1.0),
                        "a plain click hid the widget into a watcher that said \"yes\"")
        self.click_widget()
        time.sleep(0.5)
        self.assertEqual(self.program.output().count(NO_TRAY_LINE), 1, self.program.output())


def mute_tray(session):
    """tools/mute-tray.c, compiled once per suite run."""
    here = os.path.dirname(os.path.abspath(__file__))
    executable = os.path.join(session.run_dir, "tools", "mute-tray")
    if not os.path.exists(executable):
        os.makedirs(os.path.dirname(executable), exist_ok=True)
        subprocess.run(["cc", "-std=c11", "-Wall", "-Wextra", "-Werror", "-O1", "-o", executable,
                        os.path.join(here, "tools", "mute-tray.c"), "-lxcb"], check=True)
    return executable


class MuteXEmbedTray(Scenario):
    """An XEmbed tray that owns its selection and never embeds the icon, with no other tray."""

    def setUp(self):
        super().setUp()
        self.write_settings()
        self.without_xembed_tray()
        self.tray = self.session.spawn(self.short_name + "-mute-tray", [mute_tray(self.session)])
        self.addCleanup(self._stop_tray)
        log = self.session.log_path(self.short_name + "-mute-tray")
        wait_until(lambda: os.path.exists(log) and "ready" in open(log).read(), 10,
                   what="the mute tray's selection")

    def _stop_tray(self):
        self.tray.stop()
        self.session.forget(self.tray)

    def test_click_keeps_widget(self):
        self.start_program(timeout=WIDGET_BOUND_S)
        # Time for the icon to be made and asked to dock.
        time.sleep(1.0)
        self.click_widget()
        self.assertTrue(stays_false(lambda: not self.widget_shown(), 1.0),
                        "a plain click hid the widget into a tray that never embedded the icon")
        wait_until(lambda: NO_TRAY_LINE in self.program.output(), 5, what="the no-tray line")
        self.click_widget()
        time.sleep(0.5)
        self.assertEqual(self.program.output().count(NO_TRAY_LINE), 1, self.program.output())
