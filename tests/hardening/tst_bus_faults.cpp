// A system bus that takes the connection but never answers: its daemon stopped before the
// program starts. Found hanging start-up for ever inside the first use of the bus. Then a bus
// that stops after any step of the handshake, and the address forms a probe of the first
// Unix entry did not see (several entries, TCP): found keeping the widget away for 25 s to
// for ever.
#include "Watchdog.h"
#include "app/Program.h"
#include "log/debug_FORM.h"
#include "platform/powersource/SystemPowerSource.h"
#include "power/PowerTracker.h"
#include "support/FakeBusServer.h"
#include "support/FormLabel.h"
#include "support/ProgramFolderFixture.h"
#include "support/UPowerMockBus.h"
#include "support/WriteFile.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Bounds each wait for UPower's readings once the bus goes on, not the start itself, which
// kWidgetBoundMs bounds.
constexpr int kTimeoutMs = 15000;
// Generous: the start waits about SystemPowerSource::kStartTimeoutMs at most; the figures
// themselves go to the README.
constexpr int kWidgetBoundMs = 10000;
// As UPower numbers a device's Type and State: 2 is a battery in the one and discharging in the
// other.
constexpr quint32 kBattery = 2, kDischarging = 2;

// What stands behind the address: the mock bus as it runs, the mock bus paused before the start,
// or no real bus at all (a FakeBusServer, or an address nothing can be reached by).
enum class Bus { Running, Stopped, Fake };

// The kernel's folder saying otherwise than the mock in every reading.
void writeSysfs(const QTemporaryDir &sysfs)
{
    // Mains online and 57 % here, on battery and 30 % in initTestCase(): a single label or
    // PowerStatus is enough to tell which of the two was read.
    writeFile(sysfs.filePath(QStringLiteral("AC/type")), "Mains\n");
    writeFile(sysfs.filePath(QStringLiteral("AC/online")), "1\n");
    writeFile(sysfs.filePath(QStringLiteral("BAT0/type")), "Battery\n");
    writeFile(sysfs.filePath(QStringLiteral("BAT0/present")), "1\n");
    writeFile(sysfs.filePath(QStringLiteral("BAT0/status")), "Charging\n");
    writeFile(sysfs.filePath(QStringLiteral("BAT0/capacity")), "57\n");
}

} // namespace

// One mock bus serves all the tests. Each pauses it or points the system bus address elsewhere,
// starts the program as usual, checks which supplies it shows, and then lets the bus go on to see
// the change to UPower.
class tst_BusFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs after each data row too, and also when a check returned early between pauseBus() and
    // resumeBus(); without it the next row would begin with a stopped daemon. It must therefore
    // succeed on a bus that was never paused.
    void cleanup() { QVERIFY(m_bus.resumeBus()); }
    void stoppedBusBeforeTheStart();
    void widgetWithinTheBound_data();
    void widgetWithinTheBound();

private:
    UPowerMockBus m_bus;
};

void tst_BusFaults::initTestCase()
{
    // A skip in initTestCase() skips every test of the class, so a machine without a bus daemon
    // reports no failure.
    if (!m_bus.start())
        QSKIP(qPrintable(QStringLiteral("no private bus: ") + m_bus.errorString()));
    QVERIFY2(m_bus.startUPower(), qPrintable(m_bus.errorString()));
    QVERIFY(m_bus.setupDisplayDevice(kBattery, kDischarging, 30.0, true));
    QVERIFY(m_bus.setOnBattery(true));
}

