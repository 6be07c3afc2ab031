#pragma once

#include <QPointF>
#include <QSize>

#include <cstdint>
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
    // The XInput 2 events it reads, as their type says.
    static constexpr uint16_t kXiLeave = 8;
    static constexpr uint16_t kXiRawButtonPress = 15;
    static constexpr uint16_t kXiRawButtonRelease = 16;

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

    // Under weston and kwin a busy Xwayland can read a whole flick at once and take the leave
    // first: the window gets only a leave the server made of itself, from the press's place,
    // with no button held, and the press, motions and release go to the root window. The
    // place a leave of that kind (of a master pointer, on a window deviceSize large) left
    // from, with no button; none for any other leave.
    static std::optional<Press> fromBareLeave(const void *event, const QSize &deviceSize);
    // The flick's press that an XInput 2 raw button press of a master pointer (as xcb hands it
    // on) makes of such a leave: a press within a few of the server's milliseconds of it;
    // none for anything else.
    static std::optional<Press> fromRawPress(const Press &leave, const void *event);

    // Sends the press to window's child under it; returns that child (or window).
    static QWidget *deliverPress(QWidget *window, const Press &press);
    // Sends the one that took the press its release at releaseRoot (device pixels on the
    // screen) at releaseTime.
    static void deliverRelease(QWidget *receiver, const Press &press, const QPointF &releaseRoot,
                               quint32 releaseTime);
};
