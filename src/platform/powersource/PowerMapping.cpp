#include "platform/powersource/PowerMapping.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// ---- The mapping table --------------------------------------------------------------------
// Every reading the program takes is decided here; the functions below only look rows up.

constexpr qint16 kOnBattery = 0;
constexpr qint16 kOnMains = 1;
constexpr qint16 kUnknown = 255;
constexpr qint16 kNoBattery = 128;
constexpr qint16 kCharging = 8;
constexpr qint16 kOsPlatform = 1; // never 2: that would claim the Windows NT family

enum class Charge { Unknown, No, Yes };

// One row per charge state, by UPower's DisplayDevice State and by the kernel's `status`
// text for the same state (UPower derives its State from that text). `drains` says whether a
// battery in that state runs the machine when no supply is online (UPower takes a battery of
// unknown state as discharging then; a full or held-back one as on external power).
struct ChargeStateRow {
    quint32 upowerState;
    const char *sysfsStatus; // nullptr: the kernel has no such text
    Charge charge;
    bool drains;
};
// clang-format off
constexpr ChargeStateRow kChargeStates[] = {
    {0, "Unknown",      Charge::Unknown, true},
    {1, "Charging",     Charge::Yes,     false},
    {2, "Discharging",  Charge::No,      true},
    {3, nullptr,        Charge::No,      true},  // empty
    {4, "Full",         Charge::No,      false}, // full: on external power
    {5, "Not charging", Charge::No,      false}, // pending charge: on external power, held back
    {6, nullptr,        Charge::No,      true},  // pending discharge
};
// clang-format on
// A state or text not in the table reads as the first row: level flags only.
constexpr const ChargeStateRow &kUnknownChargeState = kChargeStates[0];

// Level flag of the whole percent: the first row whose bound the percent is below.
struct LevelRow {
    int below;
    qint16 flag;
};
constexpr LevelRow kLevels[] = {
    {5, 4},   // critical
    {33, 2},  // low
    {67, 0},  // in between: no level flag
    {101, 1}, // high: above 66
};

// A charge is turned into energy with the battery's voltage; where the kernel gives none,
// UPower takes 10 V, and so does this.
constexpr double kFallbackVolts = 10.0;
constexpr quint32 kDischargingState = 2;

// UPower DisplayDevice Types that are a battery the machine runs on: 2 battery, 3 UPS.
constexpr quint32 kBatteryTypes[] = {2, 3};

// ---- Look-ups ------------------------------------------------------------------------------

const ChargeStateRow &rowForUPowerState(std::optional<quint32> state)
{
    if (state) {
        for (const auto &row : kChargeStates) {
            if (row.upowerState == *state)
                return row;
        }
    }
    return kUnknownChargeState;
}

const ChargeStateRow &rowForSysfsStatus(const QString &status)
{
    for (const auto &row : kChargeStates) {
        if (row.sysfsStatus &&
            status.compare(QLatin1String(row.sysfsStatus), Qt::CaseInsensitive) == 0)
            return row;
    }
    return kUnknownChargeState;
}

// Whole percent, clamped to 0..100 (drivers report 101 after a recalibration); 255 where
// the value is missing or not a number.
qint16 wholePercent(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return kUnknown;
    return static_cast<qint16>(std::lround(std::clamp(*value, 0.0, 100.0)));
}

qint16 levelFlag(qint16 percent)
{
    for (const auto &row : kLevels) {
        if (percent < row.below)
            return row.flag;
    }
    return 0;
}

// Battery status of a battery that is there. Without a percent there is no level flag: a
// battery known to be charging still says so (8), otherwise the status is unknown.
qint16 batteryStatus(qint16 percent, Charge charge)
{
    const qint16 charging = charge == Charge::Yes ? kCharging : 0;
    if (percent == kUnknown)
        return charge == Charge::Yes ? kCharging : kUnknown;
    return levelFlag(percent) + charging;
}

// Where nothing tells the AC status, a machine without a battery runs on mains.
PowerReadings noBattery(qint16 ac)
{
    return {ac, kNoBattery, kUnknown, kOsPlatform};
}

} // namespace

