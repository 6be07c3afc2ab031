"""Scenarios that wait for a feature not yet in the program, with what they wait for.

A listed scenario that fails is counted as skipped; one that passes fails the run until it is
taken off this list. Shrink it as the features land.
"""

_FLOATS = "sway floats the widget once its minimum and maximum sizes are equal (fixed size)"
_DRAGS = _FLOATS + "; a drag handed to the window manager (startSystemMove)"

WAITING = {
    "SwayWidget.test_floats_without_a_title_bar": _FLOATS,
    "SwayWidget.test_drag_moves_the_widget": _DRAGS,
    "SwayWidget.test_shows_at_the_stored_place_and_saves_it_again": _FLOATS,
    "SwayWidget.test_shift_click_saves_the_place_on_screen_and_a_restart_restores_it":
        _DRAGS + "; the place saved as it is on the screen",
    "SwayWaybarTray.test_hidden_widget_comes_back_from_the_tray_at_its_place": _FLOATS,
}
