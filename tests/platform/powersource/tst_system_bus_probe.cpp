/*
 * Checks how SystemBusProbe sorts D-Bus addresses into answering, silent, absent and unknown, and
 * which entry of a list it names. The tests of an answer call open() first and go on to wait()
 * only while the result is Silent; watch() then turns later news into signals. They share one bus
 * that can be paused, while FakeBusServer plays buses that break off the handshake at a chosen
 * step. A bus paused by one test has to run again before the next.
 */
#include "platform/powersource/SystemBusProbe.h"

#include "support/FakeBusServer.h"
#include "support/UPowerMockBus.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum be stored in a QVariant, which is how the data tables keep a column until QFETCH.
Q_DECLARE_METATYPE(SystemBusProbe::Answer)

class tst_system_bus_probe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void answer_data();
    void answer();
    void stepsOfTheHandshake_data();
    void stepsOfTheHandshake();
    void stoppedBusAnswersWhenItGoesOn();
    void defaultAddress();

private:
    UPowerMockBus m_bus;
    QTemporaryDir m_dir;
};

void tst_system_bus_probe::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

void tst_system_bus_probe::cleanup()
{
    // Runs after each data row too, so a row that paused the bus and then failed a check does not
    // leave it stopped for the next. Rows that never paused it also pass here, so resumeBus() has
    // to return true for a running bus.
    QVERIFY(m_bus.resumeBus());
}

void tst_system_bus_probe::answer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<SystemBusProbe::Answer>("answer");
    // The entry that answered, the one to connect to.
    QTest::addColumn<QString>("answered");
    const QString bus = m_bus.address();
    // Takes the value of the first key: unix:path=/tmp/bus,guid=12 becomes /tmp/bus,guid=12 after
    // the first cut and /tmp/bus after the second.
    const QString socket = bus.section(QLatin1Char('='), 1).section(QLatin1Char(','), 0, 0);
    const QString missing = QStringLiteral("unix:path=") + m_dir.filePath("none");
    // Slashes are kept and other reserved characters are escaped, a space as %20. The row that
    // uses this expects the entry back as written, not decoded.
    const QString escaped =
        QStringLiteral("unix:path=") + QString::fromLatin1(socket.toUtf8().toPercentEncoding("/"));
    QTest::newRow("running bus") << bus << false << SystemBusProbe::Answers << bus;
    QTest::newRow("stopped bus") << bus << true << SystemBusProbe::Silent << QString();
    QTest::newRow("path with escapes") << escaped << false << SystemBusProbe::Answers << escaped;
    // Only the entry that answered is reported, without the rest of the list.
    QTest::newRow("the first of several entries") << bus + QStringLiteral(";unix:path=/nonexistent")
                                                  << false << SystemBusProbe::Answers << bus;
    QTest::newRow("a missing entry, then the bus")
        << missing + QLatin1Char(';') + bus << false << SystemBusProbe::Answers << bus;
    // The silent entry outweighs the missing one: the result is Silent, not Absent.
    QTest::newRow("a missing entry, then the stopped bus")
        << missing + QLatin1Char(';') + bus << true << SystemBusProbe::Silent << QString();
    QTest::newRow("an unknown transport, then the bus")
        << QStringLiteral("autolaunch:;") + bus << false << SystemBusProbe::Answers << bus;
    QTest::newRow("no socket") << missing << false << SystemBusProbe::Absent << QString();
    // The process id keeps the name from colliding with another run on the same machine.
    QTest::newRow("no listener on an abstract name")
        << QStringLiteral("unix:abstract=tovarin-probe-nobody-%1")
               .arg(QCoreApplication::applicationPid())
        << false << SystemBusProbe::Absent << QString();
    QTest::newRow("TCP, nothing listening") << QStringLiteral("tcp:host=127.0.0.1,port=1") << false
                                            << SystemBusProbe::Absent << QString();
    // A host name gives Unknown, where the numeric address above gives Absent.
    QTest::newRow("TCP, a host name") << QStringLiteral("tcp:host=bus.example,port=1") << false
                                      << SystemBusProbe::Unknown << QString();
    QTest::newRow("only unknown transports")
        << QStringLiteral("autolaunch:;unixexec:path=/bin/true") << false << SystemBusProbe::Unknown
        << QString();
    QTest::newRow("empty") << QString() << false << SystemBusProbe::Unknown << QString();
}

