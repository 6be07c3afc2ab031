// A system bus whose daemon is stopped at the start and then replaced by a new one: the
// connection the program waits on ends, and the new daemon is found by looking again.
// A program of its own, since the process keeps its first system bus connection for good.
#include "Watchdog.h"
#include "platform/powersource/SystemPowerSource.h"
#include "support/UPowerMockBus.h"
#include "support/WriteFile.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

constexpr int kTimeoutMs = SystemPowerSource::kBusRetryMs + 15000;
constexpr quint32 kBattery = 2, kDischarging = 2;

} // namespace

class tst_BusRestart : public QObject
{
    Q_OBJECT
private slots:
    void newDaemonAfterAStoppedOne();
};

void tst_BusRestart::newDaemonAfterAStoppedOne()
{
    UPowerMockBus bus;
    if (!bus.start())
        QSKIP(qPrintable(QStringLiteral("no private bus: ") + bus.errorString()));
    QTemporaryDir sysfs;
    writeFile(sysfs.filePath(QStringLiteral("AC/type")), "Mains\n");
    writeFile(sysfs.filePath(QStringLiteral("AC/online")), "1\n");

    QVERIFY(bus.pauseBus());
    QTest::ignoreMessage(QtWarningMsg, "The system bus takes connections but does not answer; "
                                       "reading the kernel's power supplies until it does");
    std::unique_ptr<PowerSource> source;
    {
        Watchdog watchdog(QStringLiteral("creating the power source"), 30s);
        source = createSystemPowerSource(sysfs.path());
    }
    auto *system = qobject_cast<SystemPowerSource *>(source.get());
    QVERIFY(system);
    QCOMPARE(source->readings().acStatus, qint16(1));

    QVERIFY2(bus.restartBus(), qPrintable(bus.errorString()));
    QVERIFY2(bus.startUPower(), qPrintable(bus.errorString()));
    QVERIFY(bus.setupDisplayDevice(kBattery, kDischarging, 30.0, true));
    QVERIFY(bus.setOnBattery(true));
    QTRY_VERIFY_WITH_TIMEOUT(system->usesUPower(), kTimeoutMs);
    QCOMPARE(source->readings().acStatus, qint16(0));
    QCOMPARE(source->readings().percent, qint16(30));
}

QTEST_GUILESS_MAIN(tst_BusRestart)
#include "tst_bus_restart.moc"
