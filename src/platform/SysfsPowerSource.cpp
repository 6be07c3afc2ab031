#include "platform/SysfsPowerSource.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The kernel's own uevent broadcasts (udev re-sends them on group 2, which is not used here).
constexpr unsigned kKernelUeventGroup = 1;

enum class Read { Value, Missing, Gone };

// One attribute file: a line of text; 64 bytes is more than any of the ones read here. Plain
// system calls: this runs at the sampling pace. A missing file is Gone when its supply's
// folder is gone too.
Read readAttribute(const QByteArray &supply, const char *name, QByteArray &value)
{
    const QByteArray path = supply + '/' + name;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ::access(supply.constData(), F_OK) == 0 ? Read::Missing : Read::Gone;
    char buffer[64];
    ssize_t got;
    do {
        got = ::read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got < 0)
        return Read::Missing;
    value = QByteArray(buffer, int(got)).trimmed();
    return Read::Value;
}

QByteArray attribute(const QByteArray &supply, const char *name)
{
    QByteArray value;
    return readAttribute(supply, name, value) == Read::Value ? value : QByteArray();
}

std::optional<int> toNumber(const QByteArray &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Reads one attribute into an optional number; false when the supply has disappeared.
bool readNumber(const QByteArray &supply, const char *name, std::optional<int> &number)
{
    QByteArray text;
    const Read read = readAttribute(supply, name, text);
    number = read == Read::Value ? toNumber(text) : std::nullopt;
    return read != Read::Gone;
}

bool readFlag(const QByteArray &supply, const char *name, std::optional<bool> &flag)
{
    std::optional<int> number;
    const bool there = readNumber(supply, name, number);
    flag = number ? std::optional<bool>(*number != 0) : std::nullopt;
    return there;
}

} // namespace

SysfsPowerSource::SysfsPowerSource(const QString &root, QObject *parent)
    : PowerSource(parent), m_root(root)
{
    m_timer.setInterval(kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SysfsPowerSource::check);
    list();
    SysfsValues values;
    readChosen(m_chosen, values);
    m_readings = PowerMapping::fromSysfs(values);
}

SysfsPowerSource::~SysfsPowerSource()
{
    closeUevents();
}

void SysfsPowerSource::setSamplingInterval(int intervalMs)
{
    const int interval =
        intervalMs <= 0 ? kStoppedCheckIntervalMs : std::max(intervalMs, kShortestCheckIntervalMs);
    if (interval != m_timer.interval())
        m_timer.setInterval(interval);
}

void SysfsPowerSource::start()
{
    if (!listensForUevents()) {
        const int fd =
            ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = kKernelUeventGroup;
        if (fd >= 0 &&
            ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            listenForUevents(fd);
        else if (fd >= 0)
            ::close(fd); // without uevents the checks alone follow the hardware
    }
    check();
    m_timer.start();
}

void SysfsPowerSource::stop()
{
    m_timer.stop();
    closeUevents();
    // A supply may come or go while stopped.
    m_listDue = true;
}

void SysfsPowerSource::check()
{
    if (m_listDue || m_sinceListing.hasExpired(m_listIntervalMs))
        list();
    SysfsValues values;
    if (!readChosen(m_chosen, values)) {
        list();
        readChosen(m_chosen, values);
    }
    const PowerReadings now = PowerMapping::fromSysfs(values);
    if (now == m_readings)
        return;
    m_readings = now;
    emit PowerStatusChanged();
}

void SysfsPowerSource::list()
{
    m_chosen = choose(m_root);
    m_sinceListing.start();
    m_listDue = false;
    ++m_listings;
}

SysfsPowerSource::Chosen SysfsPowerSource::choose(const QString &root)
{
    Chosen chosen;
    // Sorted by name, so "the first" is the same supply at every listing.
    const QStringList supplies =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : supplies) {
        const QByteArray supply = QFile::encodeName(root + QLatin1Char('/') + name);
        const QByteArray type = attribute(supply, "type");
        if (chosen.mains.isEmpty() && type == "Mains") {
            chosen.mains = supply;
        } else if (chosen.battery.isEmpty() && type == "Battery") {
            // A mouse's or a headset's battery is a Battery supply too, with scope Device:
            // it does not power the machine.
            if (attribute(supply, "scope") == "Device")
                continue;
            chosen.battery = supply;
        }
    }
    return chosen;
}

bool SysfsPowerSource::readChosen(const Chosen &chosen, SysfsValues &values)
{
    values = SysfsValues();
    bool there = true;
    if (!chosen.mains.isEmpty())
        there = readFlag(chosen.mains, "online", values.mainsOnline) && there;
    if (!chosen.battery.isEmpty()) {
        values.hasBattery = true;
        there = readFlag(chosen.battery, "present", values.batteryPresent) && there;
        QByteArray status;
        const Read read = readAttribute(chosen.battery, "status", status);
        values.batteryStatus = QString::fromLatin1(status);
        there = read != Read::Gone && there;
        there = readNumber(chosen.battery, "capacity", values.capacity) && there;
    }
    return there;
}

SysfsValues SysfsPowerSource::readValues(const QString &root)
{
    SysfsValues values;
    readChosen(choose(root), values);
    return values;
}

void SysfsPowerSource::listenForUevents(int fd)
{
    closeUevents();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_ueventFd = fd;
    m_ueventNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_ueventNotifier, &QSocketNotifier::activated, this, &SysfsPowerSource::readUevents);
}

void SysfsPowerSource::closeUevents()
{
    // This may run inside the notifier's own signal: it goes at the next turn of the loop.
    if (m_ueventNotifier) {
        m_ueventNotifier->setEnabled(false);
        m_ueventNotifier->deleteLater();
        m_ueventNotifier = nullptr;
    }
    if (m_ueventFd >= 0)
        ::close(m_ueventFd);
    m_ueventFd = -1;
}

SysfsPowerSource::Uevent SysfsPowerSource::classifyUevent(const QByteArray &message)
{
    // "ACTION@DEVPATH", then NUL-separated KEY=VALUE lines.
    const QList<QByteArray> lines = message.split('\0');
    if (lines.isEmpty() || !lines.first().contains('@'))
        return Uevent::Other;
    bool powerSupply = false;
    QByteArray action;
    for (const QByteArray &line : lines) {
        if (line == "SUBSYSTEM=power_supply")
            powerSupply = true;
        else if (line.startsWith("ACTION="))
            action = line.mid(7);
    }
    if (!powerSupply)
        return Uevent::Other;
    return action == "add" || action == "remove" ? Uevent::AddOrRemove : Uevent::Change;
}

void SysfsPowerSource::readUevents()
{
    // Every message waiting is read; one check answers them all.
    bool changed = false;
    for (;;) {
        char buffer[8192];
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(m_ueventFd, buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ENOBUFS) {
                // Messages were lost: anything may have changed.
                changed = true;
                m_listDue = true;
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                closeUevents();
            break;
        }
        if (got == 0) {
            // The other end is gone; the checks go on alone.
            closeUevents();
            break;
        }
        // On netlink only the kernel's own messages count.
        if (from.ss_family == AF_NETLINK &&
            reinterpret_cast<const sockaddr_nl *>(&from)->nl_pid != 0)
            continue;
        switch (classifyUevent(QByteArray::fromRawData(buffer, int(got)))) {
        case Uevent::Other:
            break;
        case Uevent::AddOrRemove:
            m_listDue = true;
            changed = true;
            break;
        case Uevent::Change:
            changed = true;
            break;
        }
    }
    if (changed)
        check();
}
