#pragma once

#include <QPointF>
#include <QSize>

#include <optional>

class QWidget;

// A button press on a window that the X server sent no event for. Xwayland takes the
// compositor's "pointer left the surface" at once but its buttons and motions only later: when
// a press, the motions off the window, the release and the leave come together (a quick flick
// out of the window, or a busy Xwayland), the press reaches the window's master pointer only
// as a leave, with the button held, from a place inside the window. The leave carries the
// press's time, place, buttons and modifiers; the window is handed a press and its release as
// Qt's own events would be, so that a quick drag is still a drag.
class MissedPress
{
public:
    // Places in the server's device pixels.
    struct Press {
        quint32 time = 0;
        Qt::MouseButton button = Qt::NoButton;
        Qt::KeyboardModifiers modifiers;
        QPointF root;
        QPointF local;
    };

    // The press an XInput 2 leave event of a master pointer (as xcb hands it on) tells of, on
    // a window deviceSize large; none for a leave the pointer made itself, one of a grab, or
    // one with no button held.
    static std::optional<Press> fromLeave(const void *event, const QSize &deviceSize);

    // Sends the press to window's child under it; returns that child (or window).
    static QWidget *deliverPress(QWidget *window, const Press &press);
    // Sends the one that took the press its release at releaseRoot (device pixels on the
    // screen) at releaseTime.
    static void deliverRelease(QWidget *receiver, const Press &press, const QPointF &releaseRoot,
                               quint32 releaseTime);
};
