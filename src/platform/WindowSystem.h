#pragma once

class QWidget;
class QSize;

// What the widget needs from the window system beyond plain Qt.
class WindowSystem
{
public:
    // Keep a window's button out of task bars and pagers (on X11: _NET_WM_STATE_SKIP_TASKBAR).
    // Safe to call before the window is mapped and again while it is mapped.
    static void setSkipTaskbar(QWidget *window);
    // Move a window into the topmost group or out of it, keeping the native window.
    static void setTopMost(QWidget *window, bool onTop);
    // The size of the whole screen in pixels (not the part left free by panels).
    static QSize screenSize();
    // Hand every queued request to the window system before the process ends abruptly.
    static void flush();
};
