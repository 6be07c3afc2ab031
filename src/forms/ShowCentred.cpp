#include "forms/ShowCentred.h"

#include "platform/screen/WindowSystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Puts a window in the centre once its own show handler has given it its size, before it is
// mapped (a message box sizes itself only then).
class CentreAtShow : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        window->removeEventFilter(this);
        deleteLater();
        QCoreApplication::sendEvent(window, event);
        window->move(centredPlace(window->frameGeometry().size()));
        return true;
    }
};

QPointer<const QWidget> &anchorWindow()
{
    static QPointer<const QWidget> window;
    return window;
}

} // namespace

void centreOnMonitorOf(const QWidget *window)
{
    anchorWindow() = window;
}

QPoint centredPlace(const ScreenPlace::Monitors &monitors, const QRect &anchor, const QSize &outer)
{
    int index = anchor.isEmpty() ? -1 : ScreenPlace::monitorOf(monitors, anchor);
    if (index < 0 && !monitors.isEmpty())
        index = 0;
    const QRect screen =
        index < 0 ? QRect(QPoint(), WindowSystem::screenSize()) : monitors[index].logical;
    return screen.topLeft() +
           QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
}

QPoint centredPlace(const QSize &outer)
{
    // (Qt lists the primary monitor first.)
    const QWidget *anchor = anchorWindow();
    return centredPlace(WindowSystem::monitors(), anchor ? anchor->frameGeometry() : QRect(),
                        outer);
}

void centreWhenShown(QWidget *window)
{
    window->installEventFilter(new CentreAtShow(window));
}

void showCentred(QWidget *window)
{
    window->move(centredPlace(window->frameGeometry().size()));
    window->show();
    window->raise();
    window->activateWindow();
}
