#include "app/main_FORM.h"
#include "settings/config_FORM.h"

#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>

void main_FORM::trayAdd()
{
    // Where no tray is running yet the icon waits for one; where none ever comes the program
    // runs on without it.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(this);
        m_tray->setObjectName(QStringLiteral("notifyIcon"));
        connect(m_tray, &QSystemTrayIcon::activated, this, &main_FORM::trayActivated);
    }
    m_tray->setIcon(trayIcon.hIcon);
    m_tray->setToolTip(trayIcon.trayTip());
    m_tray->show();
}

void main_FORM::trayRemove()
{
    if (m_tray)
        m_tray->hide();
}

void main_FORM::trayModify()
{
    if (m_tray)
        m_tray->setToolTip(trayIcon.trayTip());
}

void main_FORM::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        restoreWidget();
        break;
    case QSystemTrayIcon::Context:
        configForm()->headerMenu->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

void main_FORM::restoreWidget()
{
    show();
    setWindowState(windowState() &
                   ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    setVisible(true);
    WindowActive();
    setFocus(Qt::OtherFocusReason);
}

void main_FORM::WindowActive()
{
    raise();
    activateWindow();
}

void main_FORM::Call_Configure()
{
    configForm()->Call_Configure();
}

void main_FORM::showKeyHelp()
{
    const QString text =
        QStringList{
            QStringLiteral("左クリック：ウィンドウをタスクトレイへしまう"),
            QStringLiteral("CTRL＋左クリック：デバッグウィンドウ表示"),
            QStringLiteral("ALT＋右クリック：基本設定"),
            QStringLiteral("SHIFT＋左クリック：終了"),
        }
            .join(QStringLiteral("\r\n"));
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("トヴァリン - キーヘルプ"), text,
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("keyHelpMessage"));
    box.exec();
}
