/*
 * Checks that SystemPowerSource reads from UPower while that is on the bus and from a sysfs folder
 * otherwise, and that it switches between the two as the service goes and comes. Before each test
 * the mock UPower and a temporary folder are set to values that differ in all three compared
 * readings, so one comparison tells which side was used. The last two tests put a silent UPower
 * and then a silent bus in the way and check that start-up gives up in time.
 */
#include "platform/powersource/SystemPowerSource.h"

#include "platform/powersource/SysfsPowerSource.h"

#include "support/FakeBusServer.h"
#include "support/PowerReadingsPrinting.h"
#include "support/UPowerMockBus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Upper limit for the polling checks, which end as soon as their condition holds.
constexpr int kTimeoutMs = 10000;
// Unsigned 32-bit on purpose: QVariant::fromValue keeps that type, and UPower's Type and State are
// D-Bus values of type u.
constexpr quint32 kBattery = 2, kCharging = 1, kDischarging = 2;

// The battery value is a sum: 8 while charging, plus a part for the level. Charging at 30 % is 2 +
// 8 = 10, at 57 % it is 0 + 8 = 8, and at 80 % it is 1 + 8 = 9. The fourth field is 1 in all
// expected readings.
PowerReadings reading(qint16 ac, qint16 battery, qint16 percent)
{
    return {ac, battery, percent, 1};
}

void write(const QString &root, const QString &name, const QByteArray &content)
{
    const QString path = root + QLatin1Char('/') + name;
    // Creates the device's folder, such as AC for AC/online, since opening a file for writing does
    // not create its parents.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content + '\n');
}

// A power-supply folder that reads differently from anything the UPower mock is set to.
void layOutSysfs(const QString &root, const QByteArray &online, const QByteArray &status,
                 const QByteArray &capacity)
{
    write(root, QStringLiteral("AC/type"), "Mains");
    write(root, QStringLiteral("AC/online"), online);
    write(root, QStringLiteral("BAT0/type"), "Battery");
    write(root, QStringLiteral("BAT0/present"), "1");
    write(root, QStringLiteral("BAT0/status"), status);
    write(root, QStringLiteral("BAT0/capacity"), capacity);
}

} // namespace

class tst_system_power_source : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void usesUPowerFromTheStart();
    void usesSysfsWithoutUPower();
    void usesSysfsWithoutABus();
    void fallsBackWhileUPowerIsGone();
    void raisesOnlyOnChange();
    void silentUPowerIsWaitedForBoundedly();
    void silentSystemBusIsWaitedForAboutASecond();

private:
    // One bus serves all the tests; only the UPower on it is started and stopped around each.
    UPowerMockBus m_bus;
    QTemporaryDir m_sysfs;
};

void tst_system_power_source::initTestCase()
{
    // Has to come before the tests first call QDBusConnection::systemBus(), because Qt connects
    // once per process and keeps that connection.
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

void tst_system_power_source::init()
{
    // Written anew each time, because fallsBackWhileUPowerIsGone() leaves 10 % in the folder.
    // These files read as (1, 8, 57), the UPower values below as (0, 2, 30).
    layOutSysfs(m_sysfs.path(), "1", "Charging", "57");
    QVERIFY2(m_bus.startUPower(), qPrintable(m_bus.errorString()));
    QVERIFY(m_bus.setupDisplayDevice(kBattery, kDischarging, 30.0, true));
    QVERIFY(m_bus.setOnBattery(true));
}

void tst_system_power_source::cleanup()
{
    m_bus.stopUPower();
}

void tst_system_power_source::usesUPowerFromTheStart()
{
    SystemPowerSource source(QDBusConnection::systemBus(), m_sysfs.path());
    // No event loop runs between construction and these checks, so the constructor itself has to
    // have fetched the values.
    QVERIFY(source.usesUPower());
    QCOMPARE(source.readings(), reading(0, 2, 30));
}

void tst_system_power_source::usesSysfsWithoutUPower()
{
    m_bus.stopUPower();
    SystemPowerSource source(QDBusConnection::systemBus(), m_sysfs.path());
    QVERIFY(!source.usesUPower());
    QCOMPARE(source.readings(), reading(1, 8, 57));
}

void tst_system_power_source::usesSysfsWithoutABus()
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("nowhere");
    {
        // The inner block makes the source and the connection handle go away before the name is
        // disconnected below.
        const QDBusConnection nowhere = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no_socket")), name);
        QVERIFY(!nowhere.isConnected());
        SystemPowerSource source(nowhere, m_sysfs.path());
        QVERIFY(!source.usesUPower());
        QCOMPARE(source.readings(), reading(1, 8, 57));
    }
    QDBusConnection::disconnectFromBus(name);
}

