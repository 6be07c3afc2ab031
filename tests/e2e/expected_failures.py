"""Scenarios that wait for a feature not yet in the program, with what they wait for.

A listed scenario that fails is counted as skipped; one that passes fails the run until it is
taken off this list. Shrink it as the features land.
"""

POWER = "power readings from UPower"
SSTP = "the SSTP sender and the messaging window"
TABLE = "the message table"
SETTINGS_FILE = "the settings file (Load_INI, Save_INI)"
SETTINGS_WINDOW = "the settings window"
TRAY = "the tray icon and its popup menu"
SKINS = "sample skins, skin files and the skin chooser"
# The widget's own idea of its place is 0,0 under openbox although it shows at 259,120: its
# native window is created (winId, the topmost flag) before it is first shown. Drags then
# jump to the top left corner and a save would write the position 0,0.
PLACE_BUG = "bug: widget's position reads 0,0 after the first show (native window made early)"

WAITING = {
    "FirstStart.test_greeting_names_start_key_and_percent": ", ".join((POWER, TABLE, SSTP)),
    "FirstStart.test_shift_click_writes_defaults_and_ends": SETTINGS_FILE + "; " + PLACE_BUG,
    "FirstStart.test_tray_icon_shown": TRAY,
    "PowerEvents.test_plugging_in_and_unplugging_announced": ", ".join((POWER, TABLE, SSTP)),
    "PowerEvents.test_thresholds_announced": ", ".join((POWER, TABLE, SSTP, SETTINGS_FILE)),
    "PowerEvents.test_run_time_counts_on_battery": ", ".join((POWER, TABLE, SSTP, SETTINGS_FILE)),
    "PowerOnAC.test_start_on_external_power": ", ".join((POWER, TABLE, SSTP, SETTINGS_FILE)),
    "Gestures.test_drag_moves_by_the_same_offset": PLACE_BUG,
    "Gestures.test_middle_drag_moves_and_shift_drag_does_not_end": PLACE_BUG,
    "Gestures.test_plain_click_hides_and_tray_icon_brings_back": TRAY,
    "Gestures.test_alt_click_opens_messaging_window_and_greets": SSTP + ", " + SETTINGS_FILE,
    "Gestures.test_alt_right_click_opens_settings": SETTINGS_WINDOW,
    "TrayMenu.test_menu_entries": TRAY + ", " + SSTP + ", " + SETTINGS_FILE + "; " + PLACE_BUG,
    "TrayMenu.test_menu_works_while_widget_hidden": TRAY,
    "SettingsFile.test_round_trip_across_sigterm": ", ".join((SETTINGS_FILE, SETTINGS_WINDOW, SSTP)) + "; " + PLACE_BUG,
    "SettingsFile.test_blank_line_ends_the_reading": SETTINGS_FILE + ", " + SSTP,
    "MessagingWindow.test_help_unreachable_server_and_reset": SSTP + ", " + SETTINGS_FILE,
    "MessagingWindow.test_reply_modes": SSTP + ", " + SETTINGS_FILE,
    "MessagingWindow.test_request_is_logged_as_sent": SSTP + ", " + SETTINGS_FILE,
    "Skins.test_sample_skin_chosen_and_kept": SKINS + ", " + SETTINGS_FILE,
}
