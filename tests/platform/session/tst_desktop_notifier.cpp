/*
 * Sends notices through DesktopNotifier to a mock service on a private D-Bus daemon and checks
 * what arrived, what was logged and which notification id was kept. NotificationBus starts the
 * daemon and, on request, the service, and its connection() is handed to the notifier. notify()
 * does not wait for the service's answer, so the tests count callEnded signals under a QTRY macro,
 * which runs the event loop, before they look at the log, the id or the recorded calls. With no
 * bus at all the failure is logged within notify() itself.
 */
#include "platform/session/DesktopNotifier.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

// One Notify call as the service received it.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    // -1 means the call carried no urgency hint; 0 would be a real level, low.
    int urgency = -1;
    bool hasImage = false;
};

// A private session bus, with python3-dbusmock serving the notification name on it when a
// test asks: the notification template (which records every call), or a bare object whose
// Notify a test writes (an error, a long sleep).
class NotificationBus
{
public:
    NotificationBus()
    {
        const QString socket = m_dir.filePath(QStringLiteral("bus"));
        const QString configPath = m_dir.filePath(QStringLiteral("session.conf"));
        QFile config(configPath);
        config.open(QIODevice::WriteOnly);
        // The policy has to allow owning names and sending explicitly, since a bus without such
        // rules refuses them. No service directory is listed, so the daemon cannot start a
        // notification service by itself, and noServiceIsOneLogLine() relies on that.
        config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:path=%1</listen>"
                                    "<auth>EXTERNAL</auth><policy context=\"default\">"
                                    "<allow user=\"*\"/><allow own=\"*\"/>"
                                    "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                                    "</policy></busconfig>")
                         .arg(socket)
                         .toUtf8());
        config.close();
        endWithParent(m_bus);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                     QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
        // The daemon prints its address once it is listening. The wait ends with that line, after
        // 10 seconds, or as soon as the process has exited, so a daemon that cannot start does not
        // cost the full time.
        QDeadlineTimer deadline(10000);
        while (!m_bus.canReadLine() && !deadline.hasExpired() &&
               m_bus.state() != QProcess::NotRunning)
            m_bus.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        // Qt keeps connections under process-wide names; the object's address makes this one
        // differ from that of another bus alive at the same time.
        m_name = QStringLiteral("notification-bus-%1").arg(quintptr(this));
        QDBusConnection::connectToBus(m_address, m_name);
    }
    ~NotificationBus()
    {
        stopService();
        QDBusConnection::disconnectFromBus(m_name);
        m_bus.kill();
        m_bus.waitForFinished();
    }

    QDBusConnection connection() const { return QDBusConnection(m_name); }

    // The notification template.
    bool startTemplate()
    {
        return startService({QStringLiteral("--template"), QStringLiteral("notification_daemon")});
    }
    // A bare object whose Notify runs code (Python, dbusmock's method code).
    bool startNotify(const QString &code)
    {
        if (!startService({kService, kPath, kService}))
            return false;
        QDBusMessage add =
            QDBusMessage::createMethodCall(kService, kPath, kMock, QStringLiteral("AddMethod"));
        // The input signature spells out Notify's eight arguments: s name, u replaced id, s icon,
        // s summary, s body, as actions, a{sv} hints, i timeout. The single u returned is the
        // notification id, which the mock's code sets through ret, as in "ret = 7".
        add << kService << QStringLiteral("Notify") << QStringLiteral("susssasa{sv}i")
            << QStringLiteral("u") << code;
        return connection().call(add).type() == QDBusMessage::ReplyMessage;
    }

    // Asks the mock for its record of calls. A failed request gives an empty list, so a test that
    // expects calls fails on the count.
    QList<NotifyCall> notifyCalls() const
    {
        QList<NotifyCall> calls;
        const QDBusMessage reply = connection().call(
            QDBusMessage::createMethodCall(kService, kPath, kMock, QStringLiteral("GetCalls")));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return calls;
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            quint64 time = 0;
            QString method;
            QVariantList args;
            // Each entry is a structure of time, method name and arguments. It is closed before
            // the filter below, so that skipping an entry leaves the reader at the next one.
            list.beginStructure();
            list >> time >> method >> args;
            list.endStructure();
            if (method != QLatin1String("Notify") || args.size() != 8)
                continue;
            NotifyCall call;
            call.appName = args.at(0).toString();
            call.replacesId = args.at(1).toUInt();
            call.icon = args.at(2).toString();
            call.summary = args.at(3).toString();
            call.body = args.at(4).toString();
            // Inside the variant list the hints are still an undecoded QDBusArgument, so they need
            // a cast of their own before lookup.
            const QVariantMap hints = qdbus_cast<QVariantMap>(args.at(6).value<QDBusArgument>());
            call.urgency = hints.value(QStringLiteral("urgency"), -1).toInt();
            call.hasImage = hints.contains(QStringLiteral("image-data"));
            calls << call;
        }
        list.endArray();
        return calls;
    }

