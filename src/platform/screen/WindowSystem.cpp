/*
 * Picks the window system for the running application and supplies the plain Qt behaviour that an
 * implementation inherits unless it overrides it. Places come from Qt in logical pixels; the
 * defaults that answer in device pixels convert them through deviceMonitors(), which joins Qt's
 * monitor list with what the virtual nativeMonitor() reports.
 */
#include "platform/screen/WindowSystem.h"

#include "platform/screen/NullWindowSystem.h"
#include "platform/screen/X11WindowSystem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

// Call it once the application object exists: with qGuiApp still null the choice falls to
// NullWindowSystem even under X.
std::unique_ptr<WindowSystem> WindowSystem::create()
{
    // The one place that chooses: the X server the application is connected to, or none.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        return std::make_unique<X11WindowSystem>(x11->connection());
    return std::make_unique<NullWindowSystem>();
}

void WindowSystem::restoreSize(QWidget *window, const QPoint &place)
{
    if (!window)
        return;
    // The size Qt holds now is the manager's: this is a real request.
    window->setGeometry(QRect(place, window->minimumSize()));
}

// The press point is dropped, as Qt's startSystemMove() takes none. False also for a widget that
// has no native window yet.
bool WindowSystem::startMove(QWidget *window, const QPoint &)
{
    return window && window->windowHandle() && window->windowHandle()->startSystemMove();
}

QSize WindowSystem::screenSize()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

ScreenPlace::Monitors WindowSystem::monitors()
{
    ScreenPlace::Monitors found;
    for (const QScreen *screen : QGuiApplication::screens())
        found.append({screen->geometry(), screen->devicePixelRatio(), QRect()});
    return found;
}

ScreenPlace::Monitors WindowSystem::deviceMonitors()
{
    ScreenPlace::Monitors found = monitors();
    // The base nativeMonitor() leaves this rectangle empty, so conversions must cope with an empty
    // one.
    for (ScreenPlace::Monitor &monitor : found)
        monitor.native = nativeMonitor(monitor.logical);
    return found;
}

QPoint WindowSystem::nativePosition(const QWidget *window)
{
    return window ? ScreenPlace::toDevice(deviceMonitors(), position(window), window->size())
                  : QPoint();
}

void WindowSystem::moveShown(QWidget *window, const QPointF &place)
{
    // Whole logical pixels only: 100.6 becomes 101, and the fraction holding a device pixel is
    // lost.
    if (window)
        window->move(place.toPoint());
}

QPoint WindowSystem::pointerOnScreen()
{
    const QPoint logical = QCursor::pos();
    const ScreenPlace::Monitors all = deviceMonitors();
    const QPointF device = ScreenPlace::pointToDevice(
        all, ScreenPlace::monitorOf(all, QRect(logical, QSize(1, 1))), QPointF(logical));
    return device.toPoint();
}
