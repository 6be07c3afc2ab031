#pragma once

#include "platform/powersource/PowerReadings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// UPower's values as last read from the bus; an empty field has not been read or came in a
// type that does not fit.
struct UPowerValues {
    std::optional<bool> onBattery;    // org.freedesktop.UPower OnBattery
    std::optional<double> percentage; // DisplayDevice Percentage, 0..100
    std::optional<quint32> state;     // DisplayDevice State
    std::optional<bool> isPresent;    // DisplayDevice IsPresent
    std::optional<quint32> type;      // DisplayDevice Type
};

// One supply folder of /sys/class/power_supply as read; an empty field is a file that is
// missing or does not read as a value. Energies are in µWh, charges in µAh, the voltage in µV.
struct SysfsSupply {
    QByteArray type;          // `type`: "Mains", "USB", "USB_PD", "UPS", "Battery", ...
    bool deviceScope = false; // `scope` "Device": a mouse's or a headset's, not the machine's
    std::optional<bool> online;
    std::optional<bool> present;
    QString status; // `status` as the kernel writes it, trimmed
    std::optional<qint64> capacity;
    std::optional<qint64> energyNow, energyFull;
    std::optional<qint64> chargeNow, chargeFull;
    // The first of voltage_max_design, voltage_min_design, voltage_present, voltage_now that
    // is above 1 V: what a charge is converted to energy with.
    std::optional<qint64> voltage;

    bool isBattery() const { return type == "Battery"; }
};

// What /sys/class/power_supply holds: every supply, in the order of their names.
struct SysfsValues {
    QList<SysfsSupply> supplies;
};

// Turns the values of either backend into the program's four readings.
class PowerMapping
{
public:
    static PowerReadings fromUPower(const UPowerValues &values);
    static PowerReadings fromSysfs(const SysfsValues &values);
};
