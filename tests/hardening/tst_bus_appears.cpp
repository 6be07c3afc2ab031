// No system bus at all (its socket is not there), then one that starts: found connecting
// every 5 s for good while there was none. A program of its own, since the process keeps its
// first system bus connection for good.
#include "Watchdog.h"
#include "platform/powersource/SystemPowerSource.h"
#include "support/UPowerMockBus.h"
#include "support/WriteFile.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

constexpr int kTimeoutMs = 15000;
constexpr quint32 kBattery = 2, kDischarging = 2;

} // namespace

class tst_BusAppears : public QObject
{
    Q_OBJECT
private slots:
    void socketThatAppears();
};

void tst_BusAppears::socketThatAppears()
{
    UPowerMockBus bus;
    if (!bus.start())
        QSKIP(qPrintable(QStringLiteral("no private bus: ") + bus.errorString()));
    // Only the socket's path: the bus on TCP is not in the address.
    const QString address = bus.address();
    QVERIFY(address.startsWith(QLatin1String("unix:path=")));
    bus.stopBus();
    QTemporaryDir sysfs;
    writeFile(sysfs.filePath(QStringLiteral("AC/type")), "Mains\n");
    writeFile(sysfs.filePath(QStringLiteral("AC/online")), "1\n");

    std::unique_ptr<PowerSource> source;
    {
        Watchdog watchdog(QStringLiteral("creating the power source"), 30s);
        source = createSystemPowerSource(sysfs.path());
    }
    auto *system = qobject_cast<SystemPowerSource *>(source.get());
    QVERIFY(system);
    QVERIFY(!system->usesUPower());
    QCOMPARE(source->readings().acStatus, qint16(1));

    // Nothing is there to connect to, and nothing is tried until something comes.
    QTest::qWait(SystemPowerSource::kBusRetryMs + 2000);
    QCOMPARE(system->busLooks(), 1);

    QVERIFY2(bus.restartBus(), qPrintable(bus.errorString()));
    QVERIFY2(bus.startUPower(), qPrintable(bus.errorString()));
    QVERIFY(bus.setupDisplayDevice(kBattery, kDischarging, 30.0, true));
    QVERIFY(bus.setOnBattery(true));
    QTRY_VERIFY_WITH_TIMEOUT(system->usesUPower(), kTimeoutMs);
    QCOMPARE(source->readings().acStatus, qint16(0));
    QCOMPARE(source->readings().percent, qint16(30));
}

QTEST_GUILESS_MAIN(tst_BusAppears)
#include "tst_bus_appears.moc"
