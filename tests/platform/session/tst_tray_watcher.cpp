#include "platform/screen/NullWindowSystem.h"
#include "platform/session/TrayWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QtTest>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

bool registered(const QString &name)
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(name).value();
}

// A watcher that says a host is registered, owning names from one connection.
struct StandInWatcher {
    explicit StandInWatcher(const QStringList &names)
    {
        process.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{QStringLiteral(TOVARIN_SOURCE_DIR
                                                 "/tests/support/status_notifier_watcher.py")} +
                          names);
        ready = process.waitForStarted() && process.waitForReadyRead(10000) &&
                process.readLine().trimmed() == "ready";
    }
    ~StandInWatcher()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
        // Gone from the bus before the next row looks.
        QTRY_VERIFY_WITH_TIMEOUT(!registered(kWatcher), 5000);
    }
    QProcess process;
    bool ready = false;
};

} // namespace

// Which hosts count: Plasma's watcher (in kded) says a host is registered whether plasmashell
// runs or not, so in a Plasma session its word counts only with plasmashell or a host name
// on the bus. Elsewhere kded may serve another panel's host, and its word is taken as it is.
class tst_tray_watcher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A session bus of the test's own, before anything in the process touches one.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
        QVERIFY(m_bus.waitForStarted());
        QVERIFY(m_bus.waitForReadyRead(10000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        m_desktop = qgetenv("XDG_CURRENT_DESKTOP");
    }
    void cleanup() { qputenv("XDG_CURRENT_DESKTOP", m_desktop); }
    void cleanupTestCase()
    {
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void hostByDesktop_data()
    {
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("host");
        const QStringList kded{kWatcher, QStringLiteral("org.kde.kded5")};
        QTest::newRow("Plasma session, kded's watcher without plasmashell")
            << QByteArray("KDE") << kded << false;
        QTest::newRow("Plasma session named with others, kded's watcher")
            << QByteArray("ubuntu:KDE") << kded << false;
        QTest::newRow("Plasma session, kded's watcher and a host name")
            << QByteArray("KDE")
            << kded + QStringList{QStringLiteral("org.kde.StatusNotifierHost-4242")} << true;
        QTest::newRow("Plasma session, plasmashell")
            << QByteArray("KDE") << kded + QStringList{QStringLiteral("org.kde.plasmashell")}
            << true;
        QTest::newRow("Xfce session, kded's watcher") << QByteArray("XFCE") << kded << true;
        QTest::newRow("no desktop named, kded's watcher") << QByteArray() << kded << true;
        QTest::newRow("Plasma session, a watcher that is not kded's")
            << QByteArray("KDE") << QStringList{kWatcher} << true;
    }
    void hostByDesktop()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(QStringList, names);
        QFETCH(bool, host);
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        StandInWatcher watcher(names);
        QVERIFY(watcher.ready);
        QTRY_VERIFY_WITH_TIMEOUT(registered(kWatcher), 5000);
        NullWindowSystem windows;
        TrayWatcher trays(windows);
        // Its questions to the bus are answered later, never waited for.
        QTRY_VERIFY_WITH_TIMEOUT(trays.answered(), 5000);
        QVERIFY(trays.statusNotifierWatcher());
        QCOMPARE(trays.statusNotifierHost(), host);
    }

private:
    QProcess m_bus;
    QByteArray m_desktop;
};

QTEST_GUILESS_MAIN(tst_tray_watcher)
#include "tst_tray_watcher.moc"
