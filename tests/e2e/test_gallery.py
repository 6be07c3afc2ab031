"""Pictures of the widget and its windows as a user sees them, for the README: the built-in
face, a sample skin, the settings window and the messaging window. Each is checked to show
something before it is kept."""

import os
import time

from program import MESSAGING_TITLE, SETTINGS_TITLE, spoken_script
from scenario import Context, Scenario

# Room around a window for the frame the window manager draws.
FRAME = (4, 22, 4, 4)


class Gallery(Scenario):
    def keep(self, name, window, frame=(6, 6, 6, 6)):
        g = self.desktop.geometry(window)
        left, top, right, bottom = frame
        sw, sh = self.session.SCREEN
        x, y = max(0, g.x - left), max(0, g.y - top)
        w, h = min(sw - x, g.width + left + right), min(sh - y, g.height + top + bottom)
        picture = self.desktop.grab().crop(x, y, w, h)
        colours = {picture.pixel(px, py) for px in range(0, w, 3) for py in range(0, h, 3)}
        self.assertGreater(len(colours), 8, "%s looks empty" % name)
        folder = os.path.join(Context.output_dir, "gallery")
        os.makedirs(folder, exist_ok=True)
        picture.save_png(os.path.join(folder, name + ".png"))

    def test_widget_and_windows(self):
        # At the scale factors desktops run at, for checking every caption by eye; the plain
        # pictures are the README's.
        for n, scale in enumerate(("1", "1.5", "2")):
            suffix = "" if scale == "1" else "-x" + scale
            # Scaled up, the centred windows would cover the widget at its design place.
            self.write_settings(**({} if scale == "1" else dict(WindowPositionLeft=0,
                                                                 WindowPositionTop=0)))
            self.start_program(env_changes={"QT_SCALE_FACTOR": scale})
            # Two requests a round: the greeting, then the messaging window's.
            self.expect_request(2 * n, spoken_script("InPowerSourceStart", self.start_percentage))
            time.sleep(1.2)  # one sampling tick and one second on battery
            self.keep("widget" + suffix, self.widget)

            self.click_widget(button=3, modifiers=("alt",))
            self.keep("settings" + suffix, self.wait_window(SETTINGS_TITLE), FRAME)

            self.click_widget(modifiers=("alt",))
            self.keep("messaging" + suffix, self.wait_window(MESSAGING_TITLE), FRAME)
            self.assertEqual(self.program.terminate(), 0)

    def test_sample_skins(self):
        for skin in self.program.skins():
            self.write_settings(BackPicture=skin)
            self.start_program()
            time.sleep(1.2)  # the skin empties the bar until the next sampling tick
            self.keep("widget-" + skin, self.widget)
            self.assertEqual(self.program.terminate(), 0)