void tst_system_bus_probe::answer()
{
    QFETCH(QString, address);
    QFETCH(bool, paused);
    QFETCH(SystemBusProbe::Answer, answer);
    QFETCH(QString, answered);
    if (paused)
        QVERIFY(m_bus.pauseBus());
    SystemBusProbe probe;
    SystemBusProbe::Answer got = probe.open(address);
    // Only Silent can still change. A paused bus is expected to use up the whole wait, so it gets
    // 300 ms, while 10 s is just an upper limit for a running one.
    if (got == SystemBusProbe::Silent)
        got = probe.wait(paused ? 300 : 10000);
    QCOMPARE(got, answer);
    QCOMPARE(probe.answeredAddress(), answered);
}

// A bus that stops after each step of the handshake is silent; one that answers wrongly or
// without end is none.
void tst_system_bus_probe::stepsOfTheHandshake_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("transport");
    QTest::addColumn<SystemBusProbe::Answer>("answer");
    // Five modes on two transports make ten rows, named like "silent on tcp".
    for (const char *transport : {"unix", "tcp"}) {
        const QByteArray t = QByteArray(" on ") + transport;
        QTest::newRow("silent" + t) << "silent" << transport << SystemBusProbe::Silent;
        QTest::newRow("silent after the first AUTH line" + t)
            << "after-auth" << transport << SystemBusProbe::Silent;
        QTest::newRow("Hello dropped" + t) << "after-ok" << transport << SystemBusProbe::Silent;
        QTest::newRow("Hello refused" + t) << "hello-error" << transport << SystemBusProbe::Absent;
        QTest::newRow("a line without end" + t)
            << "endless-line" << transport << SystemBusProbe::Absent;
    }
}

void tst_system_bus_probe::stepsOfTheHandshake()
{
    QFETCH(QString, mode);
    QFETCH(QString, transport);
    QFETCH(SystemBusProbe::Answer, answer);
    FakeBusServer server(mode, transport);
    QVERIFY(!server.address().isEmpty());
    SystemBusProbe probe;
    SystemBusProbe::Answer got = probe.open(server.address());
    if (got == SystemBusProbe::Silent)
        got = probe.wait(answer == SystemBusProbe::Silent ? 300 : 10000);
    QCOMPARE(got, answer);
    // No row here completes the handshake, so there is no entry to connect to, whether the bus was
    // silent or absent.
    QCOMPARE(probe.answeredAddress(), QString());
    if (answer != SystemBusProbe::Silent)
        return;
    // Watched, it stays silent; no absent() for a bus that holds on.
    QSignalSpy answered(&probe, &SystemBusProbe::answered);
    QSignalSpy absent(&probe, &SystemBusProbe::absent);
    probe.watch();
    QTest::qWait(200);
    QCOMPARE(answered.size(), 0);
    QCOMPARE(absent.size(), 0);
}

void tst_system_bus_probe::stoppedBusAnswersWhenItGoesOn()
{
    QVERIFY(m_bus.pauseBus());
    SystemBusProbe probe;
    // A stopped bus still has its listening socket, so the connection is made and the result is
    // Silent, not Absent.
    QCOMPARE(probe.open(m_bus.address()), SystemBusProbe::Silent);
    QCOMPARE(probe.wait(200), SystemBusProbe::Silent);
    QSignalSpy answered(&probe, &SystemBusProbe::answered);
    QSignalSpy absent(&probe, &SystemBusProbe::absent);
    probe.watch();
    QTest::qWait(200);
    QCOMPARE(answered.size(), 0);
    QVERIFY(m_bus.resumeBus());
    // The same probe, not opened again, has to report the answer once the bus runs, and just once.
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 10000);
    QCOMPARE(absent.size(), 0);
}

void tst_system_bus_probe::defaultAddress()
{
    const QByteArray set = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    QCOMPARE(SystemBusProbe::systemBusAddress(), QString::fromUtf8(set));
    // With the variable gone, the well-known socket path of the system bus has to come back.
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    QCOMPARE(SystemBusProbe::systemBusAddress(),
             QStringLiteral("unix:path=/var/run/dbus/system_bus_socket"));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", set);
}

QTEST_GUILESS_MAIN(tst_system_bus_probe)
#include "tst_system_bus_probe.moc"