PowerReadings PowerMapping::fromUPower(const UPowerValues &values)
{
    // OnBattery alone decides AC where it is known: a DisplayDevice caught half-updated must not
    // make the power source look switched.
    const qint16 knownAc =
        values.onBattery ? (*values.onBattery ? kOnBattery : kOnMains) : kUnknown;

    const bool batteryType =
        values.type && std::find(std::begin(kBatteryTypes), std::end(kBatteryTypes),
                                 *values.type) != std::end(kBatteryTypes);
    // A DisplayDevice of another type (0 when UPower has no battery to show) or one marked as
    // not present is no battery.
    if ((values.type && !batteryType) || (values.isPresent && !*values.isPresent))
        return noBattery(values.onBattery ? knownAc : kOnMains);
    if (!values.type || !values.isPresent)
        return {knownAc, kUnknown, kUnknown, kOsPlatform};

    const qint16 percent = wholePercent(values.percentage);
    const ChargeStateRow &row = rowForUPowerState(values.state);
    return {knownAc, batteryStatus(percent, row.charge), percent, kOsPlatform};
}

namespace {

// A battery's energy now and when full, in µWh: its energy files, or its charge files
// converted with its voltage. False when it gives neither.
bool batteryEnergy(const SysfsSupply &battery, double &now, double &full)
{
    if (battery.energyNow && battery.energyFull && *battery.energyFull > 0) {
        now = double(*battery.energyNow);
        full = double(*battery.energyFull);
        return true;
    }
    if (battery.chargeNow && battery.chargeFull && *battery.chargeFull > 0) {
        const double volts = battery.voltage ? double(*battery.voltage) / 1e6 : kFallbackVolts;
        now = double(*battery.chargeNow) * volts;
        full = double(*battery.chargeFull) * volts;
        return true;
    }
    return false;
}

// One battery's own percent: the kernel's capacity, else its energy (or charge) ratio.
std::optional<double> ownPercent(const SysfsSupply &battery)
{
    if (battery.capacity)
        return double(*battery.capacity);
    double now = 0, full = 0;
    if (batteryEnergy(battery, now, full))
        return 100.0 * now / full;
    return std::nullopt;
}

// Several batteries: the energy of all that give one over their energy when full; where none
// does, the mean of their capacities.
std::optional<double> combinedPercent(const QList<const SysfsSupply *> &batteries)
{
    if (batteries.size() == 1)
        return ownPercent(*batteries.first());
    double now = 0, full = 0;
    double capacities = 0;
    int withCapacity = 0;
    for (const SysfsSupply *battery : batteries) {
        double batteryNow = 0, batteryFull = 0;
        if (batteryEnergy(*battery, batteryNow, batteryFull)) {
            now += batteryNow;
            full += batteryFull;
        }
        if (battery->capacity) {
            capacities += double(*battery->capacity);
            ++withCapacity;
        }
    }
    if (full > 0)
        return 100.0 * now / full;
    if (withCapacity > 0)
        return capacities / withCapacity;
    return std::nullopt;
}

} // namespace

PowerReadings PowerMapping::fromSysfs(const SysfsValues &values)
{
    // The supplies are combined as UPower combines them, so that a machine reads the same with
    // UPower and without it. A supply of scope Device (a mouse's battery, a headset's charger)
    // does not power the machine; every other supply that is not a battery does (Mains, the
    // USB types, a UPS, a wireless charger) when it is online.
    bool supplyOnline = false;
    QList<const SysfsSupply *> batteries;
    for (const SysfsSupply &supply : values.supplies) {
        if (supply.deviceScope)
            continue;
        if (supply.isBattery()) {
            // An empty bay (`present` 0) holds no battery.
            if (!supply.present || *supply.present)
                batteries.append(&supply);
        } else if (supply.online && *supply.online) {
            supplyOnline = true;
        }
    }
    // A machine without a battery runs on external power, whatever its supplies say.
    if (batteries.isEmpty())
        return noBattery(kOnMains);

    // One battery discharging makes them all discharge; otherwise one charging makes them
    // charge.
    bool drains = false;
    bool charging = false;
    for (const SysfsSupply *battery : batteries) {
        const ChargeStateRow &row = rowForSysfsStatus(battery->status);
        if (row.upowerState == kDischargingState || (row.drains && !supplyOnline))
            drains = true;
        if (row.charge == Charge::Yes)
            charging = true;
    }
    const Charge charge = charging && !drains ? Charge::Yes : Charge::No;
    const qint16 ac = supplyOnline || !drains ? kOnMains : kOnBattery;
    const qint16 percent = wholePercent(combinedPercent(batteries));
    return {ac, batteryStatus(percent, charge), percent, kOsPlatform};
}
