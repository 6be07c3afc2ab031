/*
 * Merges two backends into one set of readings. Signals from either backend lead to update(),
 * which copies the readings of the one in charge and reports only a real difference.
 * chooseBackend() starts or stops the folder checks whenever UPower's availability changes.
 */
#include "platform/SystemPowerSource.h"

#include "platform/SysfsPowerSource.h"
#include "platform/UPowerPowerSource.h"

SystemPowerSource::SystemPowerSource(const QDBusConnection &bus, const QString &sysfsRoot,
                                     int startTimeoutMs, QObject *parent)
    : PowerSource(parent), m_upower(std::make_unique<UPowerPowerSource>(bus)),
      m_sysfs(std::make_unique<SysfsPowerSource>(sysfsRoot))
{
    // Waits before the signals are connected; the direct chooseBackend() call below makes the
    // first choice, whatever happened meanwhile.
    m_upower->readAllWaiting(startTimeoutMs);
    connect(m_upower.get(), &UPowerPowerSource::availableChanged, this,
            &SystemPowerSource::chooseBackend);
    connect(m_upower.get(), &PowerSource::PowerStatusChanged, this, &SystemPowerSource::update);
    connect(m_sysfs.get(), &PowerSource::PowerStatusChanged, this, &SystemPowerSource::update);
    chooseBackend();
}

SystemPowerSource::~SystemPowerSource() = default;

void SystemPowerSource::setSamplingInterval(int intervalMs)
{
    m_sysfs->setSamplingInterval(intervalMs);
}

bool SystemPowerSource::usesUPower() const
{
    return m_upower->isAvailable();
}

void SystemPowerSource::chooseBackend()
{
    // The folder is only checked while UPower is away; on its return UPower's values count.
    if (usesUPower())
        m_sysfs->stop();
    else if (!m_sysfs->isRunning())
        m_sysfs->start();
    // Needed even when no reading changed in the backend itself, since the switch alone can change
    // the values given.
    update();
}

void SystemPowerSource::update()
{
    const PowerReadings now = usesUPower() ? m_upower->readings() : m_sysfs->readings();
    if (now == m_readings)
        return;
    m_readings = now;
    emit PowerStatusChanged();
}

std::unique_ptr<PowerSource> createSystemPowerSource()
{
    return std::make_unique<SystemPowerSource>(QDBusConnection::systemBus(),
                                               QStringLiteral("/sys/class/power_supply"));
}
