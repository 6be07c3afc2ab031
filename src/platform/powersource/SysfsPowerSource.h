#pragma once

#include "platform/powersource/PowerMapping.h"
#include "platform/powersource/PowerSource.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

class QSocketNotifier;
class SupplyAttribute;

// Power readings from the kernel's power-supply folder, every supply combined as UPower
// combines them. The kernel's power_supply uevents bring plugging, unplugging and status
// changes in at once. Not every driver announces a change of capacity, and some firmware
// announces no change of its AC supply, so the readings are looked at again too: on battery
// each second of the run-time counter (refresh()), on external power every kChargingCheckMs
// while a battery charges and every kMainsCheckMs when nothing charges. These looks read only
// files held open (each battery's charge level and status, each external supply's online);
// a change of the power state found so is read again whole, from the same open files. The
// folder itself is listed only at start, when a supply disappears or appears, and every
// kListIntervalMs. Where no uevent
// can come, external power is checked whole every kDeafCheckMs, and the folder listed as often.
class SysfsPowerSource : public PowerSource
{
    Q_OBJECT
public:
    // On external power while a battery charges.
    static constexpr int kChargingCheckMs = 5000;
    // On battery, should no refresh() come (the run-time counter is not running). While the
    // counter's seconds come, the wake-up is moved on only once less than
    // kBatteryMoveOnBelowMs of it is left, not at every second: moving a timer costs about a
    // quarter of what the second's reading does.
    static constexpr int kBatteryCheckMs = 5000;
    static constexpr int kBatteryMoveOnBelowMs = 2500;
    // On external power with nothing charging: an unplugging the firmware does not announce.
    static constexpr int kMainsCheckMs = 5000;
    // On external power when no uevents can be heard: unplugging is found by looking.
    static constexpr int kDeafCheckMs = 5000;
    static constexpr int kListIntervalMs = 30000;

    explicit SysfsPowerSource(const QString &root = QStringLiteral("/sys/class/power_supply"),
                              QObject *parent = nullptr);
    ~SysfsPowerSource() override;

    PowerReadings readings() const override { return m_readings; }
    // Checks the readings now, while running. While uevents are heard, only the files held
    // open are read: each battery's charge level and status, each external supply's online.
    void refresh() override;

    // Whether the kernel's uevents reach this process's network namespace at all.
    static bool kernelUeventsArrive();

    // Listens for uevents where they arrive, reads the folder at once, then checks as above;
    // stop() ends both.
    void start();
    void stop();
    bool isRunning() const { return m_running; }
    // The wake-up armed for the next check, 0 when none is.
    int checkInterval() const { return m_timer.isActive() ? m_timer.interval() : 0; }

    // Reads the supplies now (listing the folder first when due); raises PowerStatusChanged
    // if a reading changed.
    void check();

    // How often the folder is listed again even though every listed supply is still there.
    void setListInterval(int intervalMs) { m_listIntervalMs = intervalMs; }
    // How many times the folder has been listed.
    int listings() const { return m_listings; }
    // How many times the files held open for the supplies listed now have been opened, and
    // read.
    int heldFileOpens() const;
    int heldFileReads() const;

    // Listens for uevents on fd (a datagram socket carrying uevent messages); takes
    // ownership. start() opens the kernel's own netlink socket; tests hand one end of a
    // socket pair instead.
    void listenForUevents(int fd);
    bool listensForUevents() const { return m_ueventFd >= 0; }

    // What one uevent message means here: the kernel's own ("ACTION@DEVPATH", then
    // KEY=VALUE lines) or one in udev's framing ("libudev", a header, the same lines).
    enum class Uevent { Other, Change, AddOrRemove };
    static Uevent classifyUevent(const QByteArray &message);

    // The values of every supply under root.
    static SysfsValues readValues(const QString &root);

private:
    // The files of one supply that are read, each opened on first use and kept open while
    // the supply is listed (a listing again keeps them), until stop().
    class HeldFiles
    {
    public:
        HeldFiles();
        ~HeldFiles();
        SupplyAttribute &file(const QByteArray &folder, const char *name, bool watched);
        void reopen(const QByteArray &name);
        void setLinksWatched(bool watched);
        int opens() const;
        int reads() const;

    private:
        std::vector<std::pair<const char *, std::shared_ptr<SupplyAttribute>>> m_files;
    };

    // A supply as listed: its folder, and which of the files read at each check it has.
    struct Listed {
        QByteArray folder;
        QByteArray type;
        bool deviceScope = false;
        bool battery = false;
        bool capacity = false;
        bool energy = false;
        bool charge = false;
        const char *voltage = nullptr; // the voltage file a charge is converted with
        int watch = -1;                // its folder's inotify watch, outside sysfs
        HeldFiles held;
    };
    // The supplies under root; those listed before keep the files they hold open.
    QList<Listed> listSupplies(const QString &root, const QList<Listed> &before);
    SupplyAttribute &heldFile(Listed &supply, const char *name);
    // The listed supplies' values, from the files held open; false when one of them has
    // disappeared.
    bool readListed(SysfsValues &values);
    // Only the held files, into the values of the last full read: levelChanged tells whether
    // a charge level differs, stateChanged whether a status or an online does. False when a
    // supply has disappeared.
    bool readHeld(SysfsValues &values, bool &levelChanged, bool &stateChanged);
    // refresh() while running; also the wake-up on external power with nothing charging.
    void lookAgain();
    void timerFired();
    void take(const SysfsValues &values);

    int listIntervalMs() const;
    void list();
    // Whether the supplies' folders under root are watched (outside sysfs).
    bool watchesFolders(const QString &root);
    void closeFolderWatch();
    // What the folders' watch told since the last look: the held files replaced or removed
    // are opened again at their next read. False when a supply's folder itself went.
    bool takeFolderEvents();
    void schedule();
    void readUevents();
    void closeUevents();

    QString m_root;
    QTimer m_timer;
    QDeadlineTimer m_timerDue; // when m_timer fires, kept here as it is cheaper to read
    PowerReadings m_readings;
    QList<Listed> m_listed;
    SysfsValues m_values; // as last read, in the order of m_listed
    QElapsedTimer m_sinceListing;
    int m_listIntervalMs = kListIntervalMs;
    int m_listings = 0;
    bool m_listDue = false;
    bool m_running = false;
    int m_ueventFd = -1;
    QSocketNotifier *m_ueventNotifier = nullptr;
    // Outside sysfs (a test bed's folder) the supplies' folders are watched for files
    // replaced or removed, instead of a look at each held file's links at every read.
    int m_folderWatch = -1;
};
