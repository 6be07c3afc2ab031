#include "app/main_FORM.h"
#include "settings/config_FORM.h"

void main_FORM::trayAdd() {}
void main_FORM::trayRemove() {}
void main_FORM::trayModify() {}
void main_FORM::trayActivated(QSystemTrayIcon::ActivationReason) {}
void main_FORM::restoreWidget() {}
void main_FORM::WindowActive() {}
void main_FORM::Call_Configure()
{
    configForm()->Call_Configure();
}
void main_FORM::showKeyHelp() {}
