#pragma once

#include <QString>

// The widget places itself and is dragged by the program: it needs an X server (Xorg, or
// Xwayland under a Wayland compositor), whatever platform plugin the environment names.
class X11Platform
{
public:
    // What choose() did.
    struct Choice {
        // False when there is no X display to run on: the program cannot start.
        bool display = true;
        // One line for stderr when something the user set was not followed; empty otherwise.
        QString notice;
    };

    // Reads DISPLAY and QT_QPA_PLATFORM before the application exists and, with a display,
    // makes Qt's choice the X11 plugin (xcb).
    static Choice choose();
};
