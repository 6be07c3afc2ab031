// The widget on the real power source, with UPower mocked on a private system bus: a power
// cable that flaps a thousand times, a flood of ten thousand changes at once, UPower leaving
// the bus and coming back, a battery that comes and goes.
#include "GuiStallProbe.h"
#include "app/Program.h"
#include "log/debug_FORM.h"
#include "messaging/SstpTestServer.h"
#include "platform/powersource/SystemPowerSource.h"
#include "power/PowerTracker.h"
#include "support/FormLabel.h"
#include "support/ProgramFolderFixture.h"
#include "support/UPowerMockBus.h"
#include "support/WriteFile.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

constexpr int kTimeoutMs = 15000;
constexpr quint32 kBattery = 2, kCharging = 1, kDischarging = 2;
const QString kFlap = QStringLiteral(TOVARIN_SOURCE_DIR "/tests/hardening/upower_flap.py");

// The "BatteryType:" entries of a log, in order.
QList<int> batteryTypes(const QString &log)
{
    QList<int> values;
    static const QRegularExpression line(QStringLiteral("BatteryType:(\\d+)"));
    for (auto it = line.globalMatch(log); it.hasNext();)
        values << it.next().captured(1).toInt();
    return values;
}

// The "Script: " line of each request, in the order the server got them.
QStringList scripts(const SstpTestServer &server, qsizetype fromConnection)
{
    QStringList all;
    for (qsizetype i = fromConnection; i < server.received.size(); ++i) {
        const QByteArray &bytes = server.received.at(i);
        const qsizetype at = bytes.indexOf("\r\nScript: ");
        if (at >= 0 && bytes.endsWith("\r\n\r\n"))
            all << QString::fromLatin1(
                bytes.mid(at + 10, bytes.indexOf("\r\n", at + 10) - at - 10));
    }
    return all;
}

} // namespace

class tst_PowerFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void flappingCable_data();
    void flappingCable();
    void upowerLeavesAndComesBack();
    void batteryComesAndGoes();

private:
    void startProgram();

    UPowerMockBus m_bus;
    QTemporaryDir m_sysfs;
    std::unique_ptr<SstpTestServer> m_server;
    std::unique_ptr<ProgramFolderFixture> m_dir;
    std::unique_ptr<SystemPowerSource> m_source;
    std::unique_ptr<Program> m_program;
};

void tst_PowerFaults::initTestCase()
{
    if (!m_bus.start())
        QSKIP(qPrintable(QStringLiteral("no private bus: ") + m_bus.errorString()));
    // What the kernel's folder says differs from UPower in every reading.
    writeFile(m_sysfs.filePath(QStringLiteral("AC/type")), "Mains\n");
    writeFile(m_sysfs.filePath(QStringLiteral("AC/online")), "1\n");
    writeFile(m_sysfs.filePath(QStringLiteral("BAT0/type")), "Battery\n");
    writeFile(m_sysfs.filePath(QStringLiteral("BAT0/present")), "1\n");
    writeFile(m_sysfs.filePath(QStringLiteral("BAT0/status")), "Charging\n");
    writeFile(m_sysfs.filePath(QStringLiteral("BAT0/capacity")), "57\n");
}

void tst_PowerFaults::init()
{
    QVERIFY2(m_bus.startUPower(), qPrintable(m_bus.errorString()));
}

void tst_PowerFaults::cleanup()
{
    m_program.reset();
    m_source.reset();
    m_dir.reset();
    m_server.reset();
    m_bus.stopUPower();
}

// The whole program as start-up leaves it, speaking to a test server.
void tst_PowerFaults::startProgram()
{
    m_server = std::make_unique<SstpTestServer>();
    m_dir = std::make_unique<ProgramFolderFixture>();
    m_dir->write(QStringLiteral("pomu_sstp.txt"),
                 "InPowerSource=IN\r\nOutPowerSource=OUT\r\nInPowerSourceStart=HELLO-IN\r\n"
                 "OutPowerSourceStart=HELLO-OUT\r\n");
    m_dir->write(QStringLiteral("tovarin.ini"),
                 "PomuPort=" + m_server->portText().toLatin1() + "\r\n");
    m_source = std::make_unique<SystemPowerSource>(QDBusConnection::systemBus(), m_sysfs.path());
    m_program = std::make_unique<Program>(*m_source, m_dir->path());
    m_program->endProcess = [] {};
    m_program->Form_Load();
    // The greeting has gone out.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->completeRequests(), 1, kTimeoutMs);
}

void tst_PowerFaults::flappingCable_data()
{
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("seconds");
    QTest::newRow("1000 changes in 10 s") << 1000 << 10;
    // Found overflowing the stack: each change came in while the one before it yielded, and
    // ran its whole handler inside that yield.
    QTest::newRow("10000 changes at once") << 10000 << 0;
}

