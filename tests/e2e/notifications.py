"""Desktop notification services for the scenarios: dunst, a real one, on the session's X
display and bus; the desktops' own (lxqt-notificationd, xfce4-notifyd, mako); python3-dbusmock
for the faults (an object whose Notify answers an error or takes its time)."""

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


def name_owned(session):
    out = session.output(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                          "--object-path", "/org/freedesktop/DBus", "--method",
                          "org.freedesktop.DBus.NameHasOwner", BUS_NAME], check=False)
    return "true" in out


def wait_name(session, present=True, timeout=10):
    wait_until(lambda: name_owned(session) == present, timeout,
               what="%s %s the session bus" % (BUS_NAME, "on" if present else "off"))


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
        self.session.give(self.folder)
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


class ServiceNotificationRow:
    """On a desktop with a notification service of its own (LXQt's, Xfce's, mako on sway,
    dunst on weston): no mascot program at the start, then an unplugging and the low level
    reach the service with the table's words, the second replacing the first. The scenario
    starts on mains; the desktop starts its service (start_notification_service: an object
    whose shown() lists, in order, what the service received or shows, as dicts with at least
    summary and body, and app_name, urgency and id where the service tells them)."""

    def start_notification_service(self):
        raise NotImplementedError

    def on_screen(self, service):
        """What the screen shows of the notifications, where the desktop can tell (a count, a
        place): the same once the level replaced the unplugging."""
        return None

    def wait_silenced(self):
        """Until the program has given up the mascot (the greeting refused)."""
        self.wait_log(SILENT_LINE)

    def check_log(self):
        """The program's log says what it showed."""
        log = self.read_log()
        self.desktop.key("Escape")
        self.assertEqual(log.count(SHOWN_LINE), 2, log)
        self.assertIn(SHOWN_LINE + "\n" + UNPLUGGED + "\n" + plain_body("InPowerSource"), log)
        self.assertIn(SHOWN_LINE + "\nもうだめ（10%）\n" + plain_body("BatteryFew"), log)

    def wait_shown(self, service, summary):
        return wait_until(lambda: [n for n in service.shown() if n["summary"] == summary], 10,
                          what="the notification service to show %r; it shows %r" % (
                              summary, service.shown()))[-1]

    def assert_notice(self, service, notice, summary, key, urgency):
        self.assertEqual((notice["summary"], notice["body"]), (summary, plain_body(key)))
        if "app_name" in notice:
            self.assertEqual(notice["app_name"], getattr(service, "app_name", "Tovarin"))
        if "urgency" in notice:
            self.assertEqual(notice["urgency"], urgency)

    def test_warnings_shown_by_the_desktops_service(self):
        service = self.start_notification_service()
        self.server.close_listener()
        self.write_settings(WindowPositionLeft=3000, WindowPositionTop=3000)
        self.start_program()
        self.wait_silenced()
        self.upower.unplug()
        first = self.wait_shown(service, UNPLUGGED)
        screen = self.on_screen(service)
        self.shot("unplugged")
        self.assert_notice(service, first, UNPLUGGED, "InPowerSource", "NORMAL")
        self.upower.set_percentage(10)
        level = self.wait_shown(service, "もうだめ（10%）")
        self.shot("level")
        self.assert_notice(service, level, "もうだめ（10%）", "BatteryFew", "CRITICAL")
        if "id" in first:
            self.assertEqual(level["id"], first["id"], "the level did not replace the unplugging")
        self.assertEqual(self.on_screen(service), screen)
        self.assertEqual([n["summary"] for n in service.shown()][-1], "もうだめ（10%）")
        self.check_log()
        # Nothing reached the mascot's port, the greeting included, and the greeting was no
        # notification.
        self.assertEqual(self.server.requests(), [])
        others = {n["summary"] for n in service.shown()} - {UNPLUGGED, "もうだめ（10%）"}
        self.assertEqual(others, set(), service.shown())


def _wait_ready(what, condition, process, timeout=10):
    def ready():
        if not process.running():
            raise AssertionError("%s ended at start; see %s" % (what, process.log_path))
        return condition()
    return wait_until(ready, timeout, what=what)


