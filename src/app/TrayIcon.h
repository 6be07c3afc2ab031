#pragma once

#include "app/TrayIconRecord.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class QMenu;
class TrayWatcher;
class WindowSystem;

// The program's icon in the notification area: the record it is made from, the icon itself,
// its popup menu, the watching for a tray that starts late, and the key-help box of its menu.
// It knows no window: a left click asks for the widget to be restored, and a right press
// before the menu was given asks for the menu.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // windowSystem tells the tray watcher of XEmbed trays.
    explicit TrayIcon(WindowSystem &windowSystem, QObject *parent = nullptr);

    // The notification-area record: the icon and the tip written by ToolTipMessage.
    TrayIconRecord trayIcon;

    void trayAdd();
    void trayRemove();
    // Hands the record's current tip to the tray (after ToolTipMessage changed it).
    void trayModify();
    // Makes the icon that start-up asked for once a tray has started (TrayWatcher).
    void trayLate();
    // Tells trayGone once the tray the icon was in has ended and no other took its place
    // (TrayWatcher).
    void trayLost();
    // The line for stderr and the log when start-up finds no tray.
    static QString noTrayNotice();
    // The popup menu the icon offers; start-up hands it the program's headerMenu.
    void traySetMenu(QMenu *menu);
    // Whether an icon is in a tray that holds it now (registered with a watcher whose host is
    // live, or in an XEmbed tray): without one, nothing could bring a hidden widget back.
    bool trayShown() const;
    void trayActivated(QSystemTrayIcon::ActivationReason reason);
    static void showKeyHelp();
    QSystemTrayIcon *notifyIcon() const { return m_tray; }

signals:
    // A left click on the icon: the widget is to be shown and brought to the front.
    void restoreRequested();
    // A right press before start-up gave the icon its menu.
    void menuRequested();
    // The tray went away: a hidden widget has nothing left to bring it back.
    void trayGone();
    // Start-up found no tray to put the icon in (told once the desktop's answers are in).
    void noTray();

private:
    WindowSystem &m_windowSystem;
    QSystemTrayIcon *m_tray = nullptr;
    QPointer<QMenu> m_trayMenu;
    TrayWatcher *m_trayWatcher = nullptr;
    // Between trayAdd and trayRemove.
    bool m_trayWanted = false;
    // The icon went to a StatusNotifierItem host rather than to an XEmbed tray.
    bool m_trayOnBus = false;
    // Whether start-up found a tray has been told.
    bool m_startJudged = false;
};
