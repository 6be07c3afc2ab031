/*
 * Checks UPowerPowerSource alone, with no sysfs to fall back on, against a mock UPower on a
 * private bus. The source is filled either by a waiting read or by readAll() and the event loop;
 * after that, property changes, invalidations, a restart of the service and a wake-up signal have
 * to bring its readings up to date. The mock keeps running between tests, so its values are set
 * again before each one. Where a test must show that nothing happened, it sends a real change
 * afterwards and counts the signals once that has arrived.
 */
#include "platform/powersource/UPowerPowerSource.h"

#include "support/PowerReadingsPrinting.h"
#include "support/UPowerMockBus.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A limit for polling, not a delay: a check that is met early ends early.
constexpr int kTimeoutMs = 10000;
constexpr quint32 kBattery = 2, kCharging = 1, kDischarging = 2;

// Expected readings in short form. The battery value joins a level part (1 at 80 %, 0 at 50 %, 2
// at 30 %, 4 at 4 %) with 8 while charging; 128 stands for no battery and 255 for unknown.
PowerReadings reading(qint16 ac, qint16 battery, qint16 percent)
{
    return {ac, battery, percent, 1};
}

} // namespace

class tst_upower_power_source : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void valuesAtStart();
    void valuesReadWithoutWaiting();
    void machineWithoutBattery();
    void changeRaisesPowerStatusChanged_data();
    void changeRaisesPowerStatusChanged();
    void sameValueRaisesNothing();
    void invalidatedPropertyIsReadAgain_data();
    void invalidatedPropertyIsReadAgain();
    void malformedValueReadsAsUnknown();
    void serviceGoesAwayAndComesBack();
    void resumeFromSleepReadsAgain();

private:
    std::unique_ptr<UPowerPowerSource> startedSource();

    UPowerMockBus m_bus;
};

void tst_upower_power_source::initTestCase()
{
    // The bus has to be up before UPower can be started on it, and before the tests first use
    // QDBusConnection::systemBus(), which Qt connects once per process.
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    QVERIFY2(m_bus.startUPower(), qPrintable(m_bus.errorString()));
}

// Every test starts from a discharging battery at 30 % on battery power.
void tst_upower_power_source::init()
{
    if (!m_bus.isUPowerRunning())
        QVERIFY2(m_bus.startUPower(), qPrintable(m_bus.errorString()));
    QVERIFY(m_bus.setupDisplayDevice(kBattery, kDischarging, 30.0, true));
    QVERIFY(m_bus.setOnBattery(true));
}

void tst_upower_power_source::cleanup()
{
    // serviceGoesAwayAndComesBack() stops UPower midway, and a check that fails there returns
    // before the restart.
    if (!m_bus.isUPowerRunning())
        QVERIFY2(m_bus.startUPower(), qPrintable(m_bus.errorString()));
}

// Gives a source whose first values are already in, so a spy attached afterwards counts only what
// the test itself causes. It is returned by pointer because a QObject can be neither copied nor
// moved.
std::unique_ptr<UPowerPowerSource> tst_upower_power_source::startedSource()
{
    auto source = std::make_unique<UPowerPowerSource>(QDBusConnection::systemBus());
    source->readAllWaiting(kTimeoutMs);
    return source;
}

void tst_upower_power_source::valuesAtStart()
{
    auto source = startedSource();
    // True as soon as the waiting read returns, before the event loop has run.
    QVERIFY(source->isAvailable());
    QCOMPARE(source->readings(), reading(0, 2, 30));
}

void tst_upower_power_source::valuesReadWithoutWaiting()
{
    UPowerPowerSource source(QDBusConnection::systemBus());
    QSignalSpy changed(&source, &PowerSource::PowerStatusChanged);
    // Only sends the requests; the replies are handled while the polling check below runs the
    // event loop. The spy is attached first so that it sees both changes.
    source.readAll();
    QTRY_COMPARE_WITH_TIMEOUT(source.readings(), reading(0, 2, 30), kTimeoutMs);
    QVERIFY(source.isAvailable());
    QCOMPARE(changed.count(), 2); // OnBattery, then the DisplayDevice
}

