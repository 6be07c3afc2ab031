#pragma once

#include "platform/PowerSource.h"

#include <QDBusConnection>

#include <memory>

class SysfsPowerSource;
class UPowerPowerSource;

// The machine's power source: UPower while it is on the bus, the kernel's power-supply
// folder otherwise. Raises PowerStatusChanged once for each change of the readings it gives,
// whichever backend they come from.
class SystemPowerSource : public PowerSource
{
    Q_OBJECT
public:
    // The longest the constructor waits for UPower's first answer.
    static constexpr int kStartTimeoutMs = 1000;

    // Fills the readings before returning: UPower's if it answers within startTimeoutMs,
    // otherwise the power-supply folder's.
    SystemPowerSource(const QDBusConnection &bus, const QString &sysfsRoot,
                      int startTimeoutMs = kStartTimeoutMs, QObject *parent = nullptr);
    ~SystemPowerSource() override;

    PowerReadings readings() const override { return m_readings; }
    void setSamplingInterval(int intervalMs) override;

    // True while the readings come from UPower.
    bool usesUPower() const;

private:
    void chooseBackend();
    void update();

    std::unique_ptr<UPowerPowerSource> m_upower;
    std::unique_ptr<SysfsPowerSource> m_sysfs;
    PowerReadings m_readings;
};

// The machine's power source on the system bus (DBUS_SYSTEM_BUS_ADDRESS if set) and
// /sys/class/power_supply. Its readings are true once this returns.
std::unique_ptr<PowerSource> createSystemPowerSource();
