#include "platform/PowerMapping.h"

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
// text for the same state (UPower derives its State from that text). `acWithoutMains` is the
// AC status the state implies, used only where no Mains supply tells it.
struct ChargeStateRow {
    quint32 upowerState;
    const char *sysfsStatus; // nullptr: the kernel has no such text
    Charge charge;
    qint16 acWithoutMains;
};
// clang-format off
constexpr ChargeStateRow kChargeStates[] = {
    {0, "Unknown",      Charge::Unknown, kUnknown},
    {1, "Charging",     Charge::Yes,     kOnMains},
    {2, "Discharging",  Charge::No,      kOnBattery},
    {3, nullptr,        Charge::No,      kOnBattery}, // empty
    {4, "Full",         Charge::No,      kUnknown},   // full: plugged in or just unplugged
    {5, "Not charging", Charge::No,      kOnMains},   // pending charge: on mains, held back
    {6, nullptr,        Charge::No,      kOnBattery}, // pending discharge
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

PowerReadings PowerMapping::fromSysfs(const SysfsValues &values)
{
    const std::optional<qint16> mainsAc =
        values.mainsOnline ? std::optional<qint16>(*values.mainsOnline ? kOnMains : kOnBattery)
                           : std::nullopt;
    // No Battery supply, or one whose `present` is 0 (an empty bay): no battery.
    if (!values.hasBattery || (values.batteryPresent && !*values.batteryPresent))
        return noBattery(mainsAc.value_or(kOnMains));

    const ChargeStateRow &row = rowForSysfsStatus(values.batteryStatus);
    const qint16 percent =
        values.capacity ? wholePercent(static_cast<double>(*values.capacity)) : kUnknown;
    return {mainsAc.value_or(row.acWithoutMains), batteryStatus(percent, row.charge), percent,
            kOsPlatform};
}
