"""Desktop notification services for the scenarios: dunst, a real one, on the session's X
display and bus; python3-dbusmock for the faults (an object whose Notify answers an error or
takes its time)."""

import json
import os
import time

from harness import PYTHON, wait_until
from program import spoken_script

BUS_NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"

_DUNSTRC = """[global]
    font = IPAGothic 10
    width = 360
    origin = top-right
    offset = 10x40
    markup = full
    format = "<b>%%s</b>\\n%%b"
    show_indicators = no
    stack_duplicates = false
    always_run_script = true
    idle_threshold = 0
[urgency_low]
    timeout = 0
[urgency_normal]
    background = "#285577"
    foreground = "#ffffff"
    timeout = 0
[urgency_critical]
    background = "#900000"
    foreground = "#ffffff"
    timeout = 0
[record]
    summary = "*"
    script = %(script)s
"""

# Run by dunst for every notification it shows: one JSON line of what it shows.
_RECORD = """#!%(python)s
import json, os
keys = ("DUNST_ID", "DUNST_APP_NAME", "DUNST_SUMMARY", "DUNST_BODY", "DUNST_URGENCY",
        "DUNST_ICON_PATH", "DUNST_DESKTOP_ENTRY")
with open(%(log)r, "a", encoding="utf-8") as f:
    f.write(json.dumps({k[6:].lower(): os.environ.get(k, "") for k in keys},
                       ensure_ascii=False) + "\\n")
"""


def wait_name(session, present=True, timeout=10):
    def owned():
        out = session.output(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                              "--object-path", "/org/freedesktop/DBus", "--method",
                              "org.freedesktop.DBus.NameHasOwner", BUS_NAME], check=False)
        return ("true" in out) == present
    wait_until(owned, timeout, what="%s %s the session bus" % (BUS_NAME,
                                                                "on" if present else "off"))


class Dunst:
    """dunst with every notification kept on the screen until replaced or closed, each one
    it shows written down (shown())."""

    def __init__(self, session, name="dunst"):
        self.session = session
        self.name = name
        self.folder = os.path.join(session.run_dir, name)
        self.record = os.path.join(self.folder, "shown.jsonl")
        self.process = None

    def start(self):
        os.makedirs(self.folder, exist_ok=True)
        script = os.path.join(self.folder, "record.py")
        with open(script, "w") as f:
            f.write(_RECORD % {"python": PYTHON, "log": self.record})
        os.chmod(script, 0o755)
        config = os.path.join(self.folder, "dunstrc")
        with open(config, "w") as f:
            f.write(_DUNSTRC % {"script": script})
        open(self.record, "w").close()
        self.process = self.session.spawn(self.name, ["dunst", "-config", config])
        wait_name(self.session)
        return self

    def stop(self):
        if self.process:
            self.process.stop()
            self.session.forget(self.process)
            self.process = None
            wait_name(self.session, present=False)

    def shown(self):
        """What dunst showed, in order: dicts of id, app_name, summary, body, urgency
        ("LOW", "NORMAL", "CRITICAL"), icon_path, desktop_entry."""
        with open(self.record, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def displayed(self):
        """How many notifications are on the screen now."""
        out = self.session.output(["dunstctl", "count", "displayed"], check=False).strip()
        return int(out) if out.isdigit() else -1


class NotificationMock:
    """python3-dbusmock on the notification name: a bare object whose Notify runs notify_code
    (dbusmock's method code: raise an error, sleep)."""

    def __init__(self, session, name="notification-mock"):
        self.session = session
        self.name = name
        self.process = None

    def start(self, notify_code):
        self.process = self.session.spawn(self.name, [PYTHON, "-m", "dbusmock", "--session",
                                                      BUS_NAME, PATH, BUS_NAME])
        wait_name(self.session)
        self.session.run(["gdbus", "call", "--session", "-d", BUS_NAME, "-o", PATH, "-m",
                          "org.freedesktop.DBus.Mock.AddMethod", BUS_NAME, "Notify",
                          "susssasa{sv}i", "u", notify_code])
        return self

    def stop(self):
        if self.process:
            self.process.stop()
            self.session.forget(self.process)
            self.process = None


SILENT_LINE = "The mascot is silent after an error"
SHOWN_LINE = "Desktop notification shown:"
UNPLUGGED = "電源の種類：内部電源"
PLUGGED_IN = "電源の種類：外部電源"


def plain_body(key, percent=30):
    """A notification's body for a message of the test table: its words without the tags."""
    return spoken_script(key, percent).replace("\\h\\s0", "").replace("\\e", "")


class DesktopNotificationRow:
    """On a desktop whose shell owns the notification service: no mascot program at the
    start, then an unplugging and the low level shown by the shell, the second replacing the
    first. The scenario starts on mains; banner_area (x, y, width, height) is where the
    shell shows a new notification."""

    banner_area = None

    def start_notification_service(self):
        """What the session starts on demand; the shell itself by default."""
        wait_name(self.session)

    def banner(self):
        return self.desktop.grab().crop(*self.banner_area)

    def test_warnings_shown_by_the_shell(self):
        self.start_notification_service()
        self.server.close_listener()
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        self.start_program()
        # (The refused greeting is at once; the log is read at the end, its window would
        # cover what the shell shows.)
        time.sleep(2)
        before = self.banner()
        self.upower.unplug()
        wait_until(lambda: self.banner().differing_pixels(before) > 5000, 10,
                   what="the shell to show the unplugging")
        self.shot("unplugged")
        self.upower.set_percentage(10)
        time.sleep(2)
        self.shot("level")
        log = wait_until(lambda: (lambda t: t.count(SHOWN_LINE) >= 2 and t)(self.read_log()),
                         10, interval=0.5, what="two notifications shown")
        self.assertIn(SILENT_LINE, log)
        self.assertIn(SHOWN_LINE + "\n" + UNPLUGGED + "\n" + plain_body("InPowerSource"), log)
        self.assertIn(SHOWN_LINE + "\nもうだめ（10%）\n" + plain_body("BatteryFew"), log)
        self.assertNotIn("Desktop notification not shown", log)
        self.assertEqual(self.server.requests(), [])
