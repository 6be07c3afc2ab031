"""Scenarios that wait for a feature not yet in the program, with what they wait for.

A listed scenario that fails is counted as skipped; one that passes fails the run until it is
taken off this list. Shrink it as the features land.
"""

WAITING = {
    # The desktop command's scenarios (tools/desktop-test.sh).
    "WestonFocus.test_focus_kept_at_start":
        "a way to map an X window under weston 10 without its focus: weston's shell activates "
        "every window it maps and its X window manager sets the X focus to it, reading "
        "neither _NET_WM_USER_TIME nor the ICCCM input hint",
}
