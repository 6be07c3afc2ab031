"""Power events as the user lives them, from the real UPower daemon on fake kernel supplies:
unplugging, plugging in, the battery running down, a laptop without a battery, the daemon
restarted by an upgrade, and no UPower at all."""

import time

from harness import wait_until
from program import request_bytes, spoken_script
from scenario import Scenario

# Rows of the built-in face, in pixels (twips ÷ 15; 12 pixels high).
RUN_TIME_ROW = (78, 40, 70, 12)        # batteryTime_LBL
POWER_SOURCE_ROW = (78, 8, 36, 12)     # powerSource_LBL
PERCENT_ROW = (56, 56, 36, 12)         # batteryLifePercent_LBL

# The percent the greeting carries when there is no battery to read.
NO_PERCENT = 255


class DaemonScenario(Scenario):
    upower_daemon = True

    def row(self, rect):
        return self.widget_image().crop(*rect)


class PowerEvents(DaemonScenario):
    def setUp(self):
        super().setUp()
        self.write_settings()
        self.start_program()
        self.expect_greeting("InPowerSourceStart", 30)

    def test_plugging_in_and_unplugging_announced(self):
        self.shot("on-battery")
        self.upower.plug_in()
        self.expect_request(1, spoken_script("OutPowerSource", 30))
        self.shot("plugged-in")
        self.upower.unplug()
        self.expect_request(2, spoken_script("InPowerSource", 30))
        self.shot("unplugged")
        # A change that leaves the power source as it was says nothing.
        self.upower.change_rate(12000000)
        self.assertTrue(self.no_request_for(3, 1.5))

    def test_thresholds_announced(self):
        # The percent the program read at start-up is what every message carries.
        self.upower.set_percentage(50)
        self.expect_request(1, spoken_script("BatteryMedium", 30))
        self.shot("medium")
        # Once said, the same percent is not said again at the next ticks.
        self.assertTrue(self.no_request_for(2, 1.5))
        self.upower.set_percentage(49)
        self.assertTrue(self.no_request_for(2, 1.0), "49 % lies on no threshold")
        self.upower.set_percentage(10)
        self.expect_request(2, spoken_script("BatteryFew", 30))
        self.shot("few")

    def test_labels_follow_the_daemon(self):
        source, percent = self.row(POWER_SOURCE_ROW), self.row(PERCENT_ROW)
        self.upower.set_percentage(31)
        wait_until(lambda: self.row(PERCENT_ROW).differing_pixels(percent) > 0, 5,
                   what="the percent on the widget to follow the daemon")
        self.assertEqual(self.row(POWER_SOURCE_ROW).differing_pixels(source), 0,
                         "the power source label changed with the percent alone")
        self.upower.plug_in()
        self.expect_request(1, spoken_script("OutPowerSource", 30))
        wait_until(lambda: self.row(POWER_SOURCE_ROW).differing_pixels(source) > 0, 5,
                   what="the power source label to show external power")
        self.shot("plugged-in")

    def test_run_time_counts_on_battery(self):
        first = self.row(RUN_TIME_ROW)
        self.shot("counting")
        wait_until(lambda: self.row(RUN_TIME_ROW).differing_pixels(first) > 0, 4,
                   what="the run time on the widget to change while on battery")
        self.shot("counted")
        self.upower.plug_in()
        self.expect_request(1, spoken_script("OutPowerSource", 30))
        time.sleep(0.5)
        still = self.row(RUN_TIME_ROW)
        self.shot("plugged-in")
        time.sleep(2.2)
        self.assertEqual(self.row(RUN_TIME_ROW).differing_pixels(still), 0,
                         "the run time goes on changing on external power")
        self.upower.unplug()
        self.expect_request(2, spoken_script("InPowerSource", 30))
        wait_until(lambda: self.row(RUN_TIME_ROW).differing_pixels(still) > 0, 3,
                   what="the run time to show again after unplugging")
        self.shot("unplugged")

    def test_daemon_restarted(self):
        # An upgrade stops the daemon and starts a new one on the same kernel: the program
        # reads the kernel meanwhile, which agrees, so nothing is said.
        self.upower.stop_daemon()
        self.assertTrue(self.no_request_for(1, 1.5), "the daemon going away was announced")
        self.upower.start_daemon()
        self.assertTrue(self.no_request_for(1, 1.5), "the daemon coming back was announced")
        self.upower.plug_in()
        self.expect_request(1, spoken_script("OutPowerSource", 30))
        self.upower.unplug()
        self.expect_request(2, spoken_script("InPowerSource", 30))