private:
    static void endWithParent(QProcess &process)
    {
        // The modifier runs in the child between fork and exec, and the setting survives the exec.
        // The kernel then kills the child when the test dies without reaching the destructor, for
        // example in a crash. It must be set before start().
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    }

    bool startService(const QStringList &arguments)
    {
        m_service = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // dbusmock's --session takes the bus from this variable, which points it at the private
        // daemon instead of the desktop's bus.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_service->setProcessEnvironment(env);
        m_service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithParent(*m_service);
        m_service->start(QStringLiteral("/usr/bin/python3"),
                         QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                     QStringLiteral("--session")} +
                             arguments);
        // Polls until the mock has claimed the name, since a call sent earlier would find no
        // service. False after 10 seconds fails the caller's QVERIFY.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (connection().interface()->isServiceRegistered(kService))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    void stopService()
    {
        if (!m_service)
            return;
        m_service->kill();
        m_service->waitForFinished();
        m_service.reset();
    }

    // Members are destroyed in reverse order, so the directory with the socket and the
    // configuration is removed after both processes.
    QTemporaryDir m_dir;
    QProcess m_bus;
    std::unique_ptr<QProcess> m_service;
    QString m_address;
    QString m_name;
};

QImage icon()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    return image;
}

} // namespace

class tst_desktop_notifier : public QObject
{
    Q_OBJECT
private slots:
    void shownThenReplaced();
    void runOfNoticesLeavesOne();
    void noServiceIsOneLogLine();
    void noBus();
    void serviceAnsweringErrors();
    void slowServiceBlocksNothing();
};

void tst_desktop_notifier::shownThenReplaced()
{
    NotificationBus bus;
    QVERIFY(bus.startTemplate());
    DesktopNotifier notifier(bus.connection(), QStringLiteral("Tovarin"), QStringLiteral("tovarin"),
                             icon());
    QString log;
    connect(&notifier, &DesktopNotifier::logEntry, this, [&](const QString &e) { log += e; });
    QSignalSpy ended(&notifier, &DesktopNotifier::callEnded);

    notifier.notify(QStringLiteral("電源の種類：内部電源"), QStringLiteral("抜けた<&>\nやな"),
                    DesktopNotifier::Normal);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
    QCOMPARE(notifier.notificationId(), 1u);
    // The first call has ended and its id 1 is known, so this one goes out with replacesId 1
    // instead of 0.
    notifier.notify(QStringLiteral("もうだめ（10%）"), QStringLiteral("少ない"),
                    DesktopNotifier::Critical);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 10000);

    const QList<NotifyCall> calls = bus.notifyCalls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).appName, QStringLiteral("Tovarin"));
    QCOMPARE(calls.at(0).icon, QStringLiteral("tovarin"));
    QVERIFY(calls.at(0).hasImage);
    QCOMPARE(calls.at(0).replacesId, 0u);
    QCOMPARE(calls.at(0).summary, QStringLiteral("電源の種類：内部電源"));
    // The service reads the body as markup.
    QCOMPARE(calls.at(0).body, QStringLiteral("抜けた&lt;&amp;&gt;\nやな"));
    QCOMPARE(calls.at(0).urgency, 1);
    QCOMPARE(calls.at(1).replacesId, 1u);
    QCOMPARE(calls.at(1).urgency, 2);
    // The log gets the text as given, unescaped: its own lines end in \r\n, while the newline
    // inside the body stays a bare \n.
    QCOMPARE(log, QStringLiteral(
                      "Desktop notification shown:\r\n電源の種類：内部電源\r\n抜けた<&>\n"
                      "やな\r\nDesktop notification shown:\r\nもうだめ（10%）\r\n少ない\r\n"));
}

void tst_desktop_notifier::runOfNoticesLeavesOne()
{
    NotificationBus bus;
    QVERIFY(bus.startTemplate());
    DesktopNotifier notifier(bus.connection(), QStringLiteral("Tovarin"), QStringLiteral("tovarin"),
                             icon());
    QSignalSpy ended(&notifier, &DesktopNotifier::callEnded);
    // No event loop runs between these calls, so no answer can be handled until all are made:
    // notice 1 is under way, 2 to 19 are each displaced by the next, and 20 is left.
    for (int i = 1; i <= 20; ++i)
        notifier.notify(QString::number(i), QString(), DesktopNotifier::Normal);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 10000);
    // Gives a third call time to turn up, so that the count of two below means more than "not
    // yet".
    QTest::qWait(300);
    // The first goes out at once; of those that came while it was under way only the newest
    // follows, replacing it.
    const QList<NotifyCall> calls = bus.notifyCalls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).summary, QStringLiteral("1"));
    QCOMPARE(calls.at(1).summary, QStringLiteral("20"));
    QCOMPARE(calls.at(1).replacesId, calls.at(0).replacesId + 1);
    QCOMPARE(notifier.notificationId(), 1u);
}

