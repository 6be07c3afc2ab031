#include "platform/screen/NullWindowSystem.h"

#include <QWidget>
#include <QWindow>

void NullWindowSystem::setSkipTaskbar(QWidget *) {}

void NullWindowSystem::setTopMost(QWidget *window, bool onTop)
{
    if (!window)
        return;
    // QWidget::setWindowFlag would re-create the native window; the QWindow's flag keeps it.
    window->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

QPoint NullWindowSystem::position(const QWidget *window)
{
    return window ? window->pos() : QPoint();
}
