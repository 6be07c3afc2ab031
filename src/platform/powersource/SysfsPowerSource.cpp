#include "platform/powersource/SysfsPowerSource.h"

#include "platform/powersource/SupplyAttribute.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/netlink.h>
#include <linux/nsfs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The kernel's own uevent broadcasts (udev re-sends them on group 2, which is not used here).
constexpr unsigned kKernelUeventGroup = 1;
// The initial user namespace's inode number, the same on every boot.
constexpr ino_t kInitialUserNamespace = 0xEFFFFFFDU;

using Read = SupplyAttribute::Read;

std::optional<qint64> toNumber(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Reads one attribute into an optional number; false when the supply has disappeared.
bool readNumber(SupplyAttribute &file, std::optional<qint64> &number)
{
    QByteArray text;
    const Read read = file.read(text);
    number = read == Read::Value ? toNumber(text) : std::nullopt;
    return read != Read::Gone;
}

bool readFlag(SupplyAttribute &file, std::optional<bool> &flag)
{
    std::optional<qint64> number;
    const bool there = readNumber(file, number);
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
    connect(&m_timer, &QTimer::timeout, this, &SysfsPowerSource::timerFired);
    list();
    readListed(m_values);
    m_readings = PowerMapping::fromSysfs(m_values);
}

SysfsPowerSource::~SysfsPowerSource()
{
    closeUevents();
    closeFolderWatch();
}

void SysfsPowerSource::refresh()
{
    if (m_running)
        lookAgain();
}

void SysfsPowerSource::lookAgain()
{
    // Without uevents nothing else tells of a change; a listing due reads everything anyway.
    if (!listensForUevents() || m_listDue || m_sinceListing.hasExpired(listIntervalMs())) {
        check();
        return;
    }
    // Into the values of the last full read. A supply gone is listed again; a plugging or an
    // unplugging nobody announced is read again whole, as its uevent would have had it read.
    bool levelChanged = false;
    bool stateChanged = false;
    if (!readHeld(m_values, levelChanged, stateChanged) || stateChanged) {
        check();
        return;
    }
    if (levelChanged)
        take(m_values);
    else
        schedule();
}

void SysfsPowerSource::timerFired()
{
    const qint16 status = m_readings.batteryStatus;
    if (m_readings.acStatus == 1 && status < 128 && (status & 8))
        check(); // while charging, everything
    else
        lookAgain();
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
    // A supply may come or go while stopped. The files held open are let go.
    m_listDue = true;
    for (Listed &supply : m_listed)
        supply.held = HeldFiles();
    closeFolderWatch();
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
    if (!readListed(values)) {
        list();
        readListed(values);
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
    const bool battery = status != 128;
    int interval = 0;
    if (!m_running)
        interval = 0;
    else if (m_readings.acStatus != 1)
        interval = kBatteryCheckMs;
    else if (charging)
        interval = kChargingCheckMs;
    else if (!listensForUevents())
        interval = kDeafCheckMs;
    else if (battery)
        interval = kMainsCheckMs; // without a battery an unplugging leaves nothing to show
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
    // What the watch told of the files carried over is taken first.
    if (m_folderWatch >= 0)
        takeFolderEvents();
    m_listed = listSupplies(m_root, m_listed);
    m_sinceListing.start();
    m_listDue = false;
    ++m_listings;
}

bool SysfsPowerSource::watchesFolders(const QString &root)
{
    // The kernel's files are never replaced; a test bed that passes for sysfs by its magic
    // number has each held file's links looked at instead.
    struct statfs system;
    if (::statfs(QFile::encodeName(root).constData(), &system) == 0 &&
        system.f_type == SYSFS_MAGIC) {
        closeFolderWatch();
        return false;
    }
    if (m_folderWatch < 0)
        m_folderWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return m_folderWatch >= 0;
}

void SysfsPowerSource::closeFolderWatch()
{
    if (m_folderWatch >= 0)
        ::close(m_folderWatch);
    m_folderWatch = -1;
}

bool SysfsPowerSource::takeFolderEvents()
{
    bool there = true;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_folderWatch, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return there;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                for (Listed &supply : m_listed)
                    supply.held = HeldFiles();
                continue;
            }
            for (Listed &supply : m_listed) {
                if (supply.watch != event->wd)
                    continue;
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                    there = false;
                else if (event->len > 0)
                    supply.held.reopen(QByteArray(event->name));
            }
        }
    }
}

