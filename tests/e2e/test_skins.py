"""A sample skin chosen in the chooser, and kept after a restart."""

import os
import re

from harness import wait_until
from program import CHOOSER_TITLE, SETTINGS_TITLE
from scenario import Scenario, px

CHANGE_SKIN_BUTTON = (px(3240) + px(1215) // 2, px(1680) + px(345) // 2)
FIRST_LIST_ENTRY = (px(1935) // 2, px(240) + 8)


class Skins(Scenario):
    def test_sample_skin_chosen_and_kept(self):
        skins = self.program.skins()
        self.assertTrue(skins, "the program folder has no sample skin")
        faces = {name: os.path.join(self.program.folder, "skin", name, "face.bmp")
                 for name in skins}
        self.write_settings()
        self.start_program()
        self.shot("built-in")

        self.click_widget(button=3, modifiers=("alt",))
        settings = self.wait_window(SETTINGS_TITLE)
        self.click_in(settings, *CHANGE_SKIN_BUTTON)
        chooser = self.wait_window(CHOOSER_TITLE)
        self.click_in(chooser, *FIRST_LIST_ENTRY)
        self.shot("preview")
        self.double_click_in(chooser, *FIRST_LIST_ENTRY)
        wait_until(lambda: any(self.face_mismatch(face) is None for face in faces.values()), 5,
                   what="the widget to take a sample skin's face")
        self.shot("chosen")
        # Choosing leaves the chooser open and saves nothing yet.
        self.assertTrue(self.desktop.window_shown(CHOOSER_TITLE, self.program.pid))

        self.assertEqual(self.program.terminate(), 0)
        saved = self.program.read_settings().decode("cp932")
        match = re.search(r"^BackPicture=(.*)\r$", saved, re.M)
        self.assertTrue(match, saved)
        chosen = match.group(1)
        self.assertIn(chosen, skins)

        self.start_program()
        self.shot("restarted")
        self.assert_face(faces[chosen])