void tst_upower_power_source::machineWithoutBattery()
{
    // As UPower shows a desktop: DisplayDevice of Type 0, not present, on mains.
    QVERIFY(m_bus.setupDisplayDevice(0, 0, 0.0, false));
    QVERIFY(m_bus.setOnBattery(false));
    auto source = startedSource();
    // The mock's 0.0 is not passed on as an empty battery: without a battery the percent reads
    // 255.
    QCOMPARE(source->readings(), reading(1, 128, 255));
}

void tst_upower_power_source::changeRaisesPowerStatusChanged_data()
{
    QTest::addColumn<QString>("property");
    // A QVariant, because the rows hold a bool, doubles and an unsigned integer.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<PowerReadings>("expected");

    // Each row changes one property of the state from init(), which reads (0, 2, 30), so the other
    // values have to stay unless they depend on it.
    QTest::newRow("plugged in") << "OnBattery" << QVariant(false) << reading(1, 2, 30);
    // The fraction is dropped, 25.4 to 25, and the level part is still 2.
    QTest::newRow("percent down to low") << "Percentage" << QVariant(25.4) << reading(0, 2, 25);
    QTest::newRow("percent up to in between")
        << "Percentage" << QVariant(50.0) << reading(0, 0, 50);
    QTest::newRow("percent critical") << "Percentage" << QVariant(4.0) << reading(0, 4, 4);
    // The level part stays 2 for 30 %, and charging adds 8, which makes 10.
    QTest::newRow("charging") << "State" << QVariant::fromValue(kCharging) << reading(0, 10, 30);
    // Type still says battery and Percentage still 30, but IsPresent decides: both battery values
    // change.
    QTest::newRow("battery taken out") << "IsPresent" << QVariant(false) << reading(0, 128, 255);
}

void tst_upower_power_source::changeRaisesPowerStatusChanged()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(PowerReadings, expected);

    auto source = startedSource();
    QSignalSpy changed(source.get(), &PowerSource::PowerStatusChanged);
    // OnBattery belongs to UPower's main object, the other properties to its DisplayDevice, hence
    // the two setters.
    if (property == QLatin1String("OnBattery"))
        QVERIFY(m_bus.setOnBattery(value.toBool()));
    else
        QVERIFY(m_bus.setDisplayDeviceProperty(property, value));

    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, kTimeoutMs);
    // Compared right after the signal was counted, so the readings have to be up to date by the
    // time it is raised.
    QCOMPARE(source->readings(), expected);
}

void tst_upower_power_source::sameValueRaisesNothing()
{
    auto source = startedSource();
    QSignalSpy changed(source.get(), &PowerSource::PowerStatusChanged);
    // 30.2 % reads as 30 % as before; the change after it shows the first one has arrived.
    QVERIFY(m_bus.setDisplayDeviceProperty(QStringLiteral("Percentage"), 30.2));
    // Already true from init(), so it must raise nothing; the switch to false after it is the real
    // change.
    QVERIFY(m_bus.setOnBattery(true));
    QVERIFY(m_bus.setOnBattery(false));
    QTRY_COMPARE_WITH_TIMEOUT(source->readings(), reading(1, 2, 30), kTimeoutMs);
    QCOMPARE(changed.count(), 1);
}

// An invalidation names a property without its new value, so the expected readings can only come
// from asking UPower again.
void tst_upower_power_source::invalidatedPropertyIsReadAgain_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<PowerReadings>("expected");

    QTest::newRow("OnBattery") << "OnBattery" << QVariant(false) << reading(1, 2, 30);
    QTest::newRow("Percentage") << "Percentage" << QVariant(80.0) << reading(0, 1, 80);
    QTest::newRow("State") << "State" << QVariant::fromValue(kCharging) << reading(0, 10, 30);
}

