#pragma once

#include "platform/screen/ScreenPlace.h"

#include <QObject>
#include <QPoint>
#include <QSize>

#include <memory>

class QWidget;

// What the widget needs from the window system beyond plain Qt. One implementation is chosen
// for the platform the program runs on (create()); whoever needs one is handed it.
class WindowSystem : public QObject
{
    Q_OBJECT
public:
    // The one for the display the application is connected to: the X server's, or one that
    // does plain Qt only.
    static std::unique_ptr<WindowSystem> create();

    // Keep a window's button out of task bars and pagers (on X11: _NET_WM_STATE_SKIP_TASKBAR).
    // Safe to call before the window is mapped and again while it is mapped.
    virtual void setSkipTaskbar(QWidget *window) = 0;
    // Move a window into the topmost group or out of it, keeping the native window and its
    // other states.
    virtual void setTopMost(QWidget *window, bool onTop) = 0;
    // Where the window's outer top left corner is on the screen now, in logical pixels as
    // move() takes it. Asked of the window system: Qt's own record can lag behind what the
    // window manager did.
    virtual QPoint position(const QWidget *window) = 0;
    // The same place in the window system's own device pixels.
    virtual QPoint nativePosition(const QWidget *window);
    // Moves a window that is shown to place (logical pixels, a fraction holding a device
    // pixel), in the way the window manager follows, to the device pixel where the window
    // system allows.
    virtual void moveShown(QWidget *window, const QPointF &place);
    // Whether a pointer button is held now, and where the pointer is in device pixels.
    virtual bool pointerHeld() { return false; }
    virtual QPoint pointerOnScreen();
    // Whether a drag must be handed to the window manager (startSystemMove) because it
    // decides where windows go and ignores a client moving itself.
    virtual bool managerMovesWindows() = 0;
    // Where the pointer was, in device pixels on the screen and in the window, at the button
    // or motion event of that type (QEvent::MouseButtonPress, ...) and timestamp that the
    // window system delivered last; false when it kept no record of one. Qt's own event has
    // the places in whole logical pixels, which at a fractional scale are off the device
    // pixel (and in the window rounded towards zero).
    virtual bool pointerOfEvent(int type, quint64 timestamp, QPointF *screen, QPointF *window)
    {
        Q_UNUSED(type);
        Q_UNUSED(timestamp);
        Q_UNUSED(screen);
        Q_UNUSED(window);
        return false;
    }
    // Where the pointer was, in device pixels on the screen, at the latest button release the
    // window system delivered at or after timestamp; false when it kept no record of one. A
    // release that came once a drag was handed over may reach no window of Qt's (the pointer
    // is off the window and no longer grabbed), yet it says where the drag ended.
    virtual bool releaseSince(quint64 timestamp, QPointF *screen)
    {
        Q_UNUSED(timestamp);
        Q_UNUSED(screen);
        return false;
    }
    // Whether the pointer's place in a window, while a button pressed there is held, is
    // measured from where the window was at the press (the compositor keeps the grab's
    // origin), so that the window's own moves do not show in it.
    virtual bool pointerFromPressPlace() { return false; }
    // Hands the move of a window to the window manager as if it had begun at press, the point
    // a button went down at (device pixels), not where the pointer is now. A manager that
    // takes that point runs the window from it; one that does not runs it from where the
    // pointer is when it takes over. Whether the manager was asked.
    virtual bool startMove(QWidget *window, const QPoint &press);
    // Whether the manager puts its pointer at the point a move request names when it takes
    // the request (kwin_wayland does).
    virtual bool moveTakesPointerToPress() { return false; }
    // The button of a move handed over is up: a manager that took the request only after the
    // release (the message and the button race each other) and runs the move as if the button
    // were still held ends it where the window is. Nothing for a move that ended already.
    virtual void endMove(QWidget *window) { Q_UNUSED(window); }
    // Asks for the keyboard focus for a window the user pressed a button on, as a click on a
    // window gives it; whether it was asked (nothing where a click gives no focus, as for a
    // window the window manager does not manage).
    virtual bool askFocus(QWidget *window)
    {
        Q_UNUSED(window);
        return false;
    }
    // Whether an XEmbed notification area owns its selection on the screen now. From then
    // on its end is told by xembedTrayGone().
    virtual bool hasXEmbedTray() = 0;
    // The name of the process (as /proc has it) that owns the XEmbed notification area's
    // selection; empty when there is none or the window system does not tell.
    virtual QString xembedTrayProgram() { return QString(); }
    // Whether a window was taken into another (an XEmbed tray embeds its icons so); true
    // where the window system does not tell.
    virtual bool isEmbedded(const QWidget *window)
    {
        Q_UNUSED(window);
        return true;
    }
    // Hand every queued request to the window system before the process ends abruptly.
    virtual void flush() = 0;
    // Call once for a window that is shown without being asked for, before its native window
    // exists: gives it what the window manager reads only when a window is created.
    virtual void prepareWindow(QWidget *window) { Q_UNUSED(window); }
    // Call just before showing a hidden window that move() put at about device (its top left
    // corner in device pixels): puts it there to the pixel, also under window managers that
    // would put it elsewhere when they map it. Nothing for a window that is already visible.
    virtual void placeBeforeShow(QWidget *window, const QPoint &device) = 0;
    // Gives a fixed-size window that the window manager resized its own size again (its
    // minimum, which is its maximum), with its top left corner at place.
    virtual void restoreSize(QWidget *window, const QPoint &place);

    // The size of the whole screen in pixels (not the part left free by panels).
    static QSize screenSize();
    // Every monitor as Qt maps it (logical geometry and scale).
    static ScreenPlace::Monitors monitors();
    // The same with each monitor's device pixels as the window system has them.
    ScreenPlace::Monitors deviceMonitors();

signals:
    // An XEmbed notification area took its selection (it started after the program).
    void xembedTrayAppeared();
    // The XEmbed notification area seen by hasXEmbedTray() (or announced since) ended.
    void xembedTrayGone();

protected:
    using QObject::QObject;
    // The device pixels of the monitor Qt maps at logical (origin in device pixels), as the
    // window system has them; empty when it does not say.
    virtual QRect nativeMonitor(const QRect &logical)
    {
        Q_UNUSED(logical);
        return QRect();
    }
};
