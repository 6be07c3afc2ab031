"""The settings file across runs: edited in the settings window, kept through SIGTERM."""

from harness import wait_until
from program import SETTINGS_TITLE, settings_bytes, settings_lines, spoken_script
from scenario import Scenario, px

# Places in the settings window's client area, in pixels.
ALWAYS_ON_TOP_BOX = (px(2040 + 120) + 7, px(720 + 240) + px(255) // 2)
CLOSE_BUTTON = (px(4440) + px(1215) // 2, px(1680) + px(345) // 2)


class SettingsFile(Scenario):
    def test_round_trip_across_sigterm(self):
        stored = dict(WindowPositionLeft=6000, WindowPositionTop=3000, SamplingTime=700,
                      BatteryMedium=60, BatteryLower=20, BatteryDone=5, PomuSender="Tester",
                      PomuDesc=0)
        self.write_settings(**stored)
        self.start_program()
        g = self.widget_geometry()
        self.assertEqual((g.x, g.y), (400, 200), "the stored place is not applied")
        self.expect_greeting(sender="Tester", show_sender=False)
        self.shot("started")

        # Keep on top, through the settings window; its close button saves at once.
        self.click_widget(button=3, modifiers=("alt",))
        window = self.wait_window(SETTINGS_TITLE)
        self.click_in(window, *ALWAYS_ON_TOP_BOX)
        wait_until(lambda: "_NET_WM_STATE_ABOVE" in self.desktop.wm_state(self.widget), 3,
                   what="the widget to stay on top")
        self.shot("always-on-top")
        self.click_in(window, *CLOSE_BUTTON)
        self.desktop.wait_window_gone(SETTINGS_TITLE, self.program.pid)
        stored["AllwaysOnTop"] = 1
        self.assertEqual(self.program.read_settings(),
                         settings_bytes(settings_lines(self.server.port, **stored)))

        # Move it, then end it as a log-off does.
        x, y = self.on_widget(20, 30)
        self.desktop.drag(x, y, 30, 10)
        wait_until(lambda: (self.widget_geometry().x, self.widget_geometry().y) == (430, 210), 3,
                   what="the widget to move")
        self.assertEqual(self.program.terminate(), 0)
        stored.update(WindowPositionLeft=6450, WindowPositionTop=3150)
        saved = self.program.read_settings()
        self.assertEqual(saved, settings_bytes(settings_lines(self.server.port, **stored)))

        # The next run starts where the last one ended, and writes the same file again.
        self.start_program()
        g = self.widget_geometry()
        self.assertEqual((g.x, g.y), (430, 210))
        wait_until(lambda: "_NET_WM_STATE_ABOVE" in self.desktop.wm_state(self.widget), 3,
                   what="the restarted widget to stay on top")
        self.expect_request(1, spoken_script("InPowerSourceStart", 30), sender="Tester",
                            show_sender=False)
        self.shot("restarted")
        self.assertEqual(self.program.terminate(), 0)
        self.assertEqual(self.program.read_settings(), saved)

    def test_blank_line_ends_the_reading(self):
        lines = settings_lines(self.server.port, WindowPositionLeft=4500, WindowPositionTop=2250,
                               PomuSender="Above")
        order = ["WindowPositionLeft", "WindowPositionTop", "PomuPort", "PomuSender"]
        head = sorted((l for l in lines if l[0] in order), key=lambda l: order.index(l[0]))
        tail = [("PomuSender", "Below"), ("WindowPositionLeft", "9000")]
        self.program.write_settings(head + [""] + tail)
        self.start_program()
        self.shot("started")
        g = self.widget_geometry()
        self.assertEqual((g.x, g.y), (300, 150), "lines above the blank line are applied")
        self.expect_greeting(sender="Above")
        # The next save writes all fourteen lines again, from what was applied.
        self.assertEqual(self.end_with_shift_click(), 0)
        self.assertEqual(self.program.read_settings(),
                         settings_bytes(settings_lines(self.server.port, WindowPositionLeft=4500,
                                                       WindowPositionTop=2250,
                                                       PomuSender="Above")))
