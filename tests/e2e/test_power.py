"""Power events as the user lives them: unplugging, plugging in, the battery running down."""

import time

from harness import wait_until
from program import spoken_script
from scenario import Scenario

# batteryTime_LBL's row on the built-in face, in pixels (1170, 600 twips; 12 pixels high).
RUN_TIME_ROW = (78, 40, 70, 12)


class PowerEvents(Scenario):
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
        self.upower.set_display("TimeToEmpty", "<int64 1100>")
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

    def test_run_time_counts_on_battery(self):
        row = lambda: self.widget_image().crop(*RUN_TIME_ROW)
        first = row()
        self.shot("counting")
        wait_until(lambda: row().differing_pixels(first) > 0, 4,
                   what="the run time on the widget to change while on battery")
        self.shot("counted")
        self.upower.plug_in()
        self.expect_request(1, spoken_script("OutPowerSource", 30))
        time.sleep(0.5)
        still = row()
        self.shot("plugged-in")
        time.sleep(2.2)
        self.assertEqual(row().differing_pixels(still), 0,
                         "the run time goes on changing on external power")
        self.upower.unplug()
        self.expect_request(2, spoken_script("InPowerSource", 30))
        wait_until(lambda: row().differing_pixels(still) > 0, 3,
                   what="the run time to show again after unplugging")
        self.shot("unplugged")


class PowerOnAC(Scenario):
    start_on_battery = False

    def test_start_on_external_power(self):
        self.write_settings()
        self.start_program()
        self.expect_greeting("OutPowerSourceStart", 30)
        self.shot("on-ac")
        row = lambda: self.widget_image().crop(*RUN_TIME_ROW)
        still = row()
        time.sleep(1.5)
        self.assertEqual(row().differing_pixels(still), 0, "the run time counts on external power")
        self.upower.unplug()
        self.expect_request(1, spoken_script("InPowerSource", 30))
        wait_until(lambda: row().differing_pixels(still) > 0, 3,
                   what="the run time to count after unplugging")
        self.shot("unplugged")
