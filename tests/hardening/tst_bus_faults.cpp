// A system bus that takes the connection but never answers: its daemon stopped before the
// program starts. Found hanging start-up for ever inside the first use of the bus.
#include "Watchdog.h"
#include "app/Program.h"
#include "log/debug_FORM.h"
#include "platform/SystemPowerSource.h"
#include "power/PowerTracker.h"
#include "support/ProgramFolderFixture.h"
#include "support/UPowerMockBus.h"
#include "support/WriteFile.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

constexpr int kTimeoutMs = 15000;
constexpr quint32 kBattery = 2, kDischarging = 2;

} // namespace

class tst_BusFaults : public QObject
{
    Q_OBJECT
private slots:
    void stoppedBusBeforeTheStart();
};

void tst_BusFaults::stoppedBusBeforeTheStart()
{
    UPowerMockBus bus;
    if (!bus.start())
        QSKIP(qPrintable(QStringLiteral("no private bus: ") + bus.errorString()));
    QVERIFY2(bus.startUPower(), qPrintable(bus.errorString()));
    QVERIFY(bus.setupDisplayDevice(kBattery, kDischarging, 30.0, true));
    QVERIFY(bus.setOnBattery(true));
    // The kernel's folder says otherwise in every reading.
    QTemporaryDir sysfs;
    writeFile(sysfs.filePath(QStringLiteral("AC/type")), "Mains\n");
    writeFile(sysfs.filePath(QStringLiteral("AC/online")), "1\n");
    writeFile(sysfs.filePath(QStringLiteral("BAT0/type")), "Battery\n");
    writeFile(sysfs.filePath(QStringLiteral("BAT0/present")), "1\n");
    writeFile(sysfs.filePath(QStringLiteral("BAT0/status")), "Charging\n");
    writeFile(sysfs.filePath(QStringLiteral("BAT0/capacity")), "57\n");

    QVERIFY(bus.pauseBus());
    // Said once, as it happens.
    QTest::ignoreMessage(QtWarningMsg, "The system bus takes connections but does not answer; "
                                       "reading the kernel's power supplies until it does");
    ProgramFolderFixture dir;
    std::unique_ptr<PowerSource> source;
    std::unique_ptr<Program> program;
    QElapsedTimer clock;
    clock.start();
    {
        Watchdog watchdog(QStringLiteral("start-up on a stopped system bus"), 30s);
        source = createSystemPowerSource(sysfs.path());
        program = std::make_unique<Program>(*source, dir.path());
        program->endProcess = [] {};
        program->Form_Load();
    }
    const qint64 toWidget = clock.elapsed();
    QVERIFY(program->widget().isVisible());
    // On the kernel's supplies.
    QCOMPARE(program->powerTracker().PowerStatus, 1);
    QCOMPARE(program->widget().batteryLifePercent_LBL->text(), QStringLiteral("57%"));
    auto *system = qobject_cast<SystemPowerSource *>(source.get());
    QVERIFY(system);
    QVERIFY(!system->usesUPower());

    // The bus goes on: UPower's readings are taken.
    QVERIFY(bus.resumeBus());
    QTRY_VERIFY_WITH_TIMEOUT(system->usesUPower(), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(program->powerTracker().PowerStatus, 0, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(program->widget().batteryLifePercent_LBL->text(),
                              QStringLiteral("30%"), kTimeoutMs);
    QCOMPARE(program->widget().powerSource_LBL->text(), QStringLiteral("内部電源"));
    qInfo("system bus stopped before the start: widget shown after %lld ms", toWidget);
}

QTEST_MAIN(tst_BusFaults)
#include "tst_bus_faults.moc"
