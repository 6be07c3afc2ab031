#pragma once

#include "platform/powersource/PowerSource.h"

#include <QDBusConnection>
#include <QFileSystemWatcher>
#include <QTimer>

#include <memory>

class SysfsPowerSource;
class SystemBusProbe;
class UPowerPowerSource;

// The machine's power source: UPower while it is on the bus, the kernel's power-supply
// folder otherwise. Raises PowerStatusChanged once for each change of the readings it gives,
// whichever backend they come from.
class SystemPowerSource : public PowerSource
{
    Q_OBJECT
public:
    // The longest the start waits for the bus and UPower's first answer together.
    static constexpr int kStartTimeoutMs = 1000;
    // A bus that is not there is waited for by watching the folders of its sockets, without a
    // timer. An address with entries that have no file to watch (TCP, abstract sockets) is
    // looked at again after kBusRetryMs, then less and less often, down to every
    // kBusRetryLongestMs; that is also the pace of a last look where every socket is watched.
    static constexpr int kBusRetryMs = 5000;
    static constexpr int kBusRetryLongestMs = 300000;
    // A socket file appears before its daemon listens on it.
    static constexpr int kSocketSettleMs = 250;

    // Fills the readings before returning: UPower's if it answers within startTimeoutMs,
    // otherwise the power-supply folder's.
    SystemPowerSource(const QDBusConnection &bus, const QString &sysfsRoot,
                      int startTimeoutMs = kStartTimeoutMs, QObject *parent = nullptr);
    // For a system bus that is not there or does not answer yet: the power-supply folder's
    // readings at once, UPower's once the bus answers the probe.
    SystemPowerSource(std::unique_ptr<SystemBusProbe> probe, const QString &sysfsRoot,
                      QObject *parent = nullptr);
    ~SystemPowerSource() override;

    PowerReadings readings() const override { return m_readings; }
    void refresh() override;

    // True while the readings come from UPower.
    bool usesUPower() const;
    // How many times the system bus has been looked for since the start.
    int busLooks() const { return m_busLooks; }

    // A connection of its own to the bus at address, an entry the probe found answering.
    static QDBusConnection connectSystemBus(const QString &address);

private:
    void attach(const QDBusConnection &bus);
    void probeAgain();
    void waitForBus();
    void chooseBackend();
    void update();

    std::unique_ptr<UPowerPowerSource> m_upower;
    std::unique_ptr<SysfsPowerSource> m_sysfs;
    std::unique_ptr<SystemBusProbe> m_probe;
    QTimer m_retry;
    int m_retryMs = kBusRetryMs;
    QFileSystemWatcher m_busFolders;
    int m_busLooks = 1;
    PowerReadings m_readings;
};

// The machine's power source on the system bus (DBUS_SYSTEM_BUS_ADDRESS if set) and the
// kernel's power-supply folder. Its readings are true once this returns, within about
// kStartTimeoutMs even when the bus does not answer.
std::unique_ptr<PowerSource>
createSystemPowerSource(const QString &sysfsRoot = QStringLiteral("/sys/class/power_supply"));
