#include "platform/screen/WindowPlacement.h"

#include "platform/screen/ScreenPlace.h"
#include "platform/screen/WindowSystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

namespace {

// Long enough for a window manager to finish what it does to a window when a bar appears.
constexpr int kSettleMs = 250;
constexpr int kPollMs = 15;
constexpr int kMostPutBacks = 3;

} // namespace

WindowPlacement::WindowPlacement(QWidget *window, WindowSystem &windowSystem)
    : QObject(window), m_window(window), m_system(windowSystem), m_user(window->pos())
{
    m_window->installEventFilter(this);
    m_pointerPoll.setInterval(kPollMs);
    connect(&m_pointerPoll, &QTimer::timeout, this, &WindowPlacement::pollPointer);
    m_putBack.setSingleShot(true);
    m_putBack.setInterval(kSettleMs);
    connect(&m_putBack, &QTimer::timeout, this, &WindowPlacement::movedByOthers);
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
            watchScreen(screen);
            monitorsChanged();
        });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &WindowPlacement::monitorsChanged);
        for (QScreen *screen : QGuiApplication::screens())
            watchScreen(screen);
    }
}

void WindowPlacement::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &WindowPlacement::monitorsChanged);
}

void WindowPlacement::monitorsChanged()
{
    // A monitor plugged in again may hold the user's place once more.
    m_refusedKnown = false;
    m_putBacks = 0;
    if (m_window->isVisible())
        m_putBack.start();
}

QPoint WindowPlacement::deviceOf(const QPointF &place) const
{
    return ScreenPlace::placeToDevice(m_system.deviceMonitors(), place, m_window->size());
}

QPointF WindowPlacement::shownPlace() const
{
    const QRect rounded(m_user.toPoint(), m_window->size());
    const QPoint shown = ScreenPlace::shownPlace(m_system.deviceMonitors(), rounded);
    // Wholly on the monitors: the place itself, to its device pixel.
    return shown == rounded.topLeft() ? m_user : QPointF(shown);
}

void WindowPlacement::setLeft(double x)
{
    moveTo(QPointF(x, m_user.y()));
}

void WindowPlacement::setTop(double y)
{
    moveTo(QPointF(m_user.x(), y));
}

void WindowPlacement::setUserPlace(const QPointF &place)
{
    const bool changed = place != m_user;
    m_user = place;
    if (changed)
        emit userPlaceChanged(m_user);
}

void WindowPlacement::moveTo(const QPointF &place)
{
    setUserPlace(place);
    m_refusedKnown = false;
    m_putBacks = 0;
    apply();
}

void WindowPlacement::placeAtEdge(Qt::Orientation orientation, int index)
{
    // From where the widget is shown, on the monitor it is shown on, in device pixels: the
    // logical size of a monitor at a fractional scale is rounded.
    const ScreenPlace::Monitors monitors = m_system.deviceMonitors();
    const QPoint device = ScreenPlace::atEdgeOnDevice(
        monitors, deviceOf(shownPlace()), m_window->size(), orientation == Qt::Horizontal, index);
    moveTo(ScreenPlace::placeFromDevice(monitors, device, m_window->size()));
}

void WindowPlacement::apply()
{
    // A hidden window keeps the user's place in Qt's record; prepareShow brings it onto a
    // monitor when it is shown.
    if (!m_window->isVisible()) {
        m_window->move(m_user.toPoint());
        return;
    }
    const QPointF shown = shownPlace();
    m_put = deviceOf(shown);
    m_putKnown = true;
    m_system.moveShown(m_window, shown);
}

void WindowPlacement::prepareShow()
{
    if (m_window->isVisible())
        return;
    const QPointF shown = shownPlace();
    m_put = deviceOf(shown);
    m_putKnown = true;
    m_window->move(shown.toPoint());
    m_system.placeBeforeShow(m_window, m_put);
}

void WindowPlacement::pressedAt(const QMouseEvent &event, const QPointF &local, bool keepPlace)
{
    if (m_managerDrag)
        finishDrag();
    WindowSystem &system = m_system;
    const ScreenPlace::Monitors monitors = m_system.deviceMonitors();
    // Qt's record of the window can still say where it was before the window manager placed
    // it; in the middle of a drag of its own the place it last asked for is the fresher one.
    m_pressWindow = keepPlace && m_ownDrag && m_putKnown ? m_put : system.nativePosition(m_window);
    m_ownDrag = false;
    const QPoint place = ScreenPlace::toLogical(monitors, m_pressWindow, m_window->size());
    const int at = ScreenPlace::monitorOf(monitors, QRect(place, m_window->size()));
    m_pressScale = at < 0 ? 1.0 : monitors[at].scale;
    m_movedKnown = false;
    m_releasedKnown = false;
    m_pressTime = event.timestamp();
    m_pressPointer = pointerAt(event, local);
}

QPointF WindowPlacement::pointerAt(const QMouseEvent &event, const QPointF &local) const
{
    WindowSystem &system = m_system;
    const int type =
        event.type() == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : event.type();
    QPointF screen, window;
    const bool known = system.pointerOfEvent(type, event.timestamp(), &screen, &window);
    // Measured from the window's place at the press, whatever it did since.
    if (event.type() == QEvent::MouseMove && system.pointerFromPressPlace())
        return QPointF(m_pressWindow) + (known ? window : local * m_pressScale);
    if (known)
        return screen;
    const ScreenPlace::Monitors monitors = m_system.deviceMonitors();
    const QPointF global = event.globalPosition();
    const int at = ScreenPlace::monitorOf(monitors, QRect(global.toPoint(), QSize(1, 1)));
    return ScreenPlace::pointToDevice(monitors, at, global);
}

namespace {

QPoint rounded(const QPointF &p)
{
    return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
}

} // namespace

