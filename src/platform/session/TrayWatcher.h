#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

class WindowSystem;

// The notification areas of the desktop: which exist now, and a signal when one starts while
// the program runs (a StatusNotifierItem watcher or host on the session bus, or an XEmbed
// tray taking its selection on the screen).
class TrayWatcher : public QObject
{
    Q_OBJECT
public:
    // windowSystem tells of XEmbed trays.
    explicit TrayWatcher(WindowSystem &windowSystem, QObject *parent = nullptr);

    // On X11, Qt 6.4 settles once per run, when the first tray icon is made, on the kind of
    // tray it uses (StatusNotifierItem or XEmbed): an icon is then best made once a tray
    // exists, and this watcher tells when. Elsewhere the icon is made at once and Qt looks
    // after it.
    static bool neededHere();
    // A StatusNotifierItem watcher with a host registered. Plasma's watcher (in kded) keeps
    // saying so after plasmashell, its host, ended, and says so before plasmashell started
    // (plasmashell registers a host name it never owns): with that watcher, or once
    // plasmashell was seen, a host counts only while plasmashell is on the bus or a process
    // owns a host name.
    bool statusNotifierHost() const;
    // A StatusNotifierItem watcher on the bus.
    bool statusNotifierWatcher() const;
    // An XEmbed tray owning its selection. Plasma's XEmbed proxy (xembedsniproxy) only hands
    // icons on to a StatusNotifierItem host: it counts while there is one.
    bool xembedTray() const;

signals:
    // Shortly after the last sign of a new notification area, once for a burst of them.
    void trayAppeared();
    // Shortly after a notification area ended (a watcher left the bus, a host left its
    // watcher, an XEmbed tray's window went), once for a burst of such signs. Whether another
    // one is there is for the receiver to ask.
    void trayGone();

private slots:
    void noticed();
    void lost();
    void plasmaShellStarted();

private:
    // The watcher is kded's, Plasma's service daemon, in a Plasma session.
    bool plasmaWatcher() const;

    WindowSystem &m_windows;
    QDBusServiceWatcher m_watcher;
    QDBusServiceWatcher m_plasmaShell;
    bool m_plasmaShellSeen = false;
    QTimer m_settle;
    QTimer m_lossSettle;
};
