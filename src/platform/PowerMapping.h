#pragma once

#include "platform/PowerReadings.h"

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

// What /sys/class/power_supply holds for the first Mains and the first Battery supply; an
// empty field is a file that is missing or does not read as a value.
struct SysfsValues {
    std::optional<bool> mainsOnline; // Mains `online`
    bool hasBattery = false;         // a supply of type Battery exists
    std::optional<bool> batteryPresent;
    QString batteryStatus;       // `status` as the kernel writes it, trimmed
    std::optional<int> capacity; // `capacity`, percent
};

// Turns the values of either backend into the program's four readings.
class PowerMapping
{
public:
    static PowerReadings fromUPower(const UPowerValues &values);
    static PowerReadings fromSysfs(const SysfsValues &values);
};
