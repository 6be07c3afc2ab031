"""Warnings as desktop notifications when the mascot cannot speak: no mascot program at the
start, then an unplugging and a level reached show as notifications with the table's words;
a mascot started and the messaging window re-armed speaks again and nothing is notified; the
user's own silence (PomuTalk=0) gives neither; a flapping cable leaves one notification; and
a notification service that is missing, answers errors or takes its time costs a log line.
The unplugging and the level reach each desktop's own service too: LXQt's, Xfce's, mako on sway
and dunst on weston."""

import time

from harness import stays_false, wait_until
from notifications import (PLUGGED_IN, SHOWN_LINE, SILENT_LINE, UNPLUGGED, Dunst, LxqtNotificationd,
                           Mako, NotificationMock, ServiceNotificationRow, Xfce4Notifyd)
from notifications import plain_body as body
from program import MESSAGING_TITLE, spoken_script
from scenario import OnXfwm, Scenario
from test_messaging import RESET_BUTTON
from test_power import PERCENT_ROW
from test_sway import SwayScenario
from test_trays import WithoutXEmbedTray
from test_weston import WestonScenario

NO_SERVICE_LINE = ("Desktop notification not shown: no notification service on the session bus "
                   "(org.freedesktop.Notifications)")


class NoMascotScenario(Scenario):
    """The machine on mains at the start, and no mascot program listening."""

    start_on_battery = False

    def start_without_mascot(self, **settings):
        self.server.close_listener()
        self.write_settings(**settings)
        self.start_program()

    def wait_log(self, text, timeout=10):
        """The log window's text once it holds text (read as a user copies it)."""
        def has():
            log = self.read_log()
            self.desktop.key("Escape")
            return log if text in log else None
        return wait_until(has, timeout, interval=0.5, what="%r in the log" % text)


class NotificationsOnDunst(NoMascotScenario):
    def setUp(self):
        super().setUp()
        self.dunst = Dunst(self.session, self.short_name + "-dunst").start()
        self.addCleanup(self.dunst.stop)

    def wait_shown(self, count, timeout=10):
        return wait_until(lambda: len(self.dunst.shown()) >= count and self.dunst.shown(),
                          timeout, what="%d notifications from dunst" % count)

    def test_unplugging_and_level_notified(self):
        self.start_without_mascot()
        self.wait_log(SILENT_LINE)
        self.upower.unplug()
        first = self.wait_shown(1)[0]
        self.shot("unplugged")
        self.assertEqual((first["app_name"], first["summary"], first["body"], first["urgency"]),
                         ("Tovarin", UNPLUGGED, body("InPowerSource"), "NORMAL"))
        self.assertEqual(first["desktop_entry"], "tovarin")
        self.upower.set_percentage(10)
        level = self.wait_shown(2)[1]
        self.shot("level")
        self.assertEqual((level["summary"], level["body"], level["urgency"]),
                         ("もうだめ（10%）", body("BatteryFew"), "CRITICAL"))
        # The level replaced the unplugging: one on the screen.
        self.assertEqual(level["id"], first["id"])
        self.assertEqual(self.dunst.displayed(), 1)
        log = self.read_log()
        self.assertEqual(log.count(SHOWN_LINE), 2, log)
        self.assertIn(SHOWN_LINE + "\n" + UNPLUGGED + "\n" + body("InPowerSource"), log)
        # Nothing reached the mascot's port, the greeting included, and the greeting was no
        # notification.
        self.assertEqual(self.server.requests(), [])
        self.assertEqual(len(self.dunst.shown()), 2)

    def test_mascot_gone_first_warning_notified(self):
        """The mascot program ends while the widget runs: the unplugging whose sending fails
        is the first warning shown."""
        self.write_settings()
        self.start_program()
        self.expect_greeting("OutPowerSourceStart")
        self.server.close_listener()
        self.upower.unplug()
        first = self.wait_shown(1)[0]
        self.assertEqual((first["summary"], first["body"]), (UNPLUGGED, body("InPowerSource")))
        self.assertEqual(len(self.server.requests()), 1)

    def test_mascot_started_and_rearmed_speaks(self):
        self.start_without_mascot()
        self.wait_log(SILENT_LINE)
        self.server.open_listener()
        self.click_widget(modifiers=("alt",))
        window = self.wait_window(MESSAGING_TITLE)
        self.click_in(window, *RESET_BUTTON)
        self.upower.unplug()
        self.expect_request(0, spoken_script("InPowerSource", 30))
        self.upower.set_percentage(10)
        self.expect_request(1, spoken_script("BatteryFew", 30))
        self.assertTrue(stays_false(lambda: self.dunst.shown(), 1.5),
                        "notified while the mascot speaks: %r" % self.dunst.shown())

    def test_users_silence_gives_neither(self):
        self.start_without_mascot(PomuTalk=0)
        self.upower.unplug()
        self.upower.set_percentage(10)
        log = self.wait_log("BatteryType:0")
        self.assertNotIn(SILENT_LINE, log)
        self.assertTrue(stays_false(lambda: self.dunst.shown(), 1.5),
                        "notified although the user silenced the mascot: %r" % self.dunst.shown())
        # The mascot is back, still silenced by the user.
        self.server.open_listener()
        self.upower.plug_in()
        self.assertTrue(self.no_request_for(0, 1.5))
        self.assertEqual(self.dunst.shown(), [])

    def test_flapping_cable_leaves_one(self):
        self.start_without_mascot()
        self.wait_log(SILENT_LINE)
        for change in range(20):
            (self.upower.unplug if change % 2 == 0 else self.upower.plug_in)()
        # The last change is the plugging in: it is what stays on the screen, alone.
        wait_until(lambda: self.dunst.shown() and
                   self.dunst.shown()[-1]["summary"] == PLUGGED_IN, 10,
                   what="the last notification to say the machine is on mains")
        self.assertTrue(stays_false(lambda: self.dunst.displayed() != 1, 1.5),
                        "%d notifications on the screen" % self.dunst.displayed())
        self.shot("flapped")
        shown = self.dunst.shown()
        self.assertEqual({n["id"] for n in shown}, {shown[0]["id"]}, shown)
        self.assertTrue(self.program.running())