QPoint WindowPlacement::movedTo(const QMouseEvent &event, const QPointF &local)
{
    m_moved = rounded(pointerAt(event, local));
    m_movedKnown = true;
    return m_moved;
}

QPoint WindowPlacement::releasedAt(const QMouseEvent &event, const QPointF &local)
{
    // Where the pointer's place in the window is kept from the press, a release carries the
    // place of the last motion measured from the window's place then, which the window's own
    // moves have left behind; the motion itself said where the pointer was.
    m_released = m_movedKnown && m_system.pointerFromPressPlace()
                     ? m_moved
                     : rounded(pointerAt(event, local));
    m_releasedKnown = true;
    return m_released;
}

bool WindowPlacement::movedFromPress(const QPoint &pointer) const
{
    return QPointF(pointer) != m_pressPointer && pointer != m_pressPointer.toPoint();
}

void WindowPlacement::userMovedTo(const QPoint &device)
{
    setUserPlace(ScreenPlace::placeFromDevice(m_system.deviceMonitors(), device, m_window->size()));
    m_put = device;
    m_putKnown = true;
    m_refusedKnown = false;
    m_putBacks = 0;
}

void WindowPlacement::dragTo(const QPoint &pointer)
{
    const QPoint target = ScreenPlace::afterDrag(m_pressWindow, m_pressPointer, pointer);
    const bool there = m_ownDrag && m_putKnown && target == m_put;
    m_ownDrag = true;
    userMovedTo(target);
    if (!there)
        m_system.moveShown(m_window, m_user);
}

void WindowPlacement::dragHandedOver(const QPoint &pointer)
{
    m_managerDrag = true;
    m_handOverPointer = pointer;
    m_upPolled = false;
    m_putBack.stop();
    m_pointerPoll.start();
}

void WindowPlacement::pollPointer()
{
    if (m_system.pointerHeld())
        return;
    // The release's own event, which the server sent before it said the button is up, is
    // handled before the next poll: its place is the one the drag ended at. Where it reached
    // no window of Qt's, the window system's record has it.
    QPointF released;
    if (m_managerDrag && !m_releasedKnown && m_system.releaseSince(m_pressTime, &released)) {
        m_released = rounded(released);
        m_releasedKnown = true;
    }
    if (m_managerDrag && !m_releasedKnown && !m_upPolled) {
        m_upPolled = true;
        return;
    }
    finishDrag();
}

void WindowPlacement::finishDrag()
{
    m_pointerPoll.stop();
    WindowSystem &system = m_system;
    if (m_managerDrag) {
        m_managerDrag = false;
        system.endMove(m_window);
        // A manager that ran the drag from where the pointer was when it took it left the
        // steps before behind: the grabbed point goes where the pointer went from the press.
        // One that ran it from the press point it was given is right already; Xwayland may
        // learn of the release only when the pointer moves on (mutter), and its pointer then
        // says nothing about the drag.
        const QPoint pointer = system.pointerOnScreen();
        const QPoint now = system.nativePosition(m_window);
        const QPoint fromHandOver = now - m_pressWindow - (pointer - m_handOverPointer);
        // (Xwayland's pointer may be a pixel short of the compositor's.)
        const bool fromThere = std::abs(fromHandOver.x()) <= 1 && std::abs(fromHandOver.y()) <= 1;
        // A manager that got the drag only once the button was up ran none of it: the window
        // is where it was at the press, and the release says where it belongs. (kwin has
        // taken the pointer back to the press point by then, where the request put it.)
        const bool ranNone = now == m_pressWindow;
        // A release on the very point the request named, after a hand-over elsewhere, is
        // where a manager that puts its pointer there took it when the request came between
        // the last motion and the release: the motion said where the pointer went.
        QPoint released = m_releasedKnown ? m_released : pointer;
        if (released == m_pressPointer.toPoint() && m_handOverPointer != released &&
            system.moveTakesPointerToPress())
            released = m_handOverPointer;
        const QPoint target =
            ranNone     ? ScreenPlace::afterDrag(m_pressWindow, m_pressPointer, released)
            : fromThere ? ScreenPlace::afterDrag(m_pressWindow, m_pressPointer, pointer)
                        : now;
        userMovedTo(target);
        if (now != target)
            system.moveShown(m_window, m_user);
    } else if (m_managerOwnDrag) {
        m_managerOwnDrag = false;
        userMovedTo(system.nativePosition(m_window));
    }
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Move && m_window->isVisible() &&
        !m_managerDrag && !m_managerOwnDrag) {
        WindowSystem &system = m_system;
        const bool held = system.pointerHeld();
        // The moves of the program's own drag come back later than it asks for them.
        if (m_ownDrag && held)
            return QObject::eventFilter(watched, event);
        m_ownDrag = false;
        if (m_putKnown && system.nativePosition(m_window) == m_put) {
            // The manager followed: a later move of its own may be put back again.
            m_putBacks = 0;
        } else {
            if (held) {
                // The user moves the widget through the window manager's own drag.
                m_managerOwnDrag = true;
                m_pointerPoll.start();
            } else {
                m_putBack.start();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::movedByOthers()
{
    if (!m_window->isVisible() || m_managerDrag || m_managerOwnDrag)
        return;
    const QPoint now = m_system.nativePosition(m_window);
    const QPointF shown = shownPlace();
    if (now == deviceOf(shown))
        return;
    // Where the manager keeps the widget off the user's place, it is not asked again.
    if ((m_refusedKnown && now == m_refused) || m_putBacks >= kMostPutBacks)
        return;
    m_refused = now;
    m_refusedKnown = true;
    ++m_putBacks;
    m_put = deviceOf(shown);
    m_putKnown = true;
    m_system.moveShown(m_window, shown);
}