class NotifyCalls:
    """The Notify calls on the session bus and their answers, as dbus-monitor sees them: what a
    service that keeps no record of its own received and answered."""

    def __init__(self, session, name="notify-calls"):
        self.session = session
        self.name = name
        self.process = None

    def start(self):
        self.process = self.session.spawn(self.name, [
            "dbus-monitor", "--session", "type='method_call',member='Notify'",
            "type='method_return'", "type='error'"])
        # It is a monitor once it has given up the name the bus gave it.
        _wait_ready("dbus-monitor", lambda: "member=NameLost" in self._text(), self.process)
        return self

    def stop(self):
        if self.process:
            self.process.stop()
            self.session.forget(self.process)
            self.process = None

    def _text(self):
        with open(self.process.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def _messages(self):
        messages = []
        for line in self._text().splitlines():
            if line[:1].isspace():
                if messages:
                    messages[-1][1].append(line.strip())
            elif line:
                messages.append((line, []))
        return messages

    def answered(self, owner):
        """The Notify calls that owner (a unique bus name) answered with an id, in order:
        dicts of id, app_name, summary, body, urgency ("LOW", "NORMAL", "CRITICAL")."""
        calls, shown = {}, []
        for header, args in self._messages():
            fields = dict(f.split("=", 1) for f in header.replace(";", "").split() if "=" in f)
            if header.startswith("method call") and fields.get("member") == "Notify":
                strings = [a[len('string "'):-1] for a in args if a.startswith('string "')]
                urgency = None
                if 'string "urgency"' in args:
                    urgency = args[args.index('string "urgency"') + 1].split()[-1]
                calls[(fields["sender"], fields["serial"])] = {
                    "app_name": strings[0], "summary": strings[2], "body": strings[3],
                    "urgency": {"0": "LOW", "1": "NORMAL", "2": "CRITICAL"}.get(urgency, "")}
            elif header.startswith("method return") and fields.get("sender") == owner:
                call = calls.get((fields.get("destination"), fields.get("reply_serial")))
                if call and args and args[0].startswith("uint32 "):
                    shown.append(dict(call, id=args[0].split()[1]))
        return shown


def service_owner(session):
    out = session.output(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                          "--object-path", "/org/freedesktop/DBus", "--method",
                          "org.freedesktop.DBus.GetNameOwner", BUS_NAME])
    return out.split("'")[1]


class LxqtNotificationd:
    """LXQt's notification service. It keeps no record: what it received and answered comes
    from the bus (NotifyCalls), what it shows from its window on the screen."""

    def __init__(self, session, name="lxqt-notificationd"):
        self.session = session
        self.name = name
        self.calls = NotifyCalls(session, name + "-calls")
        self.process = None
        self.owner = None

    def start(self):
        self.calls.start()
        self.process = self.session.spawn(self.name, ["lxqt-notificationd"])
        _wait_ready("lxqt-notificationd on the bus", lambda: name_owned(self.session),
                    self.process)
        self.owner = service_owner(self.session)
        return self

    def stop(self):
        if self.process:
            self.process.stop()
            self.session.forget(self.process)
            self.process = None
        self.calls.stop()

    def shown(self):
        return self.calls.answered(self.owner)

    def windows(self):
        """Its windows on the screen (the area that holds the notifications)."""
        return self.session.output(["xdotool", "search", "--onlyvisible", "--pid",
                                    str(self.process.pid)], check=False).split()


_XFCE4_NOTIFYD_XML = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-notifyd" version="1.0">
  <property name="notification-log" type="bool" value="true"/>
  <property name="log-level" type="uint" value="1"/>
  <property name="log-level-apps" type="uint" value="0"/>
</channel>
"""
XFCE4_NOTIFYD = "/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd"


class Xfce4Notifyd:
    """Xfce's notification service with its log on (every notification it shows written into
    $XDG_CACHE_HOME/xfce4/notifyd/log), its settings from the session's xfconfd: configure()
    before xfconfd starts."""

    # It records the desktop entry the notification names in place of the program's name.
    app_name = "tovarin"

    def __init__(self, session, name="xfce4-notifyd"):
        self.session = session
        self.name = name
        self.process = None
        self.log = os.path.join(session.env["XDG_CACHE_HOME"], "xfce4", "notifyd", "log")

    def configure(self):
        folder = os.path.join(self.session.env["XDG_CONFIG_HOME"], "xfce4", "xfconf",
                              "xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfce4-notifyd.xml"), "w") as f:
            f.write(_XFCE4_NOTIFYD_XML)
        if os.path.exists(self.log):
            os.remove(self.log)

    def start(self):
        self.process = self.session.spawn(self.name, [XFCE4_NOTIFYD])
        wait_name(self.session)
        return self

    def stop(self):
        if self.process:
            self.process.stop()
            self.session.forget(self.process)
            self.process = None
            wait_name(self.session, present=False)

    def shown(self):
        """The log's entries in order: dicts of app_name, summary, body."""
        try:
            with open(self.log, encoding="utf-8") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        entries = []
        for line in text.splitlines():
            if line.startswith("["):
                entries.append({})
            elif "=" in line and entries:
                key, value = line.split("=", 1)
                entries[-1][key] = value
        return entries


class Mako:
    """mako, a Wayland notification service (wlroots' layer shell): what it shows now, from
    makoctl."""

    def __init__(self, session, name="mako"):
        self.session = session
        self.name = name
        self.process = None

    def start(self):
        self.process = self.session.spawn(self.name, ["mako"])
        _wait_ready("mako on the bus", lambda: self._listed() is not None, self.process)
        return self

    def stop(self):
        if self.process:
            self.process.stop()
            self.session.forget(self.process)
            self.process = None

    def _listed(self):
        result = self.session.run(["makoctl", "list"], check=False)
        if result.returncode != 0:
            return None
        return [{key.replace("-", "_"): value["data"] for key, value in n.items()}
                for n in json.loads(result.stdout.decode())["data"][0]]

    def shown(self):
        """What mako shows now: dicts of id, app_name, summary, body."""
        return self._listed() or []