void tst_upower_power_source::invalidatedPropertyIsReadAgain()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(PowerReadings, expected);

    auto source = startedSource();
    QSignalSpy changed(source.get(), &PowerSource::PowerStatusChanged);
    if (property == QLatin1String("OnBattery"))
        QVERIFY2(m_bus.invalidateOnBattery(value.toBool()), qPrintable(m_bus.errorString()));
    else
        QVERIFY2(m_bus.invalidateDisplayDeviceProperty(property, value),
                 qPrintable(m_bus.errorString()));

    QTRY_COMPARE_WITH_TIMEOUT(source->readings(), expected, kTimeoutMs);
    // Reading the property again has to end in one signal, as if the value had come with the
    // change.
    QCOMPARE(changed.count(), 1);
}

void tst_upower_power_source::malformedValueReadsAsUnknown()
{
    auto source = startedSource();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Percentage has an unexpected type"));
    QVERIFY(m_bus.setDisplayDeviceProperty(QStringLiteral("Percentage"), QStringLiteral("thirty")));
    // Only the two values taken from the battery become unknown; the 0 for mains comes from
    // OnBattery and stays.
    QTRY_COMPARE_WITH_TIMEOUT(source->readings(), reading(0, 255, 255), kTimeoutMs);
    // A good value later is taken again.
    QVERIFY(m_bus.setDisplayDeviceProperty(QStringLiteral("Percentage"), 80.0));
    QTRY_COMPARE_WITH_TIMEOUT(source->readings(), reading(0, 1, 80), kTimeoutMs);
}

void tst_upower_power_source::serviceGoesAwayAndComesBack()
{
    auto source = startedSource();
    // Attached after the first read, so the source becoming available at the start is not counted.
    QSignalSpy available(source.get(), &UPowerPowerSource::availableChanged);

    m_bus.stopUPower();
    QTRY_COMPARE_WITH_TIMEOUT(available.count(), 1, kTimeoutMs);
    QCOMPARE(available.at(0).at(0).toBool(), false);
    QVERIFY(!source->isAvailable());
    // The old values must not linger: without the service all three are unknown.
    QCOMPARE(source->readings(), reading(255, 255, 255));

    // Back with other values: they are read anew, not the ones from before.
    QVERIFY2(m_bus.startUPower(), qPrintable(m_bus.errorString()));
    QVERIFY(m_bus.setupDisplayDevice(kBattery, kCharging, 70.0, true));
    QVERIFY(m_bus.setOnBattery(false));
    QTRY_VERIFY_WITH_TIMEOUT(source->isAvailable(), kTimeoutMs);
    // Polled on its own, since the source may be available before the values set after the restart
    // arrive. 70 % charging is 1 + 8 = 9.
    QTRY_COMPARE_WITH_TIMEOUT(source->readings(), reading(1, 9, 70), kTimeoutMs);
}

void tst_upower_power_source::resumeFromSleepReadsAgain()
{
    auto source = startedSource();
    // The log already holds the calls of the first read, so only the increase counts.
    const int before = m_bus.loggedCalls(QStringLiteral("GetAll"));

    // The signal's argument is false on waking and true before going to sleep.
    QVERIFY(m_bus.emitPrepareForSleep(false));
    // Two calls, one for UPower's own properties and one for the DisplayDevice. The values are the
    // same as before, so only the log can show that they were read again.
    QTRY_COMPARE_WITH_TIMEOUT(m_bus.loggedCalls(QStringLiteral("GetAll")), before + 2, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(source->readings(), reading(0, 2, 30), kTimeoutMs);
}

// Needs an event loop for D-Bus but no display, so the main without a GUI is enough.
QTEST_GUILESS_MAIN(tst_upower_power_source)
#include "tst_upower_power_source.moc"
