#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

// Notices a notification area that starts while the program runs: a StatusNotifierItem
// watcher or host on the session bus, or an XEmbed tray taking its selection on the screen.
class TrayWatcher : public QObject
{
    Q_OBJECT
public:
    explicit TrayWatcher(QObject *parent = nullptr);

signals:
    // Shortly after the last sign of a new notification area, once for a burst of them.
    void trayAppeared();

private slots:
    void noticed();

private:
    QDBusServiceWatcher m_watcher;
    QTimer m_settle;
};
