#include "app/main_FORM.h"
#include "platform/TrayWatcher.h"
#include "settings/config_FORM.h"

#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>

#include <cstdio>

void main_FORM::trayAdd()
{
    m_trayWanted = true;
    if (!m_trayWatcher && TrayWatcher::neededHere()) {
        m_trayWatcher = new TrayWatcher(this);
        connect(m_trayWatcher, &TrayWatcher::trayAppeared, this, &main_FORM::trayLate);
        connect(m_trayWatcher, &TrayWatcher::trayGone, this, &main_FORM::trayLost);
    }
    if (!m_tray) {
        // Where no tray runs yet the icon is made when one starts (trayLate); where none
        // ever comes the program runs on without it.
        const bool onBus = m_trayWatcher && m_trayWatcher->statusNotifierHost();
        if (m_trayWatcher && !onBus && !m_trayWatcher->xembedTray())
            return;
        // Qt asks the same question when it makes the icon, and keeps its answer.
        m_trayOnBus = onBus;
        m_tray = new QSystemTrayIcon(this);
        m_tray->setObjectName(QStringLiteral("notifyIcon"));
        connect(m_tray, &QSystemTrayIcon::activated, this, &main_FORM::trayActivated);
        if (m_trayMenu)
            m_tray->setContextMenu(m_trayMenu);
    }
    m_tray->setIcon(trayIcon.hIcon);
    m_tray->setToolTip(trayIcon.trayTip());
    m_tray->show();
}

void main_FORM::trayRemove()
{
    m_trayWanted = false;
    if (m_tray)
        m_tray->hide();
}

void main_FORM::trayModify()
{
    if (m_tray)
        m_tray->setToolTip(trayIcon.trayTip());
}

void main_FORM::trayLate()
{
    // Once made, the icon follows its kind of tray through restarts by itself.
    if (m_trayWanted && !m_tray && !m_unloading)
        trayAdd();
}

void main_FORM::trayLost()
{
    // A hidden widget comes back only through the icon: with its tray gone it is shown again
    // where it was.
    if (m_unloading || isVisible() || !m_tray)
        return;
    const bool present =
        m_trayOnBus ? m_trayWatcher->statusNotifierHost() : m_trayWatcher->xembedTray();
    if (present)
        return;
    DebugOut(QStringLiteral("The tray went away: the widget is shown again\r\n"));
    showAtPlace();
}

void main_FORM::reportNoTray()
{
    // Nothing on the screen says why a plain click no longer hides the widget, nor how to end
    // the program without the tray's menu.
    const QString line =
        QStringLiteral("Tovarin: no tray to put the icon in; the widget stays on the screen "
                       "(Shift + left click on it ends the program, Alt + right click opens "
                       "the settings)");
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
    DebugOut(line + QStringLiteral("\r\n"));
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
    // GNOME's AppIndicator tray opens the menu at a single click; its middle click
    // (SecondaryActivate) and its double click (Activate) are the ones left to restore.
    case QSystemTrayIcon::MiddleClick:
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
    if (!m_tray || !m_tray->isVisible())
        return false;
    if (!m_trayWatcher)
        return QSystemTrayIcon::isSystemTrayAvailable();
    return m_trayOnBus ? m_trayWatcher->statusNotifierWatcher() : m_trayWatcher->xembedTray();
}

void main_FORM::restoreWidget()
{
    showAtPlace();
    setWindowState(windowState() &
                   ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    setVisible(true);
    WindowActive();
    setFocus(Qt::OtherFocusReason);
}

void main_FORM::bringIntoView()
{
    // Asked by a later start, not by a click on the widget's own icon: the window typed in
    // keeps the keyboard.
    showAtPlace();
    raise();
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
