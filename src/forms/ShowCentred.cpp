#include "forms/ShowCentred.h"

#include "platform/screen/WindowSystem.h"

#include <QWidget>

void showCentred(QWidget *window)
{
    const QSize screen = WindowSystem::screenSize();
    const QSize outer = window->frameGeometry().size();
    window->move((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
    window->show();
    window->raise();
    window->activateWindow();
}
