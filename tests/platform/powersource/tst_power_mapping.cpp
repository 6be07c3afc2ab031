/*
 * Checks how PowerMapping turns the values of UPower or of sysfs into four numbers: AC status,
 * battery flags, percent and platform. Small builders fill the input structures, upowerRow() and
 * sysfsRow() add them to one shared table with a flag for the source, and mapping() calls the
 * matching function. Both sources must keep the same code: 255 stands for unknown, 128 for no
 * battery, and 8 for charging, added to a level flag of 1 for high, 2 for low, 4 for critical or 0
 * in between.
 */
#include "platform/powersource/PowerMapping.h"

#include <QTest>

#include "support/PowerReadingsPrinting.h"

#include <limits>

Q_DECLARE_METATYPE(UPowerValues)
Q_DECLARE_METATYPE(SysfsValues)

namespace {

// UPower's DisplayDevice Types and States.
constexpr quint32 kLinePower = 1, kBattery = 2, kUps = 3, kMouse = 5;
constexpr quint32 kUnknownState = 0, kChargingState = 1, kDischarging = 2, kEmpty = 3, kFull = 4,
                  kPendingCharge = 5, kPendingDischarge = 6;

UPowerValues upower(std::optional<bool> onBattery, std::optional<quint32> type,
                    std::optional<bool> present, std::optional<quint32> state,
                    std::optional<double> percentage)
{
    // An empty optional means that the property was not read, which the mapping must tell apart
    // from a value of 0 or false. Rows write it as {}.
    UPowerValues v;
    v.onBattery = onBattery;
    v.type = type;
    v.isPresent = present;
    v.state = state;
    v.percentage = percentage;
    return v;
}

// A Mains supply (none where mainsOnline is empty) and, if hasBattery, one battery.
SysfsValues sysfs(std::optional<bool> mainsOnline, bool hasBattery,
                  std::optional<bool> present = true, const QString &status = {},
                  std::optional<int> capacity = std::nullopt)
{
    SysfsValues v;
    // This tests whether there is a value, not whether it is true: false still adds a Mains
    // supply, one that is offline.
    if (mainsOnline) {
        SysfsSupply mains;
        mains.type = "Mains";
        mains.online = mainsOnline;
        v.supplies.append(mains);
    }
    if (hasBattery) {
        SysfsSupply battery;
        battery.type = "Battery";
        battery.present = present;
        battery.status = status;
        // Left untouched if not given, which is how a row stands for a missing capacity file.
        if (capacity)
            battery.capacity = *capacity;
        v.supplies.append(battery);
    }
    return v;
}

// A discharging battery that gives its charge (µAh) and, if known, its voltage (µV).
SysfsSupply chargeBattery(qint64 now, qint64 full, std::optional<qint64> voltage)
{
    // Neither "present" nor the capacity is set, so the percent has to come from the charges, and
    // the battery has to count without its "present" value.
    SysfsSupply battery;
    battery.type = "Battery";
    battery.status = QStringLiteral("Discharging");
    battery.chargeNow = now;
    battery.chargeFull = full;
    battery.voltage = voltage;
    return battery;
}

PowerReadings reading(qint16 ac, qint16 battery, qint16 percent)
{
    // The last value is the platform number, the same for both sources.
    return {ac, battery, percent, 1};
}

void upowerRow(const char *name, const UPowerValues &values, const PowerReadings &expected)
{
    // The flag picks the function to call. The table needs a value in each column, so the source
    // not under test gets an empty structure.
    QTest::newRow(name) << true << values << SysfsValues() << expected;
}

void sysfsRow(const char *name, const SysfsValues &values, const PowerReadings &expected)
{
    QTest::newRow(name) << false << UPowerValues() << values << expected;
}

} // namespace

class tst_power_mapping : public QObject
{
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
};

