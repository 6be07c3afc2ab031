/*
 * Checks the probe that finds out whether a D-Bus system bus answers at a given address, using a
 * private mock bus that can be paused and resumed. The table maps addresses to the four outcomes
 * Answers, Silent, Absent and Unknown. A further test leaves the probe watching a paused bus and
 * expects its signal once the bus goes on. The bus is started once and shared, so it has to be
 * running again after every test.
 */
#include "platform/SystemBusProbe.h"

#include "support/UPowerMockBus.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Needed for the enum to travel through addColumn() and QFETCH.
Q_DECLARE_METATYPE(SystemBusProbe::Answer)

class tst_system_bus_probe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void answer_data();
    void answer();
    void stoppedBusAnswersWhenItGoesOn();
    void defaultAddress();

private:
    UPowerMockBus m_bus;
    QTemporaryDir m_dir;
};

// Runs before any data function, which matters because answer_data() reads the address of the
// running bus.
void tst_system_bus_probe::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

// Runs after each table row and after failed tests too, so a paused bus cannot spoil the next one.
// It also runs when nothing was paused, and resumeBus() has to succeed then as well.
void tst_system_bus_probe::cleanup()
{
    QVERIFY(m_bus.resumeBus());
}

void tst_system_bus_probe::answer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<SystemBusProbe::Answer>("answer");
    const QString bus = m_bus.address();
    // Cuts the bare path out of the address: "unix:path=/tmp/x,guid=1" becomes "/tmp/x,guid=1"
    // after the first "=", then "/tmp/x" before the first comma.
    const QString socket = bus.section(QLatin1Char('='), 1).section(QLatin1Char(','), 0, 0);
    QTest::newRow("running bus") << bus << false << SystemBusProbe::Answers;
    QTest::newRow("stopped bus") << bus << true << SystemBusProbe::Silent;
    QTest::newRow("path with escapes")
        << QStringLiteral("unix:path=") +
               QString::fromLatin1(socket.toUtf8().toPercentEncoding("/"))
        << false << SystemBusProbe::Answers;
    QTest::newRow("the first of several entries")
        << bus + QStringLiteral(";unix:path=/nonexistent") << false << SystemBusProbe::Answers;
    QTest::newRow("no socket") << QStringLiteral("unix:path=") + m_dir.filePath("none") << false
                               << SystemBusProbe::Absent;
    QTest::newRow("no listener on an abstract name")
        << QStringLiteral("unix:abstract=tovarin-probe-nobody-%1")
               .arg(QCoreApplication::applicationPid())
        << false << SystemBusProbe::Absent;
    // An address that is not a unix socket gives Unknown, not Absent: the probe makes no statement
    // about it.
    QTest::newRow("TCP") << QStringLiteral("tcp:host=127.0.0.1,port=1") << false
                         << SystemBusProbe::Unknown;
    QTest::newRow("empty") << QString() << false << SystemBusProbe::Unknown;
}

void tst_system_bus_probe::answer()
{
    QFETCH(QString, address);
    QFETCH(bool, paused);
    QFETCH(SystemBusProbe::Answer, answer);
    if (paused)
        QVERIFY(m_bus.pauseBus());
    SystemBusProbe probe;
    SystemBusProbe::Answer got = probe.open(address);
    // open() may return Silent simply because the reply is not in yet. A running bus gets up to 10
    // seconds to answer; a paused one gets 300 ms, since that row expects silence to last.
    if (got == SystemBusProbe::Silent)
        got = probe.wait(paused ? 300 : 10000);
    QCOMPARE(got, answer);
}

void tst_system_bus_probe::stoppedBusAnswersWhenItGoesOn()
{
    QVERIFY(m_bus.pauseBus());
    SystemBusProbe probe;
    QCOMPARE(probe.open(m_bus.address()), SystemBusProbe::Silent);
    QCOMPARE(probe.wait(200), SystemBusProbe::Silent);
    QSignalSpy answered(&probe, &SystemBusProbe::answered);
    QSignalSpy absent(&probe, &SystemBusProbe::absent);
    probe.watch();
    // Runs the event loop while the bus is still paused, to show that watching alone raises no
    // signal.
    QTest::qWait(200);
    QCOMPARE(answered.size(), 0);
    QVERIFY(m_bus.resumeBus());
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 10000);
    QCOMPARE(absent.size(), 0);
}

void tst_system_bus_probe::defaultAddress()
{
    // The variable belongs to the whole process, so its value is kept and put back after the
    // fallback path has been checked without it.
    const QByteArray set = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    QCOMPARE(SystemBusProbe::systemBusAddress(), QString::fromUtf8(set));
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    QCOMPARE(SystemBusProbe::systemBusAddress(),
             QStringLiteral("unix:path=/var/run/dbus/system_bus_socket"));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", set);
}

QTEST_GUILESS_MAIN(tst_system_bus_probe)
#include "tst_system_bus_probe.moc"