class NotificationFaults(NoMascotScenario):
    def test_no_service_is_one_log_line(self):
        self.start_without_mascot()
        self.wait_log(SILENT_LINE)
        self.upower.unplug()
        self.upower.set_percentage(10)
        self.upower.plug_in()
        log = self.wait_log("BatteryType:1")
        time.sleep(0.5)
        log = self.read_log()
        self.assertEqual(log.count(NO_SERVICE_LINE), 1, log)
        self.assertNotIn(SHOWN_LINE, log)
        self.assertTrue(self.program.running())

    def test_service_answering_errors(self):
        mock = NotificationMock(self.session, self.short_name + "-mock").start(
            "raise dbus.exceptions.DBusException('full', name='org.example.Error.Full')")
        self.addCleanup(mock.stop)
        self.start_without_mascot()
        self.wait_log(SILENT_LINE)
        self.upower.unplug()
        self.upower.set_percentage(10)
        line = ("Desktop notification not shown: the notification service answered "
                "org.example.Error.Full: full")
        log = self.wait_log(line)
        self.assertEqual(log.count(line), 1, log)
        self.assertNotIn(SHOWN_LINE, log)
        self.assertTrue(self.program.running())

    def test_slow_service_blocks_nothing(self):
        mock = NotificationMock(self.session, self.short_name + "-mock").start(
            "time.sleep(30)\nret = 1")
        self.addCleanup(mock.stop)
        self.start_without_mascot()
        self.wait_log(SILENT_LINE)
        self.upower.unplug()
        self.wait_log("BatteryType:0")
        # While the service sits on the call, the widget follows the battery as ever (a call
        # that blocked would hold it for the call's whole bound of 5 s).
        percent = self.widget_image().crop(*PERCENT_ROW)
        self.upower.set_percentage(31)
        wait_until(lambda: self.widget_image().crop(*PERCENT_ROW).differing_pixels(percent) > 0,
                   3, what="the percent on the widget while the service is slow")
        log = self.wait_log("did not answer within 5000 ms", timeout=20)
        self.assertNotIn(SHOWN_LINE, log)


class NotificationsOnLxqt(ServiceNotificationRow, NoMascotScenario, WithoutXEmbedTray):
    """LXQt: its panel on openbox, and lxqt-notificationd, whose one window holds the
    notifications at the bottom right."""

    def start_notification_service(self):
        self.start_panel()
        service = LxqtNotificationd(self.session, self.short_name + "-notificationd").start()
        self.addCleanup(service.stop)
        return service

    def on_screen(self, service):
        windows = wait_until(service.windows, 5, what="lxqt-notificationd's window")
        self.assertEqual(len(windows), 1, windows)
        g = self.desktop.geometry(windows[0])
        return g.x, g.y, g.width, g.height


class NotificationsOnXfce(OnXfwm, ServiceNotificationRow, NoMascotScenario, WithoutXEmbedTray):
    """Xfce: xfwm4, xfce4-panel and xfce4-notifyd, whose log is on; a window of its own for
    each notification."""

    def start_host(self):
        return list(self.session.start_xfce4_panel(self.short_name + "-xfce4-panel"))

    def start_notification_service(self):
        service = Xfce4Notifyd(self.session, self.short_name + "-notifyd")
        service.configure()  # (read by the panel's xfconfd)
        self.start_panel()
        service.start()
        self.addCleanup(service.stop)
        return service

    def on_screen(self, service):
        return len(wait_until(lambda: self.desktop.search(pid=service.process.pid), 5,
                              what="xfce4-notifyd's window"))


class WaylandNotificationRow(ServiceNotificationRow):
    """The row on a compositor: the log window is not read there (the service's own record
    says what it showed)."""

    start_on_battery = False

    def wait_silenced(self):
        # The warnings come after the greeting's refusal, as a user's do: the widget shows
        # once the greeting is handed over, and the loopback refuses it at once.
        time.sleep(1.0)

    def check_log(self):
        pass


class NotificationsOnSway(WaylandNotificationRow, SwayScenario):
    """sway with mako (a layer-shell surface of its own at the top right)."""

    needed = SwayScenario.needed + ("mako", "makoctl")

    def start_notification_service(self):
        service = Mako(self.session, self.short_name + "-mako").start()
        self.addCleanup(service.stop)
        return service

    def on_screen(self, service):
        return len(service.shown())


class NotificationsOnWeston(WaylandNotificationRow, WestonScenario):
    """weston with dunst. mako needs wlroots' layer shell, which weston has not; dunst, without
    it, shows its notifications on Xwayland."""

    needed = WestonScenario.needed + ("dunst", "dunstctl")

    def start_notification_service(self):
        service = Dunst(self.session, self.short_name + "-dunst").start()
        self.addCleanup(service.stop)
        return service

    def on_screen(self, service):
        return service.displayed()