class PowerOnAC(DaemonScenario):
    start_on_battery = False

    def test_start_on_external_power(self):
        self.write_settings()
        self.start_program()
        self.expect_greeting("OutPowerSourceStart", 30)
        self.shot("on-ac")
        still = self.row(RUN_TIME_ROW)
        time.sleep(1.5)
        self.assertEqual(self.row(RUN_TIME_ROW).differing_pixels(still), 0,
                         "the run time counts on external power")
        self.upower.unplug()
        self.expect_request(1, spoken_script("InPowerSource", 30))
        wait_until(lambda: self.row(RUN_TIME_ROW).differing_pixels(still) > 0, 3,
                   what="the run time to count after unplugging")
        self.shot("unplugged")


class PowerNoBattery(DaemonScenario):
    def start_upower(self):
        self.upower.start(supplies={"AC": {"type": "Mains", "online": "1"}})

    def test_desktop_without_a_battery(self):
        self.write_settings()
        self.start_program()
        self.expect_greeting("OutPowerSourceStart", NO_PERCENT)
        self.shot("no-battery")
        # A battery put in: the daemon shows it, the source stays external.
        self.upower.bed.add("BAT0", {"type": "Battery", "present": "1", "status": "Charging",
                                     "capacity": "40", "energy_full": "50000000",
                                     "energy_now": "20000000", "power_now": "9000000"})
        self.assertTrue(self.no_request_for(1, 1.5))


class PowerWithoutUPower(Scenario):
    """No UPower on the bus, as under many small window managers: the kernel's supplies,
    followed through their uevents."""
    upower_daemon = True

    def start_upower(self):
        # The test bed alone; no daemon.
        self.upower.bed.start({"AC": {"type": "Mains", "online": "0"},
                               "BAT0": {"type": "Battery", "present": "1",
                                        "status": "Discharging", "capacity": "30"}})

    def test_plugging_in_and_unplugging_announced(self):
        self.write_settings()
        self.start_program()
        self.expect_greeting("InPowerSourceStart", 30)
        bed = self.upower.bed
        bed.set("AC", online="1")
        bed.set("BAT0", status="Full")
        self.expect_request(1, spoken_script("OutPowerSource", 30))
        # The uevent brings the unplugging at once; the look at the held files every 5 s on
        # external power with nothing charging would find it too.
        time.sleep(1.0)
        bed.set("AC", online="0")
        bed.set("BAT0", status="Discharging")
        self.assertEqual(self.server.wait_requests(3, 3.0)[2],
                         request_bytes(spoken_script("InPowerSource", 30)))
        # A capacity change nobody announces is found on the run-time counter's second.
        percent = self.row(PERCENT_ROW)
        bed.set_quietly("BAT0", capacity="60")
        wait_until(lambda: self.row(PERCENT_ROW).differing_pixels(percent) > 0, 3,
                   what="the percent to follow the kernel without a uevent")
        self.shot("sixty")

    def test_plugging_in_and_unplugging_unannounced(self):
        # Firmware that announces no change of its AC supply on a machine whose other
        # supplies are announced: the files change and no uevent comes. On battery the run-time
        # counter's second finds a plugging in; on external power with nothing charging, the
        # look every 5 s an unplugging (a full check otherwise comes every 30 s at best on
        # battery, never on external power). 10 s is a generous bound for both.
        self.write_settings()
        self.start_program()
        self.expect_greeting("InPowerSourceStart", 30)
        bed = self.upower.bed
        bed.set_quietly("AC", online="1")
        bed.set_quietly("BAT0", status="Full")
        self.assertEqual(self.server.wait_requests(2, 10.0)[1],
                         request_bytes(spoken_script("OutPowerSource", 30)))
        self.shot("plugged-in")
        time.sleep(1.0)
        bed.set_quietly("AC", online="0")
        bed.set_quietly("BAT0", status="Discharging")
        self.assertEqual(self.server.wait_requests(3, 10.0)[2],
                         request_bytes(spoken_script("InPowerSource", 30)))
        self.shot("unplugged")
        self.assertTrue(self.no_request_for(3, 1.5))

    def row(self, rect):
        return self.widget_image().crop(*rect)