void tst_PowerFaults::flappingCable()
{
    QFETCH(int, changes);
    QFETCH(int, seconds);
    QVERIFY(m_bus.setupDisplayDevice(kBattery, kCharging, 80.0, true));
    QVERIFY(m_bus.setOnBattery(false));
    startProgram();
    QVERIFY(m_source->usesUPower());
    QCOMPARE(m_program->powerTracker().PowerStatus, 1);
    const qsizetype logFrom = m_program->debugForm()->logText().size();
    const qsizetype connectionsFrom = m_server->received.size();

    GuiStallProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    QProcess flap;
    QProcessEnvironment env = m_bus.environment();
    flap.setProcessEnvironment(env);
    flap.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The first to battery, the last back to mains.
    flap.start(QStringLiteral("/usr/bin/python3"),
               {kFlap, QString::number(changes), QString::number(seconds), "true"});
    QVERIFY(flap.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(flap.state() == QProcess::NotRunning, 60000);
    QCOMPARE(flap.exitCode(), 0);
    const qint64 emitting = clock.elapsed();
    QCOMPARE(flap.readAll().trimmed(), QByteArray("done"));

    // The final state: on mains, the run-time counter stopped.
    QTRY_COMPARE_WITH_TIMEOUT(m_source->readings().acStatus, qint16(1), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_program->powerTracker().PowerStatus, 1, kTimeoutMs);
    QTest::qWait(500); // the last exchange
    QCOMPARE(findLabel(m_program->widget(), "powerSource_LBL")->text(), QStringLiteral("外部電源"));
    QVERIFY(!m_program->powerTracker().battery_TMR.isEnabled());

    // Changes closer together than the program handles them may merge, so there may be
    // fewer lines than changes, but each line is a change: they alternate, begin with the
    // move to battery and end on mains.
    const QList<int> types = batteryTypes(m_program->debugForm()->logText().mid(logFrom));
    QVERIFY(!types.isEmpty());
    QVERIFY(types.size() <= changes);
    QCOMPARE(types.first(), 0);
    QCOMPARE(types.last(), 1);
    for (qsizetype i = 1; i < types.size(); ++i)
        QVERIFY2(types.at(i) != types.at(i - 1), qPrintable(QStringLiteral("line %1").arg(i)));

    // Each request is whole and says one of the two texts; a newer one may drop one still
    // being set up, so there are no more of them than lines, and the last says "on mains".
    const QStringList said = scripts(*m_server, connectionsFrom);
    for (const QString &script : said)
        QVERIFY2(script == QLatin1String("IN") || script == QLatin1String("OUT"),
                 qPrintable(script));
    QVERIFY(!said.isEmpty());
    QVERIFY(said.size() <= types.size());
    QCOMPARE(said.last(), QStringLiteral("OUT"));
    qInfo("%d changes sent in %lld ms: %lld BatteryType lines, %lld requests sent, longest GUI "
          "stall %lld ms",
          changes, emitting, qlonglong(types.size()), qlonglong(said.size()), probe.longestGapMs());
    QVERIFY2(probe.ticks() > 0, "the GUI thread never got back to its event loop");
}

void tst_PowerFaults::upowerLeavesAndComesBack()
{
    QVERIFY(m_bus.setupDisplayDevice(kBattery, kDischarging, 30.0, true));
    QVERIFY(m_bus.setOnBattery(true));
    startProgram();
    QCOMPARE(m_program->powerTracker().PowerStatus, 0);
    QTRY_COMPARE_WITH_TIMEOUT(findLabel(m_program->widget(), "batteryLifePercent_LBL")->text(),
                              QStringLiteral("30%"), kTimeoutMs);

    // Gone: the kernel's folder is read instead.
    m_bus.stopUPower();
    QTRY_VERIFY_WITH_TIMEOUT(!m_source->usesUPower(), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_program->powerTracker().PowerStatus, 1, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(findLabel(m_program->widget(), "batteryLifePercent_LBL")->text(),
                              QStringLiteral("57%"), kTimeoutMs);
    QCOMPARE(findLabel(m_program->widget(), "powerSource_LBL")->text(), QStringLiteral("外部電源"));

    // Back: UPower's readings return.
    QVERIFY2(m_bus.startUPower(), qPrintable(m_bus.errorString()));
    QVERIFY(m_bus.setupDisplayDevice(kBattery, kDischarging, 30.0, true));
    QVERIFY(m_bus.setOnBattery(true));
    QTRY_VERIFY_WITH_TIMEOUT(m_source->usesUPower(), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_program->powerTracker().PowerStatus, 0, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(findLabel(m_program->widget(), "batteryLifePercent_LBL")->text(),
                              QStringLiteral("30%"), kTimeoutMs);
    QCOMPARE(findLabel(m_program->widget(), "powerSource_LBL")->text(), QStringLiteral("内部電源"));
    QVERIFY(m_program->powerTracker().battery_TMR.isEnabled());
    const QList<int> types = batteryTypes(m_program->debugForm()->logText());
    QCOMPARE(types.mid(types.size() - 2), (QList<int>{1, 0}));
}

void tst_PowerFaults::batteryComesAndGoes()
{
    QVERIFY(m_bus.setupDisplayDevice(kBattery, kDischarging, 30.0, true));
    QVERIFY(m_bus.setOnBattery(true));
    startProgram();
    QTRY_COMPARE_WITH_TIMEOUT(findLabel(m_program->widget(), "batteryLifePercent_LBL")->text(),
                              QStringLiteral("30%"), kTimeoutMs);
    for (int round = 0; round < 3; ++round) {
        QVERIFY(m_bus.setDisplayDeviceProperty(QStringLiteral("IsPresent"), false));
        QTRY_COMPARE_WITH_TIMEOUT(m_source->readings().batteryStatus, qint16(128), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_program->widget()
                                      .findChild<QLabel *>(QStringLiteral("batteryLifePercent_LBL"))
                                      ->text(),
                                  QStringLiteral("不明"), kTimeoutMs);
        QVERIFY(m_bus.setDisplayDeviceProperty(QStringLiteral("IsPresent"), true));
        QTRY_COMPARE_WITH_TIMEOUT(m_source->readings().percent, qint16(30), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_program->widget()
                                      .findChild<QLabel *>(QStringLiteral("batteryLifePercent_LBL"))
                                      ->text(),
                                  QStringLiteral("30%"), kTimeoutMs);
    }
    QCOMPARE(m_program->powerTracker().PowerStatus, 0);
    QVERIFY(m_source->usesUPower());
}

QTEST_MAIN(tst_PowerFaults)
#include "tst_power_faults.moc"