void tst_desktop_notifier::noServiceIsOneLogLine()
{
    NotificationBus bus;
    DesktopNotifier notifier(bus.connection(), QStringLiteral("Tovarin"), QStringLiteral("tovarin"),
                             icon());
    QString log;
    connect(&notifier, &DesktopNotifier::logEntry, this, [&](const QString &e) { log += e; });
    QSignalSpy ended(&notifier, &DesktopNotifier::callEnded);
    // Waiting for each call to end keeps the notices from being merged, so three separate failures
    // occur and only the first is logged.
    for (int i = 0; i < 3; ++i) {
        notifier.notify(QStringLiteral("a"), QStringLiteral("b"), DesktopNotifier::Normal);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), i + 1, 10000);
    }
    QCOMPARE(log, QStringLiteral("Desktop notification not shown: no notification service on the "
                                 "session bus (org.freedesktop.Notifications)\r\n"));

    // A service that comes later shows the next one.
    QVERIFY(bus.startTemplate());
    notifier.notify(QStringLiteral("c"), QStringLiteral("d"), DesktopNotifier::Normal);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 4, 10000);
    QCOMPARE(bus.notifyCalls().size(), 1);
    QVERIFY(log.endsWith(QStringLiteral("Desktop notification shown:\r\nc\r\nd\r\n")));
}

void tst_desktop_notifier::noBus()
{
    DesktopNotifier notifier(QDBusConnection(QStringLiteral("no such connection")),
                             QStringLiteral("Tovarin"), QStringLiteral("tovarin"), icon());
    QString log;
    connect(&notifier, &DesktopNotifier::logEntry, this, [&](const QString &e) { log += e; });
    notifier.notify(QStringLiteral("a"), QStringLiteral("b"), DesktopNotifier::Normal);
    notifier.notify(QStringLiteral("a"), QStringLiteral("b"), DesktopNotifier::Normal);
    // Compared without waiting: the line is written during notify(), and the second failure adds
    // none.
    QCOMPARE(log, QStringLiteral("Desktop notification not shown: no session bus\r\n"));
}

void tst_desktop_notifier::serviceAnsweringErrors()
{
    NotificationBus bus;
    QVERIFY(bus.startNotify(QStringLiteral(
        "raise dbus.exceptions.DBusException('full', name='org.example.Error.Full')")));
    DesktopNotifier notifier(bus.connection(), QStringLiteral("Tovarin"), QStringLiteral("tovarin"),
                             icon());
    QString log;
    connect(&notifier, &DesktopNotifier::logEntry, this, [&](const QString &e) { log += e; });
    QSignalSpy ended(&notifier, &DesktopNotifier::callEnded);
    notifier.notify(QStringLiteral("a"), QStringLiteral("b"), DesktopNotifier::Normal);
    notifier.notify(QStringLiteral("c"), QStringLiteral("d"), DesktopNotifier::Normal);
    // The second notice waits behind the first and is sent after its error, so an error does not
    // stall the queue. Both fail alike, yet the log has one line.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 10000);
    QCOMPARE(log, QStringLiteral("Desktop notification not shown: the notification service "
                                 "answered org.example.Error.Full: full\r\n"));
    QCOMPARE(notifier.notificationId(), 0u);
}

void tst_desktop_notifier::slowServiceBlocksNothing()
{
    NotificationBus bus;
    QVERIFY(bus.startNotify(QStringLiteral("time.sleep(4)\nret = 7")));
    DesktopNotifier notifier(bus.connection(), QStringLiteral("Tovarin"), QStringLiteral("tovarin"),
                             icon());
    // Shorter than the service's four seconds of sleep, so both calls run out before an answer:
    // the first after about one second, the second about one second later.
    notifier.callTimeoutMs = 1000;
    QString log;
    connect(&notifier, &DesktopNotifier::logEntry, this, [&](const QString &e) { log += e; });
    QSignalSpy ended(&notifier, &DesktopNotifier::callEnded);

    QElapsedTimer clock;
    clock.start();
    notifier.notify(QStringLiteral("a"), QStringLiteral("b"), DesktopNotifier::Normal);
    notifier.notify(QStringLiteral("c"), QStringLiteral("d"), DesktopNotifier::Normal);
    // Far less than the service takes to answer.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
    QCOMPARE(log, QStringLiteral("Desktop notification not shown: the notification service did "
                                 "not answer within 1000 ms\r\n"));
    // The newest notice went out after the first was given up; a late answer is ignored.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 10000);
    // The service would answer 7; the id stays 0 since neither call was answered in time.
    QCOMPARE(notifier.notificationId(), 0u);
}

QTEST_GUILESS_MAIN(tst_desktop_notifier)
#include "tst_desktop_notifier.moc"
