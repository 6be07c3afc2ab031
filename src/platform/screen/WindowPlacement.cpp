#include "platform/screen/WindowPlacement.h"

#include "platform/screen/ScreenPlace.h"
#include "platform/screen/WindowSystem.h"

#include <QEvent>
#include <QGuiApplication>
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

QPoint WindowPlacement::shownPlace() const
{
    return ScreenPlace::shownPlace(WindowSystem::monitors(), QRect(m_user, m_window->size()));
}

void WindowPlacement::setLeft(int x)
{
    moveTo(QPoint(x, m_user.y()));
}

void WindowPlacement::setTop(int y)
{
    moveTo(QPoint(m_user.x(), y));
}

void WindowPlacement::setUserPlace(const QPoint &place)
{
    const bool changed = place != m_user;
    m_user = place;
    if (changed)
        emit userPlaceChanged(m_user);
}

void WindowPlacement::moveTo(const QPoint &place)
{
    setUserPlace(place);
    m_refusedKnown = false;
    m_putBacks = 0;
    apply();
}

void WindowPlacement::placeAtEdge(Qt::Orientation orientation, int index)
{
    // From where the widget is shown, on the monitor it is shown on.
    moveTo(ScreenPlace::atEdge(WindowSystem::monitors(), QRect(shownPlace(), m_window->size()),
                               orientation == Qt::Horizontal, index));
}

void WindowPlacement::apply()
{
    // A hidden window keeps the user's place in Qt's record; prepareShow brings it onto a
    // monitor when it is shown.
    if (!m_window->isVisible()) {
        m_window->move(m_user);
        return;
    }
    m_put = shownPlace();
    m_putKnown = true;
    m_system.moveShown(m_window, m_put);
}

void WindowPlacement::prepareShow()
{
    if (m_window->isVisible())
        return;
    m_put = shownPlace();
    m_putKnown = true;
    m_window->move(m_put);
    m_system.placeBeforeShow(m_window);
}

QPoint WindowPlacement::pressedAt(const QPointF &global)
{
    if (m_managerDrag)
        finishDrag();
    m_ownDrag = false;
    WindowSystem &system = m_system;
    const ScreenPlace::Monitors monitors = WindowSystem::monitors();
    m_pressWindow = system.nativePosition(m_window);
    const QPoint place = ScreenPlace::toLogical(monitors, m_pressWindow, m_window->size());
    m_pressPointer = ScreenPlace::pointToDevice(
        monitors, ScreenPlace::monitorOf(monitors, QRect(place, m_window->size())), global);
    return place;
}

void WindowPlacement::dragTo(const QPoint &place)
{
    m_ownDrag = true;
    setUserPlace(place);
    m_put = place;
    m_putKnown = true;
    m_refusedKnown = false;
    m_putBacks = 0;
    m_window->move(place);
}

void WindowPlacement::dragHandedOver()
{
    m_managerDrag = true;
    m_handOverPointer = m_system.pointerOnScreen();
    m_putBack.stop();
    m_pointerPoll.start();
}

void WindowPlacement::pollPointer()
{
    if (!m_system.pointerHeld())
        finishDrag();
}

void WindowPlacement::finishDrag()
{
    m_pointerPoll.stop();
    WindowSystem &system = m_system;
    const ScreenPlace::Monitors monitors = WindowSystem::monitors();
    if (m_managerDrag) {
        m_managerDrag = false;
        // A manager that ran the drag from where the pointer was when it took it (sway) left
        // the steps before behind: the grabbed point goes where the pointer went from the
        // press. One that ran it from the press point it was given is right already; Xwayland
        // may learn of the release only when the pointer moves on (mutter), and its pointer
        // then says nothing about the drag.
        const QPoint pointer = system.pointerOnScreen();
        const QPoint now = system.nativePosition(m_window);
        const QPoint fromHandOver = now - m_pressWindow - (pointer - m_handOverPointer);
        // (Xwayland's pointer may be a pixel short of the compositor's.)
        const bool fromThere = std::abs(fromHandOver.x()) <= 1 && std::abs(fromHandOver.y()) <= 1;
        const QPoint target =
            fromThere ? ScreenPlace::afterDrag(m_pressWindow, m_pressPointer, pointer) : now;
        setUserPlace(ScreenPlace::toLogical(monitors, target, m_window->size()));
        m_put = m_user;
        m_putKnown = true;
        m_refusedKnown = false;
        m_putBacks = 0;
        if (system.nativePosition(m_window) != target)
            system.moveShown(m_window, m_user);
    } else if (m_managerOwnDrag) {
        m_managerOwnDrag = false;
        setUserPlace(system.position(m_window));
        m_put = m_user;
        m_putKnown = true;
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
        if (m_putKnown && system.position(m_window) == m_put) {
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
    const QPoint now = m_system.position(m_window);
    const QPoint shown = shownPlace();
    if (now == shown)
        return;
    // Where the manager keeps the widget off the user's place, it is not asked again.
    if ((m_refusedKnown && now == m_refused) || m_putBacks >= kMostPutBacks)
        return;
    m_refused = now;
    m_refusedKnown = true;
    ++m_putBacks;
    m_put = shown;
    m_putKnown = true;
    m_system.moveShown(m_window, shown);
}
