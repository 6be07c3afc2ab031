"""Hardening: the widget's place survives every save, many times over, on a busy machine.

    TOVARIN_POSITION_LOOPS=200 tests/e2e/run build -k PositionLoop

Each round starts the program with a stored place, checks it on the screen, ends it (Shift +
left click, or SIGTERM as a log-off sends it) and compares the settings file byte for byte.
Rounds alternate between a session with the XEmbed tray and one without it.
"""

import os

from program import settings_bytes, settings_lines
from scenario import Scenario

# Places in twips, whole pixels at 15 twips each; none is the design place.
PLACES = [(3000, 1500), (4500, 750), (150, 6000), (9000, 3450), (6015, 4110)]


class PositionLoop(Scenario):
    def busy(self):
        count = max(1, min(4, (os.cpu_count() or 2) // 4))
        for n in range(count):
            burner = self.session.spawn("%s-busy-%d" % (self.short_name, n),
                                        ["sh", "-c", "while :; do :; done"])
            self.addCleanup(self.session.forget, burner)
            self.addCleanup(burner.stop)

    def test_place_survives_every_save(self):
        loops = int(os.environ.get("TOVARIN_POSITION_LOOPS", "20"))
        self.busy()
        wrong = []
        for n in range(loops):
            with_tray = n % 2 == 0
            if with_tray:
                self.session.start_trayer()
            else:
                self.session.stop_trayer()
            left, top = PLACES[n % len(PLACES)]
            lines = settings_lines(self.server.port, WindowPositionLeft=left,
                                   WindowPositionTop=top)
            self.program.write_settings(lines)
            self.start_program()
            g = self.widget_geometry()
            self.assertEqual((g.x, g.y), (left // 15, top // 15), "round %d: not shown there" % n)
            status = self.program.terminate() if n % 3 == 2 else self.end_with_shift_click()
            self.assertEqual(status, 0)
            if self.program.read_settings() != settings_bytes(lines):
                wrong.append((n, with_tray, self.program.read_settings()))
        self.session.start_trayer()
        self.assertEqual(wrong, [], "%d of %d saves lost the place" % (len(wrong), loops))
