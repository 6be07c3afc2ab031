#include "platform/powersource/SystemPowerSource.h"

#include "platform/powersource/SysfsPowerSource.h"
#include "platform/powersource/SystemBusProbe.h"
#include "platform/powersource/UPowerPowerSource.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>

SystemPowerSource::SystemPowerSource(const QDBusConnection &bus, const QString &sysfsRoot,
                                     int startTimeoutMs, QObject *parent)
    : PowerSource(parent), m_sysfs(std::make_unique<SysfsPowerSource>(sysfsRoot))
{
    connect(m_sysfs.get(), &PowerSource::PowerStatusChanged, this, &SystemPowerSource::update);
    attach(bus);
    m_upower->readAllWaiting(startTimeoutMs);
    chooseBackend();
}

SystemPowerSource::SystemPowerSource(std::unique_ptr<SystemBusProbe> probe,
                                     const QString &sysfsRoot, QObject *parent)
    : PowerSource(parent), m_sysfs(std::make_unique<SysfsPowerSource>(sysfsRoot)),
      m_probe(std::move(probe))
{
    connect(m_sysfs.get(), &PowerSource::PowerStatusChanged, this, &SystemPowerSource::update);
    chooseBackend();

    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SystemPowerSource::probeAgain);
    connect(&m_busFolders, &QFileSystemWatcher::directoryChanged, this,
            [this] { m_retry.start(kSocketSettleMs); });
    connect(m_probe.get(), &SystemBusProbe::answered, this, [this] {
        // It answers now, so connecting does not hang.
        const QString address = m_probe->answeredAddress();
        m_probe.release()->deleteLater();
        m_retry.stop();
        m_retryMs = kBusRetryMs;
        if (!m_busFolders.directories().isEmpty())
            m_busFolders.removePaths(m_busFolders.directories());
        attach(connectSystemBus(address));
        m_upower->readAll();
        chooseBackend();
    });
    connect(m_probe.get(), &SystemBusProbe::absent, this, &SystemPowerSource::waitForBus);
    m_probe->watch();
}

SystemPowerSource::~SystemPowerSource() = default;

void SystemPowerSource::refresh()
{
    // UPower is told of every change; the folder is looked at only while it stands in.
    if (!usesUPower())
        m_sysfs->refresh();
}

void SystemPowerSource::attach(const QDBusConnection &bus)
{
    m_upower = std::make_unique<UPowerPowerSource>(bus);
    connect(m_upower.get(), &UPowerPowerSource::availableChanged, this,
            &SystemPowerSource::chooseBackend);
    connect(m_upower.get(), &PowerSource::PowerStatusChanged, this, &SystemPowerSource::update);
}

void SystemPowerSource::probeAgain()
{
    // The daemon went away, or took no more connections: look again.
    ++m_busLooks;
    m_probe->open(SystemBusProbe::systemBusAddress());
    m_probe->watch();
}

void SystemPowerSource::waitForBus()
{
    // The folder of each socket, or the nearest one there of its path: a daemon that starts
    // makes its socket there (and its folder first, where that is missing).
    bool every = false;
    QStringList folders;
    for (const QString &socket :
         SystemBusProbe::socketPaths(SystemBusProbe::systemBusAddress(), every)) {
        QString folder = QFileInfo(socket).absolutePath();
        while (!QFileInfo(folder).isDir() && folder != QLatin1String("/"))
            folder = QFileInfo(folder).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    if (!m_busFolders.directories().isEmpty())
        m_busFolders.removePaths(m_busFolders.directories());
    if (!folders.isEmpty())
        m_busFolders.addPaths(folders);
    // Watched folders say when to look; what no folder tells of is looked at less and less.
    const bool watched = every && m_busFolders.directories().size() == folders.size();
    if (watched) {
        m_retry.start(kBusRetryLongestMs);
    } else {
        m_retry.start(m_retryMs);
        m_retryMs = std::min(m_retryMs * 2, kBusRetryLongestMs);
    }
}

bool SystemPowerSource::usesUPower() const
{
    return m_upower && m_upower->isAvailable();
}

void SystemPowerSource::chooseBackend()
{
    // The folder is only checked while UPower is away; on its return UPower's values count.
    if (usesUPower())
        m_sysfs->stop();
    else if (!m_sysfs->isRunning())
        m_sysfs->start();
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

QDBusConnection SystemPowerSource::connectSystemBus(const QString &address)
{
    // A name of its own each time: a bus that went and came back is a new connection.
    static int connections = 0;
    return QDBusConnection::connectToBus(
        address, QStringLiteral("tovarin-system-bus-%1").arg(++connections));
}

std::unique_ptr<PowerSource> createSystemPowerSource(const QString &sysfsRoot)
{
    const QDeadlineTimer deadline(SystemPowerSource::kStartTimeoutMs);
    auto probe = std::make_unique<SystemBusProbe>();
    SystemBusProbe::Answer answer = probe->open(SystemBusProbe::systemBusAddress());
    if (answer == SystemBusProbe::Silent)
        answer = probe->wait(int(deadline.remainingTime()));
    switch (answer) {
    case SystemBusProbe::Answers:
        // Only the entry that answered is connected to: the others may be the silent ones.
        return std::make_unique<SystemPowerSource>(
            SystemPowerSource::connectSystemBus(probe->answeredAddress()), sysfsRoot,
            int(std::max<qint64>(1, deadline.remainingTime())));
    case SystemBusProbe::Silent:
        qWarning("The system bus takes connections but does not answer; reading the kernel's "
                 "power supplies until it does");
        break;
    case SystemBusProbe::Unknown:
        qWarning("The system bus address \"%s\" names no transport this program reaches; "
                 "reading the kernel's power supplies",
                 qPrintable(SystemBusProbe::systemBusAddress()));
        break;
    case SystemBusProbe::Absent:
        // No bus (yet): looked for again now and then.
        break;
    }
    return std::make_unique<SystemPowerSource>(std::move(probe), sysfsRoot);
}