void tst_system_power_source::fallsBackWhileUPowerIsGone()
{
    SystemPowerSource source(QDBusConnection::systemBus(), m_sysfs.path());
    QSignalSpy changed(&source, &PowerSource::PowerStatusChanged);
    QCOMPARE(source.readings(), reading(0, 2, 30));

    m_bus.stopUPower();
    // The loss of the service is noticed through the event loop, so this has to be polled.
    QTRY_VERIFY_WITH_TIMEOUT(!source.usesUPower(), kTimeoutMs);
    QCOMPARE(source.readings(), reading(1, 8, 57));
    // All three values changed with the switch, yet it counts as one signal.
    QCOMPARE(changed.count(), 1);

    // While UPower is gone the folder is watched.
    layOutSysfs(m_sysfs.path(), "0", "Discharging", "57");
    QTRY_COMPARE_WITH_TIMEOUT(source.readings(), reading(0, 0, 57), kTimeoutMs);
    // The folder's files are rewritten before the event loop runs again, so the new online and
    // status values are expected as one change.
    QCOMPARE(changed.count(), 2);

    // Back: UPower's values count again.
    QVERIFY2(m_bus.startUPower(), qPrintable(m_bus.errorString()));
    QVERIFY(m_bus.setupDisplayDevice(kBattery, kCharging, 80.0, true));
    QVERIFY(m_bus.setOnBattery(false));
    QTRY_VERIFY_WITH_TIMEOUT(source.usesUPower(), kTimeoutMs);
    // Polled apart from usesUPower(), which may turn true before the values set after the restart
    // have arrived.
    QTRY_COMPARE_WITH_TIMEOUT(source.readings(), reading(1, 9, 80), kTimeoutMs);

    // And the folder's changes no longer do.
    const int before = changed.count();
    layOutSysfs(m_sysfs.path(), "1", "Charging", "10");
    // This change is the marker: once 81 is read, the source has gone on handling events after the
    // folder was rewritten.
    QVERIFY(m_bus.setDisplayDeviceProperty(QStringLiteral("Percentage"), 81.0));
    QTRY_COMPARE_WITH_TIMEOUT(source.readings(), reading(1, 9, 81), kTimeoutMs);
    source.refresh(); // the folder is not looked at
    QTest::qWait(100);
    QCOMPARE(source.readings(), reading(1, 9, 81));
    // The one signal is for 80 to 81; the folder's 10 % added none.
    QCOMPARE(changed.count(), before + 1);
}

void tst_system_power_source::raisesOnlyOnChange()
{
    SystemPowerSource source(QDBusConnection::systemBus(), m_sysfs.path());
    QSignalSpy changed(&source, &PowerSource::PowerStatusChanged);
    // Same readings as before (30.3 % reads 30 %), then a real change that shows the first
    // has been handled.
    QVERIFY(m_bus.setDisplayDeviceProperty(QStringLiteral("Percentage"), 30.3));
    // OnBattery is true already from init(), so this must not raise a signal either.
    QVERIFY(m_bus.setOnBattery(true));
    QVERIFY(
        m_bus.setDisplayDeviceProperty(QStringLiteral("State"), QVariant::fromValue(kCharging)));
    QTRY_COMPARE_WITH_TIMEOUT(source.readings(), reading(0, 10, 30), kTimeoutMs);
    QCOMPARE(changed.count(), 1);
}

void tst_system_power_source::silentUPowerIsWaitedForBoundedly()
{
    m_bus.stopUPower();
    QVERIFY2(m_bus.startSilentUPower(), qPrintable(m_bus.errorString()));
    // Has to be set up before the source is built. The test also fails if the warning does not
    // come, which ties the 300 in its text to the bound passed below.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("UPower did not answer within 300 ms"));
    QElapsedTimer waited;
    waited.start();
    SystemPowerSource source(QDBusConnection::systemBus(), m_sysfs.path(), 300);
    // Not a speed check: a wait that ignored the bound would last the bus's 25 s default.
    QVERIFY2(waited.elapsed() < 10000, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(!source.usesUPower());
    QCOMPARE(source.readings(), reading(1, 8, 57));
}

void tst_system_power_source::silentSystemBusIsWaitedForAboutASecond()
{
    // A bus that takes the connection and never answers: start-up waits for it once, about
    // its start time-out, and goes on with the kernel's readings.
    FakeBusServer silent(QStringLiteral("silent"), QStringLiteral("unix"));
    QVERIFY(!silent.address().isEmpty());
    // createSystemPowerSource() is given only the folder, so the environment is the way to point
    // it at the silent bus.
    const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", silent.address().toUtf8());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("takes connections but does not answer"));
    QElapsedTimer waited;
    waited.start();
    const std::unique_ptr<PowerSource> source = createSystemPowerSource(m_sysfs.path());
    const qint64 elapsed = waited.elapsed();
    // Restored before the checks, because a failing one returns at once and would leave the silent
    // address to later code.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    // Start-up waits about a second for the bus. Not a speed check: three seconds is far
    // from any scheduling delay, and still short of a wait several times as long.
    QVERIFY2(elapsed >= 900, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    // The mock bus still has a UPower at 30 %, so 57 shows that the folder was read.
    QCOMPARE(source->readings(), reading(1, 8, 57));
}

QTEST_GUILESS_MAIN(tst_system_power_source)
#include "tst_system_power_source.moc"
