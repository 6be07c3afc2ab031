#pragma once

#include "platform/screen/MissedPress.h"
#include "platform/screen/WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>

#include <xcb/xcb.h>

// The window system on an X server (Xorg, or Xwayland under a Wayland compositor).
class X11WindowSystem : public WindowSystem, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // connection: the application's own connection to the X server.
    explicit X11WindowSystem(xcb_connection_t *connection, QObject *parent = nullptr);
    ~X11WindowSystem() override;

    void setSkipTaskbar(QWidget *window) override;
    void setTopMost(QWidget *window, bool onTop) override;
    QPoint position(const QWidget *window) override;
    QPoint nativePosition(const QWidget *window) override;
    void moveShown(QWidget *window, const QPointF &place) override;
    bool pointerHeld() override;
    QPoint pointerOnScreen() override;
    bool managerMovesWindows() override;
    bool pointerFromPressPlace() override;
    bool pointerOfEvent(int type, quint64 timestamp, QPointF *screen, QPointF *window) override;
    bool releaseSince(quint64 timestamp, QPointF *screen) override;
    bool startMove(QWidget *window, const QPoint &press) override;
    void endMove(QWidget *window) override;
    bool moveTakesPointerToPress() override;
    bool askFocus(QWidget *window) override;
    bool hasXEmbedTray() override;
    QString xembedTrayProgram() override;
    bool isEmbedded(const QWidget *window) override;
    void flush() override;
    void prepareWindow(QWidget *window) override;
    void placeBeforeShow(QWidget *window, const QPoint &device) override;
    void restoreSize(QWidget *window, const QPoint &place) override;

protected:
    QRect nativeMonitor(const QRect &logical) override;

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    // Asks the window manager to add or remove up to two states of a mapped window.
    void sendState(xcb_window_t window, bool add, xcb_atom_t first, xcb_atom_t second);
    // Puts skip-taskbar, skip-pager and, for a window kept on top, above into its property.
    void writeStates(xcb_window_t window);
    // The name the running window manager gives itself (EWMH), empty without one.
    QByteArray managerName();
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type);
    // Listens for the end of the window that owns the tray selection.
    void watchTrayOwner(xcb_window_t owner);
    // Until done is called, an unmapped window asks for no focus (ICCCM's "no input" model:
    // no input hint, no WM_TAKE_FOCUS), which sway honours when it maps a window. done puts
    // the window's hints back.
    std::function<void()> withholdFocus(xcb_window_t window);
    static bool unmanaged(const QWidget *window);
    // A _NET_WM_MOVERESIZE request for the window: the pointer's place, the direction and the
    // button.
    void sendMoveResize(xcb_window_t window, const QPoint &root, uint32_t direction,
                        uint32_t button);
    // Moves a window that is not mapped yet past the window manager (see placeBeforeShow).
    void moveUnmapped(QWidget *window, const QPoint &device);
    // Asks for the window's top left corner at device, in the server's own pixels: Qt's move
    // takes whole logical pixels, which a fractional scale cannot put on every device pixel.
    void configureAt(QWidget *window, const QPoint &device);

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    // Interned once: every show and every topmost change uses them.
    xcb_atom_t m_netWmState = XCB_ATOM_NONE;
    xcb_atom_t m_skipTaskbar = XCB_ATOM_NONE;
    xcb_atom_t m_skipPager = XCB_ATOM_NONE;
    xcb_atom_t m_above = XCB_ATOM_NONE;
    xcb_atom_t m_moveResize = XCB_ATOM_NONE;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    xcb_atom_t m_traySelection = XCB_ATOM_NONE;
    xcb_atom_t m_supportingWmCheck = XCB_ATOM_NONE;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8String = XCB_ATOM_NONE;
    xcb_atom_t m_wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t m_wmTakeFocus = XCB_ATOM_NONE;
    bool m_xwayland = false;
    // The pointer at the last button and motion events, as the server sent them.
    struct PointerEvent {
        int type = 0;
        quint32 time = 0;
        QPointF root;
        QPointF local;
    };
    PointerEvent m_pointerEvents[32];
    int m_nextPointerEvent = 0;
    uint8_t m_xinputOpcode = 0;
    void recordPointer(int type, quint32 time, const QPointF &root, const QPointF &local);
    // The latest button release at or after since; none when none was kept.
    const PointerEvent *latestRelease(quint32 since) const;
    // Whether the last button event the server sent was a press, and no move handed over
    // ended since.
    bool m_pressHeld = false;
    // A leave of the master pointer that may tell of a press no event came for.
    void pointerLeft(const uint8_t *event);
    // Records the missed press and hands it on, from the event loop.
    void startMissedPress(const MissedPress::Press &press, QWidget *window);
    // Hands the missed press on, then its release once the button is up.
    void followMissedPress();
    MissedPress::Press m_missedPress;
    QPointer<QWidget> m_missedWindow;
    QPointer<QWidget> m_missedReceiver;
    QTimer m_missedPoll;
    // A raw press that comes with a leave Xwayland made of itself from a place on a window
    // (kept here) shows that leave to be a flick's press.
    void rawPress(const uint8_t *event);
    MissedPress::Press m_bareLeave;
    QPointer<QWidget> m_bareLeaveWindow;
    // The XEmbed tray's selection owner being watched for its end; none when none is.
    xcb_window_t m_trayOwner = XCB_WINDOW_NONE;
    // Windows kept on top, for the state property written at every show.
    QSet<xcb_window_t> m_topMost;
};
