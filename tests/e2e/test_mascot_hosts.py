"""Mascot hosts as they are: one that writes its reply in pieces, one that never ends it."""

from harness import stays_false
from program import MESSAGING_GREETING, MESSAGING_TITLE
from scenario import Scenario
import sstp_server


class MascotHosts(Scenario):
    def test_reply_in_pieces_is_read_to_its_end(self):
        self.server.mode = sstp_server.PIECES
        self.write_settings()
        self.start_program()
        self.expect_greeting()
        conn = self.server.connections[0]
        self.assertTrue(self.server.wait_closed_by_client(conn, 10),
                        "the program left the connection open")
        # Every piece was written before the program closed: the host's writes all succeed.
        self.assertFalse(conn.write_failed, "the program closed before the reply's end")
        self.assertTrue(conn.replied.endswith(b"\r\n\r\n"), conn.replied)
        self.assertEqual(conn.replied.count(b"\r\n"), 4, conn.replied)

    def test_reply_without_its_end_is_given_up(self):
        self.server.mode = sstp_server.STATUS_ONLY
        self.write_settings()
        self.start_program()
        self.expect_greeting()
        conn = self.server.connections[0]
        # The program waits for the rest a while, then closes by itself, and talks on.
        self.assertTrue(stays_false(lambda: conn.closed_by_client, 1.0),
                        "closed at the status line, before the reply could end")
        self.assertTrue(self.server.wait_closed_by_client(conn, 15),
                        "the program never gave up the unfinished reply")
        self.server.mode = sstp_server.NORMAL
        self.click_widget(modifiers=("alt",))
        self.wait_window(MESSAGING_TITLE)
        self.expect_request(1, MESSAGING_GREETING)
        self.assertTrue(self.program.running())
