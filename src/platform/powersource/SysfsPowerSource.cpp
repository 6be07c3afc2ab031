#include "platform/powersource/SysfsPowerSource.h"

#include "platform/powersource/SupplyAttribute.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/nsfs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel's own uevent broadcasts (udev re-sends them on group 2, which is not used here).
constexpr unsigned kKernelUeventGroup = 1;
// The initial user namespace's inode number, the same on every boot.
constexpr ino_t kInitialUserNamespace = 0xEFFFFFFDU;

using Read = SupplyAttribute::Read;

Read readAttribute(const QByteArray &supply, const char *name, QByteArray &value)
{
    return SupplyAttribute::readOnce(supply, name, value);
}

QByteArray attribute(const QByteArray &supply, const char *name)
{
    QByteArray value;
    return readAttribute(supply, name, value) == Read::Value ? value : QByteArray();
}

std::optional<qint64> toNumber(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Reads one attribute into an optional number; false when the supply has disappeared.
bool readNumber(const QByteArray &supply, const char *name, std::optional<qint64> &number)
{
    QByteArray text;
    const Read read = readAttribute(supply, name, text);
    number = read == Read::Value ? toNumber(text) : std::nullopt;
    return read != Read::Gone;
}

// The same from a file kept open.
bool readNumber(SupplyAttribute &file, std::optional<qint64> &number)
{
    QByteArray text;
    const Read read = file.read(text);
    number = read == Read::Value ? toNumber(text) : std::nullopt;
    return read != Read::Gone;
}

bool readFlag(const QByteArray &supply, const char *name, std::optional<bool> &flag)
{
    std::optional<qint64> number;
    const bool there = readNumber(supply, name, number);
    flag = number ? std::optional<bool>(*number != 0) : std::nullopt;
    return there;
}

bool hasAttribute(const QByteArray &supply, const char *name)
{
    return ::access((supply + '/' + name).constData(), F_OK) == 0;
}

// The files a battery's voltage may be read from, in the order UPower takes them.
constexpr const char *kVoltageFiles[] = {"voltage_max_design", "voltage_min_design",
                                         "voltage_present", "voltage_now"};
constexpr qint64 kLeastVoltage = 1000000; // µV: below 1 V a file holds no real voltage

// udev's framing of a uevent (what umockdev's test beds and udev itself send): "libudev\0",
// a magic number, then the header's size and where the KEY=VALUE lines lie, in host order.
constexpr char kUdevPrefix[] = "libudev";
constexpr int kUdevHeaderMinimum = 24;

} // namespace

SysfsPowerSource::SysfsPowerSource(const QString &root, QObject *parent)
    : PowerSource(parent), m_root(root)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SysfsPowerSource::check);
    list();
    readListed(m_listed, m_values);
    m_readings = PowerMapping::fromSysfs(m_values);
}

SysfsPowerSource::~SysfsPowerSource()
{
    closeUevents();
}

void SysfsPowerSource::refresh()
{
    if (!m_running)
        return;
    // Without uevents nothing else tells of a change; a listing due reads everything anyway.
    if (!listensForUevents() || m_listDue || m_sinceListing.hasExpired(listIntervalMs())) {
        check();
        return;
    }
    // Into the values of the last full read; one that fails is read again whole.
    bool changed = false;
    if (!readLevels(m_values, changed)) {
        check(); // a supply went: listed again
        return;
    }
    if (changed)
        take(m_values);
    else
        schedule();
}

bool SysfsPowerSource::kernelUeventsArrive()
{
    // The kernel broadcasts uevents only into network namespaces owned by the initial user
    // namespace: a rootless container's or a sandbox's network of its own hears none, and a
    // socket there would wait in silence.
    const int net = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (net < 0)
        return true;
    const int owner = ::ioctl(net, NS_GET_USERNS);
    ::close(net);
    // Refused when the owner lies above this process's own user namespace: the host's.
    if (owner < 0)
        return true;
    struct stat status;
    const bool initial = ::fstat(owner, &status) != 0 || status.st_ino == kInitialUserNamespace;
    ::close(owner);
    return initial;
}