void tst_BusFaults::stoppedBusBeforeTheStart()
{
    QTemporaryDir sysfs;
    writeSysfs(sysfs);
    QVERIFY(m_bus.pauseBus());
    // Said once, as it happens.
    QTest::ignoreMessage(QtWarningMsg, "The system bus takes connections but does not answer; "
                                       "reading the kernel's power supplies until it does");
    ProgramFolderFixture dir;
    // Declared before the program, which is built on *source: destruction runs in reverse, so the
    // program goes first.
    std::unique_ptr<PowerSource> source;
    std::unique_ptr<Program> program;
    QElapsedTimer clock;
    clock.start();
    {
        // The block ends the watchdog with the start, so its 30 s do not run on into the waits for
        // UPower below. A start that hangs never returns to this thread, and no check after it
        // could report that.
        Watchdog watchdog(QStringLiteral("start-up on a stopped system bus"), 30s);
        source = createSystemPowerSource(sysfs.path());
        program = std::make_unique<Program>(*source, dir.path());
        program->endProcess = [] {};
        program->Form_Load();
    }
    // Taken before any check, so the figure holds the start alone.
    const qint64 toWidget = clock.elapsed();
    QVERIFY(program->widget().isVisible());
    // On the kernel's supplies.
    QCOMPARE(program->powerTracker().PowerStatus, 1);
    QCOMPARE(findLabel(program->widget(), "batteryLifePercent_LBL")->text(), QStringLiteral("57%"));
    // The factory gives the interface; usesUPower() is asked of the concrete class. The cast gives
    // null for any other source, hence the check.
    auto *system = qobject_cast<SystemPowerSource *>(source.get());
    QVERIFY(system);
    QVERIFY(!system->usesUPower());

    // The bus goes on: UPower's readings are taken.
    QVERIFY(m_bus.resumeBus());
    // The QTRY macros run the event loop while they wait, so the same source and program must
    // change over by themselves, without a new start.
    QTRY_VERIFY_WITH_TIMEOUT(system->usesUPower(), kTimeoutMs);
    // From 1 (mains, the kernel's folder) to 0 (on battery, the mock).
    QTRY_COMPARE_WITH_TIMEOUT(program->powerTracker().PowerStatus, 0, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(findLabel(program->widget(), "batteryLifePercent_LBL")->text(),
                              QStringLiteral("30%"), kTimeoutMs);
    QCOMPARE(findLabel(program->widget(), "powerSource_LBL")->text(), QStringLiteral("内部電源"));
    qInfo("system bus stopped before the start: widget shown after %lld ms", toWidget);
}

void tst_BusFaults::widgetWithinTheBound_data()
{
    QTest::addColumn<Bus>("bus");
    // For Fake: the server's mode; for the others, where the bus is in the address.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("transport");
    // On UPower from the start; otherwise on the kernel's supplies, and on UPower once the
    // bus goes on (Stopped) or never (Fake).
    QTest::addColumn<bool>("upowerAtStart");
    QTest::newRow("a missing entry, then the bus") << Bus::Running << "missing-first"
                                                   << "unix" << true;
    QTest::newRow("a missing entry, then the stopped bus") << Bus::Stopped << "missing-first"
                                                           << "unix" << false;
    QTest::newRow("an unknown transport, then the bus") << Bus::Running << "unknown-first"
                                                        << "unix" << true;
    QTest::newRow("TCP bus") << Bus::Running << ""
                             << "tcp" << true;
    QTest::newRow("TCP, stopped bus") << Bus::Stopped << ""
                                      << "tcp" << false;
    QTest::newRow("a missing entry, then the bus on TCP") << Bus::Running << "missing-first"
                                                          << "tcp" << true;
    // Five rows for each transport, so ten here and seventeen in all.
    for (const char *transport : {"unix", "tcp"}) {
        const QByteArray on = QByteArray(" on ") + transport;
        // The first three fall silent one step later each: before any answer, after the AUTH line,
        // after authenticating with Hello left unanswered. The last two do answer, with an error
        // and with a line that never ends.
        QTest::newRow("takes the connection, then nothing" + on)
            << Bus::Fake << "silent" << transport << false;
        QTest::newRow("answers the first AUTH line, then nothing" + on)
            << Bus::Fake << "after-auth" << transport << false;
        QTest::newRow("authenticates and drops Hello" + on)
            << Bus::Fake << "after-ok" << transport << false;
        QTest::newRow("refuses Hello" + on) << Bus::Fake << "hello-error" << transport << false;
        QTest::newRow("a line without end" + on)
            << Bus::Fake << "endless-line" << transport << false;
    }
    QTest::newRow("no transport reachable") << Bus::Fake << "autolaunch:"
                                            << "" << false;
}

void tst_BusFaults::widgetWithinTheBound()
{
    QFETCH(Bus, bus);
    QFETCH(QString, mode);
    QFETCH(QString, transport);
    QFETCH(bool, upowerAtStart);
    QTemporaryDir sysfs;
    writeSysfs(sysfs);
    QTemporaryDir nowhere;
    // The folder exists and is empty, so this entry is well formed and has no socket behind it.
    const QString missing = QStringLiteral("unix:path=") + nowhere.filePath("none");

    // Declared before the source and the program, so the server outlives both and does not close
    // the connection under them.
    std::unique_ptr<FakeBusServer> fake;
    QString address;
    // With no transport the mode is the address itself, "autolaunch:", and no server is made.
    if (bus == Bus::Fake && transport.isEmpty()) {
        address = mode;
    } else if (bus == Bus::Fake) {
        fake = std::make_unique<FakeBusServer>(mode, transport);
        address = fake->address();
        QVERIFY(!address.isEmpty());
    } else {
        address = transport == QLatin1String("tcp") ? m_bus.tcpAddress() : m_bus.address();
        QVERIFY(!address.isEmpty());
        // Entries are parted by semicolons and tried in order: "missing-first" gives
        // "unix:path=<nowhere>/none;" and then the mock's own address, so the bus is reached only
        // by going on to the second entry.
        if (mode == QLatin1String("missing-first"))
            address = missing + QLatin1Char(';') + address;
        else if (mode == QLatin1String("unknown-first"))
            address = QStringLiteral("autolaunch:;") + address;
    }
    if (bus == Bus::Stopped)
        QVERIFY(m_bus.pauseBus());
    const QByteArray before = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Must be set before the source is created, since the address is read when the system bus is
    // first connected to.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());

    ProgramFolderFixture dir;
    std::unique_ptr<PowerSource> source;
    std::unique_ptr<Program> program;
    QElapsedTimer clock;
    clock.start();
    {
        Watchdog watchdog(QStringLiteral("start-up with ") + QTest::currentDataTag(), 30s);
        source = createSystemPowerSource(sysfs.path());
        program = std::make_unique<Program>(*source, dir.path());
        program->endProcess = [] {};
        program->Form_Load();
    }
    const qint64 toWidget = clock.elapsed();
    // Put back before the first check: a failing QVERIFY returns at once and would leave this
    // row's address to the next one.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", before);
    QVERIFY(program->widget().isVisible());
    // A start of 10 to 30 s fails here with its figure; one past 30 s is the watchdog's.
    QVERIFY2(toWidget < kWidgetBoundMs, qPrintable(QString::number(toWidget)));
    auto *system = qobject_cast<SystemPowerSource *>(source.get());
    QVERIFY(system);
    QCOMPARE(system->usesUPower(), upowerAtStart);
    QCOMPARE(findLabel(program->widget(), "batteryLifePercent_LBL")->text(),
             upowerAtStart ? QStringLiteral("30%") : QStringLiteral("57%"));
    // The process's other D-Bus connections go on: none waits for the one that hangs.
    if (bus == Bus::Fake) {
        // The test's own connection to the mock bus, with a blocking call: it would hang here if
        // connections waited for each other.
        Watchdog watchdog(QStringLiteral("a call on another bus"), 30s);
        QVERIFY(m_bus.connection().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.UPower")));
    }
    if (bus == Bus::Stopped) {
        QVERIFY(m_bus.resumeBus());
        QTRY_VERIFY_WITH_TIMEOUT(system->usesUPower(), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(findLabel(program->widget(), "batteryLifePercent_LBL")->text(),
                                  QStringLiteral("30%"), kTimeoutMs);
    } else if (bus == Bus::Fake) {
        // Time for the event loop to take a late answer; only then does "still not on UPower" say
        // anything.
        QTest::qWait(300);
        QVERIFY(!system->usesUPower());
    }
    qInfo("%s: widget shown after %lld ms, on %s", QTest::currentDataTag(), toWidget,
          upowerAtStart ? "UPower" : "the kernel's supplies");
}

// The tests show widgets, so QTEST_GUILESS_MAIN with its core application would not do.
QTEST_MAIN(tst_BusFaults)
#include "tst_bus_faults.moc"
