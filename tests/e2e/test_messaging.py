"""The messaging window: its greeting, the spoken help, a server that goes away, and the ways
servers answer."""

import time

from harness import wait_until
from program import HELP_SCRIPTS, MESSAGING_GREETING, MESSAGING_TITLE
from scenario import Scenario, px
import sstp_server

# Places in the messaging window's client area, in pixels (the frame sits at 0, 0).
ADDRESS_FIELD = (px(960) + 20, px(240) + px(270) // 2)
PORT_FIELD = (px(3600) + 20, px(240) + px(270) // 2)
SENDER_FIELD = (px(960) + 20, px(480) + px(270) // 2)
RESET_BUTTON = (px(3240) + px(1215) // 2, px(840) + px(255) // 2)
STATUS_LINE = (px(600), px(1530), px(3975), px(255))


class MessagingWindow(Scenario):
    def setUp(self):
        super().setUp()
        self.write_settings()
        self.start_program()
        self.expect_greeting()
        self.click_widget(modifiers=("alt",))
        self.window = self.wait_window(MESSAGING_TITLE)
        self.expect_request(1, MESSAGING_GREETING)
        self.shot("opened")

    def help_on(self, field):
        """F1 on a field, as the user asks for help: click into it, press F1."""
        self.click_in(self.window, *field)
        self.desktop.key("F1")

    def status_image(self):
        g = self.desktop.geometry(self.window)
        x, y, w, h = STATUS_LINE
        return self.desktop.grab().crop(g.x + x, g.y + y, w, h)

    def test_help_unreachable_server_and_reset(self):
        self.help_on(ADDRESS_FIELD)
        self.expect_request(2, HELP_SCRIPTS["pomuAddr_TXT"])
        self.help_on(SENDER_FIELD)
        self.expect_request(3, HELP_SCRIPTS["pomuSender_TXT"])
        self.shot("help")
        # F1 with a modifier held still asks for help.
        self.click_in(self.window, *PORT_FIELD)
        self.desktop._xdotool("keydown", "shift")
        try:
            self.desktop._xdotool("key", "F1")
        finally:
            self.desktop._xdotool("keyup", "shift")
        self.expect_request(4, HELP_SCRIPTS["pomuPort_TXT"])

        # The server goes away: the error shows, and the mascot falls silent.
        self.server.close_listener()
        before = self.status_image()
        self.help_on(PORT_FIELD)
        wait_until(lambda: self.status_image().differing_pixels(before) > 0, 5,
                   what="the status line to show the error")
        time.sleep(0.5)
        self.shot("unreachable")
        self.server.open_listener()
        self.help_on(PORT_FIELD)
        self.assertTrue(self.no_request_for(5, 1.5), "a silenced mascot was spoken to")

        # "接続初期化" re-arms it.
        self.click_in(self.window, *RESET_BUTTON)
        self.help_on(PORT_FIELD)
        self.expect_request(5, HELP_SCRIPTS["pomuPort_TXT"])
        self.shot("re-armed")

    def test_reply_modes(self):
        """Whatever the server answers, the exchange ends and the next message goes out."""
        count = 2
        for mode in (sstp_server.NUL, sstp_server.UTF8, sstp_server.KEEP_OPEN,
                     sstp_server.SILENT, sstp_server.NORMAL):
            self.server.mode = mode
            self.help_on(ADDRESS_FIELD)
            self.expect_request(count, HELP_SCRIPTS["pomuAddr_TXT"])
            conn = self.server.connections[-1]
            if mode != sstp_server.SILENT:
                # The first reply data ends the exchange: the program closes the connection.
                self.assertTrue(self.server.wait_closed_by_client(conn, 5),
                                "the program left the connection open after a %s reply" % mode)
            time.sleep(0.3)
            self.shot("reply-" + mode)
            count += 1
        # The silent server's connection was dropped by the next message.
        silent = [c for c in self.server.connections if c.mode == sstp_server.SILENT]
        self.assertTrue(silent and self.server.wait_closed_by_client(silent[0], 3))
        self.assertTrue(self.program.running())

    def test_request_is_logged_as_sent(self):
        self.help_on(PORT_FIELD)
        sent = self.expect_request(2, HELP_SCRIPTS["pomuPort_TXT"])
        text = self.read_log()
        self.shot("log")
        logged = "SSTPメッセージ：\n" + sent.decode("cp932").replace("\r\n", "\n")
        self.assertIn(logged, text)
