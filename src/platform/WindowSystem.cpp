#include "platform/WindowSystem.h"

#include "platform/NullWindowSystem.h"
#include "platform/X11WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <memory>

namespace {

// Not owned: nothing here deletes it, so it must outlive its use or be reset to nullptr first.
WindowSystem *g_replacement = nullptr;

} // namespace

void WindowSystem::setInstance(WindowSystem *replacement)
{
    g_replacement = replacement;
}

WindowSystem &WindowSystem::instance()
{
    if (g_replacement)
        return *g_replacement;
    // The one place that chooses: the X server the application is connected to, or none.
    static const std::unique_ptr<WindowSystem> current = []() -> std::unique_ptr<WindowSystem> {
        // The outcome is kept for the whole process: a first call made before the application
        // object exists settles on NullWindowSystem.
        auto *x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (x11 && x11->connection())
            return std::make_unique<X11WindowSystem>(x11->connection());
        return std::make_unique<NullWindowSystem>();
    }();
    return *current;
}

void WindowSystem::restoreSize(QWidget *window)
{
    if (!window)
        return;
    // Qt does not hand an unchanged size to the window system again: the size it holds now is
    // the manager's, so this is a real request.
    window->resize(window->minimumSize());
}

QSize WindowSystem::screenSize()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}