QList<SysfsPowerSource::Listed> SysfsPowerSource::listSupplies(const QString &root,
                                                               const QList<Listed> &before)
{
    QList<Listed> listed;
    const bool watch = watchesFolders(root);
    // Sorted by name, so the supplies come in the same order at every listing.
    const QStringList supplies =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : supplies) {
        Listed supply;
        supply.folder = QFile::encodeName(root + QLatin1Char('/') + name);
        // Watched before any of its files is opened, so that no replacement goes untold.
        if (watch)
            supply.watch = ::inotify_add_watch(m_folderWatch, supply.folder.constData(),
                                               IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        // A supply listed before keeps its files open.
        for (const Listed &earlier : before) {
            if (earlier.folder == supply.folder)
                supply.held = earlier.held;
        }
        supply.held.setLinksWatched(supply.watch >= 0);
        QByteArray type, scope;
        if (heldFile(supply, "type").read(type) != Read::Value)
            type.clear();
        supply.type = type;
        // A mouse's or a headset's supply does not power the machine: it is never read.
        if (supply.type.isEmpty() ||
            (heldFile(supply, "scope").read(scope) == Read::Value && scope == "Device"))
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
                    readNumber(heldFile(supply, file), volts);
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

SupplyAttribute &SysfsPowerSource::heldFile(Listed &supply, const char *name)
{
    return supply.held.file(supply.folder, name, supply.watch >= 0);
}

bool SysfsPowerSource::readListed(SysfsValues &values)
{
    values = SysfsValues();
    if (m_folderWatch >= 0 && !takeFolderEvents())
        return false;
    bool there = true;
    for (Listed &supply : m_listed) {
        SysfsSupply read;
        read.type = supply.type;
        if (!supply.battery) {
            there = readFlag(heldFile(supply, "online"), read.online) && there;
            values.supplies.append(read);
            continue;
        }
        there = readFlag(heldFile(supply, "present"), read.present) && there;
        QByteArray status;
        there = heldFile(supply, "status").read(status) != Read::Gone && there;
        read.status = QString::fromLatin1(status);
        if (supply.capacity)
            there = readNumber(heldFile(supply, "capacity"), read.capacity) && there;
        if (supply.energy) {
            there = readNumber(heldFile(supply, "energy_now"), read.energyNow) && there;
            there = readNumber(heldFile(supply, "energy_full"), read.energyFull) && there;
        }
        if (supply.charge) {
            there = readNumber(heldFile(supply, "charge_now"), read.chargeNow) && there;
            there = readNumber(heldFile(supply, "charge_full"), read.chargeFull) && there;
            if (supply.voltage)
                there = readNumber(heldFile(supply, supply.voltage), read.voltage) && there;
        }
        values.supplies.append(read);
    }
    return there;
}

bool SysfsPowerSource::readHeld(SysfsValues &values, bool &levelChanged, bool &stateChanged)
{
    const auto readLevel = [&levelChanged](SupplyAttribute &file, std::optional<qint64> &number) {
        std::optional<qint64> now;
        const bool there = readNumber(file, now);
        levelChanged = levelChanged || now != number;
        number = now;
        return there;
    };
    if (values.supplies.size() != m_listed.size())
        return false;
    if (m_folderWatch >= 0 && !takeFolderEvents())
        return false;
    // One battery reads its capacity where it has one (as UPower does). Several are summed by
    // energy (or charge) when any of them gives one, by the last full read, and only else by
    // their capacities: each second reads just the one file per battery the sum takes. The
    // files are kept open from one second to the next.
    int batteries = 0;
    bool byEnergy = false;
    for (int i = 0; i < m_listed.size(); ++i) {
        if (!m_listed[i].battery)
            continue;
        ++batteries;
        const SysfsSupply &last = values.supplies[i];
        if (last.present && !*last.present)
            continue; // an empty bay is not summed
        if ((m_listed[i].energy && last.energyFull && *last.energyFull > 0) ||
            (m_listed[i].charge && last.chargeFull && *last.chargeFull > 0))
            byEnergy = true;
    }
    bool there = true;
    for (int i = 0; i < m_listed.size(); ++i) {
        Listed &supply = m_listed[i];
        SysfsSupply &read = values.supplies[i];
        if (!supply.battery) {
            std::optional<qint64> number;
            there = readNumber(heldFile(supply, "online"), number) && there;
            const std::optional<bool> online =
                number ? std::optional<bool>(*number != 0) : std::nullopt;
            stateChanged = stateChanged || online != read.online;
            read.online = online;
            continue;
        }
        QByteArray text;
        const Read got = heldFile(supply, "status").read(text);
        there = got != Read::Gone && there;
        const QString status = got == Read::Value ? QString::fromLatin1(text) : QString();
        stateChanged = stateChanged || status != read.status;
        read.status = status;
        const bool byCapacity = supply.capacity && (batteries == 1 || !byEnergy);
        if (byCapacity)
            there = readLevel(heldFile(supply, "capacity"), read.capacity) && there;
        else if (supply.energy)
            there = readLevel(heldFile(supply, "energy_now"), read.energyNow) && there;
        else if (supply.charge)
            there = readLevel(heldFile(supply, "charge_now"), read.chargeNow) && there;
    }
    return there;
}

int SysfsPowerSource::heldFileOpens() const
{
    int opens = 0;
    for (const Listed &supply : m_listed)
        opens += supply.held.opens();
    return opens;
}

int SysfsPowerSource::heldFileReads() const
{
    int reads = 0;
    for (const Listed &supply : m_listed)
        reads += supply.held.reads();
    return reads;
}

SysfsPowerSource::HeldFiles::HeldFiles() = default;
SysfsPowerSource::HeldFiles::~HeldFiles() = default;

SupplyAttribute &SysfsPowerSource::HeldFiles::file(const QByteArray &folder, const char *name,
                                                   bool watched)
{
    for (const auto &held : m_files) {
        if (std::strcmp(held.first, name) == 0)
            return *held.second;
    }
    m_files.emplace_back(name, std::make_shared<SupplyAttribute>(folder, name));
    m_files.back().second->setLinksWatched(watched);
    return *m_files.back().second;
}

void SysfsPowerSource::HeldFiles::setLinksWatched(bool watched)
{
    for (const auto &held : m_files)
        held.second->setLinksWatched(watched);
}

void SysfsPowerSource::HeldFiles::reopen(const QByteArray &name)
{
    for (const auto &held : m_files) {
        if (name == held.first)
            held.second->reopen();
    }
}

int SysfsPowerSource::HeldFiles::opens() const
{
    int opens = 0;
    for (const auto &held : m_files)
        opens += held.second->opens();
    return opens;
}

int SysfsPowerSource::HeldFiles::reads() const
{
    int reads = 0;
    for (const auto &held : m_files)
        reads += held.second->reads();
    return reads;
}

SysfsValues SysfsPowerSource::readValues(const QString &root)
{
    const SysfsPowerSource source(root);
    return source.m_values;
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