void SysfsPowerSource::start()
{
    if (!listensForUevents() && kernelUeventsArrive()) {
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
    m_running = true;
    check();
}

void SysfsPowerSource::stop()
{
    m_running = false;
    m_timer.stop();
    closeUevents();
    // A supply may come or go while stopped. The level files held open are let go.
    m_listDue = true;
    for (Listed &supply : m_listed)
        supply.levels = LevelFiles();
}

int SysfsPowerSource::listIntervalMs() const
{
    // Without uevents a supply that comes (a battery put back) is found only by looking.
    return listensForUevents() ? m_listIntervalMs : std::min(m_listIntervalMs, kDeafCheckMs);
}

void SysfsPowerSource::check()
{
    if (m_listDue || m_sinceListing.hasExpired(listIntervalMs()))
        list();
    SysfsValues values;
    if (!readListed(m_listed, values)) {
        list();
        readListed(m_listed, values);
    }
    take(values);
}

void SysfsPowerSource::take(const SysfsValues &values)
{
    m_values = values;
    const PowerReadings now = PowerMapping::fromSysfs(values);
    const bool changed = now != m_readings;
    m_readings = now;
    schedule();
    if (changed)
        emit PowerStatusChanged();
}

void SysfsPowerSource::schedule()
{
    // On battery the run-time counter's second brings refresh(): this wake-up is only armed
    // for when it does not come.
    const qint16 status = m_readings.batteryStatus;
    const bool charging = status < 128 && (status & 8);
    int interval = 0;
    if (!m_running)
        interval = 0;
    else if (m_readings.acStatus != 1)
        interval = kBatteryCheckMs;
    else if (charging)
        interval = kChargingCheckMs;
    else if (!listensForUevents())
        interval = kDeafCheckMs;
    if (interval <= 0) {
        m_timer.stop();
        return;
    }
    if (interval == kBatteryCheckMs && m_timer.isActive() && m_timer.interval() == interval &&
        m_timerDue.remainingTime() >= kBatteryMoveOnBelowMs)
        return;
    m_timer.start(interval);
    m_timerDue.setRemainingTime(interval);
}

void SysfsPowerSource::list()
{
    m_listed = listSupplies(m_root);
    m_sinceListing.start();
    m_listDue = false;
    ++m_listings;
}

QList<SysfsPowerSource::Listed> SysfsPowerSource::listSupplies(const QString &root)
{
    QList<Listed> listed;
    // Sorted by name, so the supplies come in the same order at every listing.
    const QStringList supplies =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : supplies) {
        Listed supply;
        supply.folder = QFile::encodeName(root + QLatin1Char('/') + name);
        supply.type = attribute(supply.folder, "type");
        // A mouse's or a headset's supply does not power the machine: it is never read.
        if (supply.type.isEmpty() || attribute(supply.folder, "scope") == "Device")
            continue;
        supply.battery = supply.type == "Battery";
        if (supply.battery) {
            supply.capacity = hasAttribute(supply.folder, "capacity");
            supply.energy = hasAttribute(supply.folder, "energy_now") &&
                            hasAttribute(supply.folder, "energy_full");
            supply.charge = !supply.energy && hasAttribute(supply.folder, "charge_now") &&
                            hasAttribute(supply.folder, "charge_full");
            if (supply.charge) {
                for (const char *file : kVoltageFiles) {
                    std::optional<qint64> volts;
                    readNumber(supply.folder, file, volts);
                    if (volts && *volts > kLeastVoltage) {
                        supply.voltage = file;
                        break;
                    }
                }
            }
        }
        listed.append(supply);
    }
    return listed;
}

