#pragma once

class QPoint;
class QWidget;

// Puts a window that is not mapped yet at its place under window managers that take the place
// of an X window only from where it is when it is mapped.
class X11Placement
{
public:
    // weston's X window manager answers a configure request by moving the window into the
    // corner of its frame and places the window where it is at its map request: the place the
    // program asks for is lost, and the window lands at 32,32. There the window is moved as an
    // override-redirect window, which the manager hears of but does not redirect. Other
    // managers honour the request, and some read the override-redirect state from the same
    // notification (wlroots would unmanage the window): nothing is done under them.
    static void placeUnmapped(QWidget *window, const QPoint &topLeft);
};
