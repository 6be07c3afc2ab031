#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;

// The desktop's notifications (org.freedesktop.Notifications on the session bus), one at a
// time: each notice replaces the one shown before, so a run of them leaves one on the screen.
// Every call is asynchronous; a service that is missing, slow or answers an error costs a
// log line and nothing else.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    enum Urgency : uchar { Low = 0, Normal = 1, Critical = 2 };

    // iconName: a name of the icon theme (the installed program's); icon: the picture itself,
    // for services that find no such icon.
    DesktopNotifier(const QDBusConnection &bus, const QString &appName, const QString &iconName,
                    const QImage &icon, QObject *parent = nullptr);

    // Returns at once. While a call is under way the newest notice waits for its answer (the
    // id to replace), and an older one still waiting is dropped.
    void notify(const QString &summary, const QString &body, Urgency urgency);

    // How long an answer is waited for.
    int callTimeoutMs = 5000;
    // The service's id of the notification shown last, 0 before the first.
    uint notificationId() const { return m_id; }

signals:
    void logEntry(const QString &entry);
    // A call ended, shown or not (tests wait for it).
    void callEnded();

private:
    struct Notice {
        QString summary;
        QString body;
        Urgency urgency = Normal;
    };
    void send(const Notice &notice);
    void answered(QDBusPendingCallWatcher *call, const Notice &notice);
    void problem(const QString &text);

    QDBusConnection m_bus;
    QString m_appName;
    QString m_iconName;
    QImage m_icon;
    uint m_id = 0;
    bool m_calling = false;
    std::optional<Notice> m_waiting;
    // The last problem logged: the same one again is not logged until a notice is shown.
    QString m_lastProblem;
};
