#include "app/TrayIcon.h"

#include "forms/ShowCentred.h"
#include "platform/screen/WindowSystem.h"
#include "platform/session/TrayWatcher.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>

TrayIcon::TrayIcon(WindowSystem &windowSystem, QObject *parent)
    : QObject(parent), m_windowSystem(windowSystem)
{
}

void TrayIcon::trayAdd()
{
    m_trayWanted = true;
    if (!m_trayWatcher && TrayWatcher::neededHere()) {
        m_trayWatcher = new TrayWatcher(m_windowSystem, this);
        connect(m_trayWatcher, &TrayWatcher::trayAppeared, this, &TrayIcon::trayLate);
        connect(m_trayWatcher, &TrayWatcher::iconReady, this, &TrayIcon::trayLate);
        connect(m_trayWatcher, &TrayWatcher::trayGone, this, &TrayIcon::trayLost);
    }
    if (!m_tray) {
        // Where no tray runs yet the icon is made when one starts (trayLate); where none
        // ever comes the program runs on without it. Until the desktop's answers are in,
        // and Qt's own, nothing is made: they come without holding up the widget.
        if (m_trayWatcher && !m_trayWatcher->answered())
            return;
        const bool onBus = m_trayWatcher && m_trayWatcher->statusNotifierHost();
        const bool there = !m_trayWatcher || onBus || m_trayWatcher->xembedTray();
        if (m_trayWatcher && !m_startJudged) {
            m_startJudged = true;
            if (!there)
                emit noTray();
        }
        if (!there || (m_trayWatcher && !m_trayWatcher->iconCanBeMade()))
            return;
        // Qt asks the same question when it makes the icon, and keeps its answer.
        m_trayOnBus = onBus;
        m_tray = new QSystemTrayIcon(this);
        m_tray->setObjectName(QStringLiteral("notifyIcon"));
        connect(m_tray, &QSystemTrayIcon::activated, this, &TrayIcon::trayActivated);
        if (m_trayMenu)
            m_tray->setContextMenu(m_trayMenu);
    }
    m_tray->setIcon(trayIcon.hIcon);
    m_tray->setToolTip(trayIcon.trayTip());
    m_tray->show();
    if (!m_trayWatcher && !m_startJudged) {
        m_startJudged = true;
        if (!trayShown())
            emit noTray();
    }
}

void TrayIcon::trayRemove()
{
    m_trayWanted = false;
    if (m_tray)
        m_tray->hide();
}

void TrayIcon::trayModify()
{
    if (m_tray)
        m_tray->setToolTip(trayIcon.trayTip());
}

void TrayIcon::trayLate()
{
    // Once made, the icon follows its kind of tray through restarts by itself. After the
    // removal at the end nothing is wanted any more.
    if (m_trayWanted && !m_tray)
        trayAdd();
}

void TrayIcon::trayLost()
{
    if (!m_trayWanted || !m_tray)
        return;
    const bool present =
        m_trayOnBus ? m_trayWatcher->statusNotifierHost() : m_trayWatcher->xembedTray();
    if (!present)
        emit trayGone();
}

QString TrayIcon::noTrayNotice()
{
    // Nothing on the screen says why a plain click no longer hides the widget, nor how to end
    // the program without the tray's menu.
    return QStringLiteral("Tovarin: no tray to put the icon in; the widget stays on the screen "
                          "(Shift + left click on it ends the program, Alt + right click opens "
                          "the settings)");
}

void TrayIcon::traySetMenu(QMenu *menu)
{
    // With its menu the icon offers it to StatusNotifierItem hosts, which ask for it over
    // D-Bus; on an XEmbed tray Qt opens it itself at the right press.
    m_trayMenu = menu;
    if (m_tray)
        m_tray->setContextMenu(menu);
}

void TrayIcon::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    // GNOME's AppIndicator tray opens the menu at a single click; its middle click
    // (SecondaryActivate) and its double click (Activate) are the ones left to restore.
    case QSystemTrayIcon::MiddleClick:
        emit restoreRequested();
        break;
    case QSystemTrayIcon::Context:
        // Before start-up gave the icon its menu nothing else opens it.
        if (!m_tray || !m_tray->contextMenu())
            emit menuRequested();
        break;
    default:
        break;
    }
}

bool TrayIcon::trayShown() const
{
    if (!m_tray || !m_tray->isVisible())
        return false;
    if (!m_trayWatcher)
        return QSystemTrayIcon::isSystemTrayAvailable();
    // The icon is registered with a watcher whose host is live, or sits in an XEmbed tray.
    if (m_trayOnBus)
        return m_trayWatcher->statusNotifierHost();
    if (!m_trayWatcher->xembedTray())
        return false;
    // A tray that owns its selection but never embedded the icon does not show it. Qt's
    // window for the icon is a top-level widget of its own.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [this](const QWidget *window) {
        return window->objectName() == QLatin1String("QSystemTrayIconSys") &&
               m_windowSystem.isEmbedded(window);
    });
}

void TrayIcon::showKeyHelp()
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
    centreWhenShown(&box);
    box.exec();
}
