"""Checks of the harness itself, without the program: if these fail, no scenario result means
anything."""

import os
import shutil
import socket
import time
import unittest

import sstp_server
from desktop import Desktop
from scenario import Context
from upower import UPowerMock


def exchange(port, request, read_for=0.5):
    """Sends a request as a client would and returns (reply bytes, whether the server closed)."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=2)
    try:
        sock.sendall(request)
        sock.settimeout(read_for)
        data = b""
        while True:
            try:
                chunk = sock.recv(4096)
            except socket.timeout:
                return data, False
            if not chunk:
                return data, True
            data += chunk
    finally:
        sock.close()


REQUEST = "SEND SSTP/1.2\r\nSender: Tovarin\r\nScript: \\h\\s0テスト～\\e\r\n\r\n".encode("cp932")


class SstpTestServer(unittest.TestCase):
    def setUp(self):
        self.server = sstp_server.SstpServer().start()
        self.addCleanup(self.server.stop)

    def test_records_exact_bytes_and_replies_in_each_mode(self):
        replies = {
            sstp_server.NORMAL: sstp_server.NORMAL_REPLY,
            sstp_server.NUL: sstp_server.NORMAL_REPLY + b"\x00",
            sstp_server.KEEP_OPEN: b"SSTP/1.2 200 OK\r\n\r\n",
            sstp_server.UTF8: ("SSTP/1.4 200 OK\r\nCharset: UTF-8\r\nScript: \\h\\s0テスト～\\e"
                               "\r\n\r\n").encode("utf-8"),
            sstp_server.SILENT: b"",
        }
        for i, (mode, expected) in enumerate(replies.items()):
            with self.subTest(mode=mode):
                self.server.mode = mode
                reply, _ = exchange(self.server.port, REQUEST)
                self.assertEqual(reply, expected)
                self.assertEqual(self.server.wait_requests(i + 1)[i], REQUEST)
        # Every connection saw the client close it.
        for conn in self.server.connections:
            self.assertTrue(self.server.wait_closed_by_client(conn, 2))

    def test_no_server_refuses_and_comes_back_on_the_same_port(self):
        port = self.server.port
        self.server.close_listener()
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=2).close()
        self.server.open_listener()
        self.assertEqual(self.server.port, port)
        reply, _ = exchange(port, REQUEST)
        self.assertEqual(reply, sstp_server.NORMAL_REPLY)

    def test_incomplete_request_is_not_a_request(self):
        exchange(self.server.port, REQUEST[:-2])
        time.sleep(0.2)
        self.assertEqual(self.server.requests(), [])
        self.assertEqual(self.server.connections[0].data, REQUEST[:-2])


class HarnessSession(unittest.TestCase):
    def test_everything_lives_in_the_run_folder(self):
        env = Context.session.env
        run = Context.session.run_dir
        for key in ("HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            self.assertTrue(env[key].startswith(run + os.sep), key)
        for key in ("DBUS_SYSTEM_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"):
            self.assertIn("unix:path=" + run + os.sep, env[key])
        self.assertNotIn("WAYLAND_DISPLAY", env)
        self.assertNotEqual(env["DISPLAY"], os.environ.get("DISPLAY"))

    def test_tray_is_managed(self):
        self.assertTrue(Context.session.tray_owner())

    def test_upower_mock_answers_and_follows_changes(self):
        mock = UPowerMock(Context.session, "harness-upower").start()
        self.addCleanup(mock.stop)

        def get(path, iface, prop):
            return Context.session.output([
                "gdbus", "call", "--system", "-d", "org.freedesktop.UPower", "-o", path, "-m",
                "org.freedesktop.DBus.Properties.Get", iface, prop]).strip()

        display = "/org/freedesktop/UPower/devices/DisplayDevice"
        self.assertEqual(get("/org/freedesktop/UPower", "org.freedesktop.UPower", "OnBattery"),
                         "(<true>,)")
        self.assertEqual(get(display, "org.freedesktop.UPower.Device", "Percentage"), "(<30.0>,)")
        mock.plug_in()
        mock.set_percentage(50)
        self.assertEqual(get("/org/freedesktop/UPower", "org.freedesktop.UPower", "OnBattery"),
                         "(<false>,)")
        self.assertEqual(get(display, "org.freedesktop.UPower.Device", "State"), "(<uint32 1>,)")
        self.assertEqual(get(display, "org.freedesktop.UPower.Device", "Percentage"), "(<50.0>,)")

    def test_tray_icon_of_a_peer_is_found(self):
        """A battery tray tool of the machine embeds its icon; the suite must find it."""
        if not shutil.which("cbatticon") or not shutil.which("unshare"):
            self.skipTest("cbatticon or unshare is not installed")
        stage = os.path.join(Context.session.run_dir, "power_supply")
        for name, files in (("AC", {"type": "Mains", "online": "0"}),
                            ("BAT0", {"type": "Battery", "present": "1", "status": "Discharging",
                                      "capacity": "30"})):
            os.makedirs(os.path.join(stage, name), exist_ok=True)
            for key, value in files.items():
                with open(os.path.join(stage, name, key), "w") as f:
                    f.write(value + "\n")
        peer = Context.session.spawn("cbatticon", [
            "unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind "$0" /sys/class/power_supply && exec "$@"', stage, "cbatticon"])
        self.addCleanup(lambda: (peer.stop(), Context.session.forget(peer)))
        desktop = Desktop(Context.session, Context.screenshot_dir)
        try:
            icon = desktop.wait_tray_icon(peer.pid, 5)
        except TimeoutError:
            if not peer.running():
                self.skipTest("cbatticon does not run here (no private mount?)")
            raise
        desktop.screenshot("Harness.tray_icon_of_a_peer", "01-tray")
        self.assertGreaterEqual(icon.x, Context.session.SCREEN[0] - 100)
        self.assertLess(icon.y, 24)