bool SysfsPowerSource::readListed(const QList<Listed> &listed, SysfsValues &values)
{
    values = SysfsValues();
    bool there = true;
    for (const Listed &supply : listed) {
        SysfsSupply read;
        read.type = supply.type;
        const QByteArray &folder = supply.folder;
        if (!supply.battery) {
            there = readFlag(folder, "online", read.online) && there;
            values.supplies.append(read);
            continue;
        }
        there = readFlag(folder, "present", read.present) && there;
        QByteArray status;
        there = readAttribute(folder, "status", status) != Read::Gone && there;
        read.status = QString::fromLatin1(status);
        if (supply.capacity)
            there = readNumber(folder, "capacity", read.capacity) && there;
        if (supply.energy) {
            there = readNumber(folder, "energy_now", read.energyNow) && there;
            there = readNumber(folder, "energy_full", read.energyFull) && there;
        }
        if (supply.charge) {
            there = readNumber(folder, "charge_now", read.chargeNow) && there;
            there = readNumber(folder, "charge_full", read.chargeFull) && there;
            if (supply.voltage)
                there = readNumber(folder, supply.voltage, read.voltage) && there;
        }
        values.supplies.append(read);
    }
    return there;
}

bool SysfsPowerSource::readLevels(SysfsValues &values, bool &changed)
{
    const auto readLevel = [&changed](SupplyAttribute &file, std::optional<qint64> &number) {
        std::optional<qint64> now;
        const bool there = readNumber(file, now);
        changed = changed || now != number;
        number = now;
        return there;
    };
    if (values.supplies.size() != m_listed.size())
        return false;
    int batteries = 0;
    for (const Listed &supply : std::as_const(m_listed))
        batteries += supply.battery ? 1 : 0;
    // One battery reads its capacity where it has one (as UPower does); several are summed
    // by energy or charge. The files are kept open from one second to the next.
    bool there = true;
    for (int i = 0; i < m_listed.size(); ++i) {
        Listed &supply = m_listed[i];
        if (!supply.battery)
            continue;
        SysfsSupply &read = values.supplies[i];
        const bool byCapacity = supply.capacity && batteries == 1;
        if (supply.capacity)
            there =
                readLevel(supply.levels.file(supply.folder, "capacity"), read.capacity) && there;
        if (supply.energy && !byCapacity)
            there =
                readLevel(supply.levels.file(supply.folder, "energy_now"), read.energyNow) && there;
        if (supply.charge && !byCapacity)
            there =
                readLevel(supply.levels.file(supply.folder, "charge_now"), read.chargeNow) && there;
    }
    return there;
}

int SysfsPowerSource::levelFileOpens() const
{
    int opens = 0;
    for (const Listed &supply : m_listed)
        opens += supply.levels.opens();
    return opens;
}

SysfsPowerSource::LevelFiles::LevelFiles() = default;
SysfsPowerSource::LevelFiles::~LevelFiles() = default;

SupplyAttribute &SysfsPowerSource::LevelFiles::file(const QByteArray &folder, const char *name)
{
    for (const auto &held : m_files) {
        if (std::strcmp(held.first, name) == 0)
            return *held.second;
    }
    m_files.emplace_back(name, std::make_shared<SupplyAttribute>(folder, name));
    return *m_files.back().second;
}

int SysfsPowerSource::LevelFiles::opens() const
{
    int opens = 0;
    for (const auto &held : m_files)
        opens += held.second->opens();
    return opens;
}

SysfsValues SysfsPowerSource::readValues(const QString &root)
{
    SysfsValues values;
    readListed(listSupplies(root), values);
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
    QByteArray lines = message;
    if (message.startsWith(QByteArray(kUdevPrefix, sizeof kUdevPrefix))) {
        // The lines lie where the header says, if that is inside the message.
        if (message.size() < kUdevHeaderMinimum)
            return Uevent::Other;
        quint32 offset = 0, length = 0;
        std::memcpy(&offset, message.constData() + 16, sizeof offset);
        std::memcpy(&length, message.constData() + 20, sizeof length);
        if (offset < quint32(kUdevHeaderMinimum) || offset > quint32(message.size()) ||
            length > quint32(message.size()) - offset)
            return Uevent::Other;
        lines = message.mid(int(offset), int(length));
    } else if (!message.left(message.indexOf('\0')).contains('@')) {
        // The kernel's own: "ACTION@DEVPATH" comes first.
        return Uevent::Other;
    }
    bool powerSupply = false;
    QByteArray action;
    for (const QByteArray &line : lines.split('\0')) {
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
    else
        schedule(); // a source gone leaves the checks alone to follow the hardware
}
