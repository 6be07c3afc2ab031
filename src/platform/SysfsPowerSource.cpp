#include "platform/SysfsPowerSource.h"

#include <QDir>
#include <QFile>

namespace {

// Attribute files are a line of text; 64 bytes is more than any of the ones read here.
QString readAttribute(const QString &supply, const char *name)
{
    QFile file(supply + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(64)).trimmed();
}

std::optional<int> readNumber(const QString &supply, const char *name)
{
    bool ok = false;
    const int value = readAttribute(supply, name).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<bool> readFlag(const QString &supply, const char *name)
{
    const std::optional<int> value = readNumber(supply, name);
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

} // namespace

SysfsPowerSource::SysfsPowerSource(const QString &root, QObject *parent)
    : PowerSource(parent), m_root(root)
{
    m_timer.setInterval(kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SysfsPowerSource::check);
    m_readings = PowerMapping::fromSysfs(readValues(m_root));
}

void SysfsPowerSource::start()
{
    check();
    m_timer.start();
}

void SysfsPowerSource::stop()
{
    m_timer.stop();
}

void SysfsPowerSource::check()
{
    const PowerReadings now = PowerMapping::fromSysfs(readValues(m_root));
    if (now == m_readings)
        return;
    m_readings = now;
    emit PowerStatusChanged();
}

SysfsValues SysfsPowerSource::readValues(const QString &root)
{
    SysfsValues values;
    bool haveMains = false;
    // Sorted by name, so "the first" is the same supply at every check.
    const QStringList supplies =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : supplies) {
        const QString supply = root + QLatin1Char('/') + name;
        const QString type = readAttribute(supply, "type");
        if (!haveMains && type == QLatin1String("Mains")) {
            haveMains = true;
            values.mainsOnline = readFlag(supply, "online");
        } else if (!values.hasBattery && type == QLatin1String("Battery")) {
            // A mouse's or a headset's battery is a Battery supply too, with scope Device:
            // it does not power the machine.
            if (readAttribute(supply, "scope") == QLatin1String("Device"))
                continue;
            values.hasBattery = true;
            values.batteryPresent = readFlag(supply, "present");
            values.batteryStatus = readAttribute(supply, "status");
            values.capacity = readNumber(supply, "capacity");
        }
    }
    return values;
}
