#include "app/main_FORM.h"
#include "platform/TrayWatcher.h"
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
        if (m_trayMenu)
            m_tray->setContextMenu(m_trayMenu);
    }
    if (!m_trayWatcher) {
        m_trayWatcher = new TrayWatcher(this);
        connect(m_trayWatcher, &TrayWatcher::trayAppeared, this, &main_FORM::trayRenew);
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

void main_FORM::trayRenew()
{
    // Qt settles on a kind of tray (StatusNotifierItem or XEmbed) when it makes the icon:
    // an icon made again now goes to the tray that just appeared.
    if (!m_tray || !m_tray->isVisible() || m_unloading)
        return;
    delete m_tray;
    m_tray = nullptr;
    trayAdd();
}

void main_FORM::traySetMenu(QMenu *menu)
{
    // With its menu the icon offers it to StatusNotifierItem hosts, which ask for it over
    // D-Bus; on an XEmbed tray Qt opens it itself at the right press.
    m_trayMenu = menu;
    if (m_tray)
        m_tray->setContextMenu(menu);
}

void main_FORM::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        restoreWidget();
        break;
    case QSystemTrayIcon::Context:
        // Before start-up gave the icon its menu nothing else opens it.
        if (!m_tray || !m_tray->contextMenu())
            configForm()->headerMenu->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

bool main_FORM::trayShown() const
{
    return m_tray && m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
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