void tst_power_mapping::mapping_data()
{
    QTest::addColumn<bool>("fromUPower");
    QTest::addColumn<UPowerValues>("upower");
    QTest::addColumn<SysfsValues>("sysfs");
    QTest::addColumn<PowerReadings>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // AC status from OnBattery.
    upowerRow("upower: on battery, discharging 50", upower(true, kBattery, true, kDischarging, 50),
              reading(0, 0, 50));
    // 50 lies between the levels and gives 0, so charging alone makes 8.
    upowerRow("upower: on mains, charging 50", upower(false, kBattery, true, kChargingState, 50),
              reading(1, 8, 50));
    // An unknown AC status does not spoil the rest: battery flags and percent are still worked
    // out.
    upowerRow("upower: OnBattery not read", upower({}, kBattery, true, kDischarging, 50),
              reading(255, 0, 50));
    // Level bounds: high above 66, low below 33, critical below 5, on the whole percent.
    upowerRow("upower: 67 is high", upower(true, kBattery, true, kDischarging, 67),
              reading(0, 1, 67));
    // Rounded before the level is chosen: 66.6 becomes 67, which is above 66. Cut down to 66, it
    // would give the flag 0.
    upowerRow("upower: 66.6 rounds to 67, high", upower(true, kBattery, true, kDischarging, 66.6),
              reading(0, 1, 67));
    upowerRow("upower: 66 in between", upower(true, kBattery, true, kDischarging, 66),
              reading(0, 0, 66));
    upowerRow("upower: 33 in between", upower(true, kBattery, true, kDischarging, 33),
              reading(0, 0, 33));
    // The half is rounded up, and 33 is not below 33, so the flag is 0 and not 2.
    upowerRow("upower: 32.5 rounds to 33", upower(true, kBattery, true, kDischarging, 32.5),
              reading(0, 0, 33));
    upowerRow("upower: 32 low", upower(true, kBattery, true, kDischarging, 32), reading(0, 2, 32));
    upowerRow("upower: 5 low", upower(true, kBattery, true, kDischarging, 5), reading(0, 2, 5));
    upowerRow("upower: 4 critical", upower(true, kBattery, true, kDischarging, 4),
              reading(0, 4, 4));
    // The flag 4 comes from the percent: empty is not a level of its own.
    upowerRow("upower: 0 critical", upower(true, kBattery, true, kEmpty, 0), reading(0, 4, 0));
    // Full on mains is not charging, so no 8 is added to the 1.
    upowerRow("upower: 100 high", upower(false, kBattery, true, kFull, 100), reading(1, 1, 100));
    // Charging adds 8 to the level flag.
    upowerRow("upower: charging high", upower(false, kBattery, true, kChargingState, 90),
              reading(1, 9, 90));
    // 2 for low plus 8 for charging.
    upowerRow("upower: charging low", upower(false, kBattery, true, kChargingState, 20),
              reading(1, 10, 20));
    // 4 for critical plus 8; the low flag is not set as well, which would make 14.
    upowerRow("upower: charging critical", upower(false, kBattery, true, kChargingState, 2),
              reading(1, 12, 2));
    upowerRow("upower: pending charge is not charging",
              upower(false, kBattery, true, kPendingCharge, 80), reading(1, 1, 80));
    upowerRow("upower: pending discharge", upower(true, kBattery, true, kPendingDischarge, 20),
              reading(0, 2, 20));
    // State unknown (or one UPower may add later) with a valid percent: level flags only.
    upowerRow("upower: state unknown", upower(false, kBattery, true, kUnknownState, 20),
              reading(1, 2, 20));
    // A state with no known meaning is treated like the unknown one: 90 percent still gives high.
    upowerRow("upower: state out of range", upower(false, kBattery, true, 42, 90),
              reading(1, 1, 90));
    upowerRow("upower: state not read", upower(false, kBattery, true, {}, 90), reading(1, 1, 90));
    // Percent out of range or missing.
    upowerRow("upower: percent above 100 clamps", upower(false, kBattery, true, kFull, 100.4),
              reading(1, 1, 100));
    // -3 is raised to 0, which then counts as critical.
    upowerRow("upower: negative percent clamps", upower(true, kBattery, true, kDischarging, -3),
              reading(0, 4, 0));
    // NaN fits no level and the state is not charging, so nothing is known of the battery and its
    // flags are 255.
    upowerRow("upower: percent NaN", upower(true, kBattery, true, kDischarging, nan),
              reading(0, 255, 255));
    // Here charging is known although the level is not, so the flag is 8 instead of 255.
    upowerRow("upower: percent missing, charging",
              upower(false, kBattery, true, kChargingState, {}), reading(1, 8, 255));
    // A UPS is the battery of a desktop.
    upowerRow("upower: UPS on battery", upower(true, kUps, true, kDischarging, 70),
              reading(0, 1, 70));
    // No battery: Type other than battery/UPS (0 when UPower has none), or not present.
    upowerRow("upower: no battery (Type 0)", upower(false, 0, false, kUnknownState, 0),
              reading(1, 128, 255));
    // IsPresent is true, so it is the type alone that rules the battery out.
    upowerRow("upower: line power type", upower(false, kLinePower, true, kUnknownState, 0),
              reading(1, 128, 255));
    upowerRow("upower: a mouse is no battery", upower(false, kMouse, true, kDischarging, 40),
              reading(1, 128, 255));
    upowerRow("upower: battery not present", upower(false, kBattery, false, kUnknownState, 0),
              reading(1, 128, 255));
    // Without a battery the machine must be on mains, so AC is 1 and not the 255 it would be with
    // a battery.
    upowerRow("upower: no battery, OnBattery not read", upower({}, 0, false, kUnknownState, 0),
              reading(1, 128, 255));
    // DisplayDevice not (yet) read.
    upowerRow("upower: nothing read", UPowerValues(), reading(255, 255, 255));
    // A type not read is unknown, 255, and must not be taken for the 128 of no battery.
    upowerRow("upower: only OnBattery read", upower(true, {}, {}, {}, {}), reading(0, 255, 255));
    // A known percent of 50 does not help: as long as presence is unknown, flags and percent stay
    // 255.
    upowerRow("upower: IsPresent not read", upower(true, kBattery, {}, kDischarging, 50),
              reading(0, 255, 255));

    // sysfs: AC from Mains online.
    sysfsRow("sysfs: mains online, charging", sysfs(true, true, true, "Charging", 50),
             reading(1, 8, 50));
    sysfsRow("sysfs: mains offline, discharging", sysfs(false, true, true, "Discharging", 80),
             reading(0, 1, 80));
    sysfsRow("sysfs: full", sysfs(true, true, true, "Full", 100), reading(1, 1, 100));
    // Not charging at 60 gives 0, so the status is matched as a whole and not by the word
    // "charging" in it.
    sysfsRow("sysfs: not charging (held at a threshold)",
             sysfs(true, true, true, "Not charging", 60), reading(1, 0, 60));
    sysfsRow("sysfs: status Unknown", sysfs(true, true, true, "Unknown", 3), reading(1, 4, 3));
    sysfsRow("sysfs: status an unheard-of text", sysfs(true, true, true, "Sparkling", 20),
             reading(1, 2, 20));
    // Upper and lower case make no difference: 2 for low plus 8 for charging.
    sysfsRow("sysfs: status in other case", sysfs(true, true, true, "charging", 20),
             reading(1, 10, 20));
    // Discharging without a percent leaves both flags and percent unknown, as with UPower's NaN.
    sysfsRow("sysfs: capacity missing", sysfs(false, true, true, "Discharging"),
             reading(0, 255, 255));
    sysfsRow("sysfs: capacity above 100 clamps", sysfs(true, true, true, "Full", 101),
             reading(1, 1, 100));
    sysfsRow("sysfs: present file missing counts as present",
             sysfs(false, true, std::nullopt, "Discharging", 40), reading(0, 0, 40));
    // No Mains supply: the charge state tells what it can.
    sysfsRow("sysfs: no mains, discharging", sysfs({}, true, true, "Discharging", 40),
             reading(0, 0, 40));
    // Charging implies mains power, so AC is 1 although no supply says so.
    sysfsRow("sysfs: no mains, charging", sysfs({}, true, true, "Charging", 40), reading(1, 8, 40));
    sysfsRow("sysfs: no mains, full", sysfs({}, true, true, "Full", 100), reading(1, 1, 100));
    // Several batteries: charges become energies by each battery's voltage, 10 V where it
    // gives none (1 Ah at 12 V and 4 Ah at 10 V: 52 of 88 Wh).
    SysfsValues charges = sysfs(false, false);
    // The list starts with an offline Mains supply, which gives AC 0. At 12 V this battery holds
    // 12 of 48 Wh.
    charges.supplies.append(chargeBattery(1000000, 4000000, 12000000));
    // At the assumed 10 V this one holds 40 of 40 Wh.
    charges.supplies.append(chargeBattery(4000000, 4000000, std::nullopt));
    // 52 of 88 is 59.09, so 59. Adding the bare charges instead, 5 of 8 Ah, would give 62.5.
    sysfsRow("sysfs: charges by voltage", charges, reading(0, 0, 59));
    // A battery with neither energy nor charge counts only where none has them.
    SysfsValues mixed = charges;
    // With no Mains in that call the battery is the first supply. If it counted, its 5 percent
    // would pull the result below 59.
    mixed.supplies.append(sysfs({}, true, true, "Discharging", 5).supplies.first());
    sysfsRow("sysfs: capacity-only battery beside others", mixed, reading(0, 0, 59));
    // No battery.
    sysfsRow("sysfs: nothing at all", sysfs({}, false), reading(1, 128, 255));
    sysfsRow("sysfs: mains only", sysfs(true, false), reading(1, 128, 255));
    // The capacity of 0 must not turn into a critical battery: an empty bay counts as no battery.
    sysfsRow("sysfs: battery bay empty", sysfs(true, true, false, "Unknown", 0),
             reading(1, 128, 255));
}

void tst_power_mapping::mapping()
{
    QFETCH(bool, fromUPower);
    // The locals take the names of the columns and so hide the builder functions upower() and
    // sysfs() in this method.
    QFETCH(UPowerValues, upower);
    QFETCH(SysfsValues, sysfs);
    QFETCH(PowerReadings, expected);

    const PowerReadings actual =
        fromUPower ? PowerMapping::fromUPower(upower) : PowerMapping::fromSysfs(sysfs);
    // Compared field by field, so a failure names the value that is wrong.
    QCOMPARE(actual.acStatus, expected.acStatus);
    QCOMPARE(actual.batteryStatus, expected.batteryStatus);
    QCOMPARE(actual.percent, expected.percent);
    QCOMPARE(actual.osPlatform, qint16(1));
}

QTEST_APPLESS_MAIN(tst_power_mapping)
#include "tst_power_mapping.moc"
