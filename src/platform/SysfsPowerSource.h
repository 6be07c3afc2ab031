#pragma once

#include "platform/PowerMapping.h"
#include "platform/PowerSource.h"

#include <QElapsedTimer>
#include <QTimer>

class QSocketNotifier;

// Power readings from the kernel's power-supply folder. Not every driver announces a change,
// so the chosen supplies are read again at the sampling pace; the kernel's power_supply
// uevents, where they come, bring a change in at once. The folder itself is listed only at
// start, when a chosen supply disappears or appears, and every kListIntervalMs; a check
// between two listings reads four small files.
class SysfsPowerSource : public PowerSource
{
    Q_OBJECT
public:
    // The widget's design sampling time.
    static constexpr int kCheckIntervalMs = 500;
    // Used while the sampling ticks are stopped: power events still come.
    static constexpr int kStoppedCheckIntervalMs = 2000;
    // Shorter check intervals are taken as this: reading the files faster follows nothing.
    static constexpr int kShortestCheckIntervalMs = 100;
    static constexpr int kListIntervalMs = 30000;

    explicit SysfsPowerSource(const QString &root = QStringLiteral("/sys/class/power_supply"),
                              QObject *parent = nullptr);
    ~SysfsPowerSource() override;

    PowerReadings readings() const override { return m_readings; }
    void setSamplingInterval(int intervalMs) override;

    // Reads the folder at once, then at every check interval; stop() ends the checks.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    int checkInterval() const { return m_timer.interval(); }

    // Reads the chosen supplies now (listing the folder first when due); raises
    // PowerStatusChanged if a reading changed.
    void check();

    // How often the folder is listed again even though every chosen supply is still there.
    void setListInterval(int intervalMs) { m_listIntervalMs = intervalMs; }
    // How many times the folder has been listed.
    int listings() const { return m_listings; }

    // Listens for uevents on fd (a datagram socket carrying the kernel's uevent messages);
    // takes ownership. The constructor opens the kernel's own netlink socket; tests hand
    // one end of a socket pair instead.
    void listenForUevents(int fd);
    bool listensForUevents() const { return m_ueventFd >= 0; }

    // What one uevent message means here.
    enum class Uevent { Other, Change, AddOrRemove };
    static Uevent classifyUevent(const QByteArray &message);

    // The values of the first Mains and the first Battery supply under root.
    static SysfsValues readValues(const QString &root);

private:
    struct Chosen {
        QByteArray mains;   // folder of the first Mains supply, empty if none
        QByteArray battery; // folder of the first machine Battery supply, empty if none
    };
    static Chosen choose(const QString &root);
    // The chosen supplies' values; false when one of them has disappeared.
    static bool readChosen(const Chosen &chosen, SysfsValues &values);

    void list();
    void readUevents();
    void closeUevents();

    QString m_root;
    QTimer m_timer;
    PowerReadings m_readings;
    Chosen m_chosen;
    QElapsedTimer m_sinceListing;
    int m_listIntervalMs = kListIntervalMs;
    int m_listings = 0;
    bool m_listDue = false;
    int m_ueventFd = -1;
    QSocketNotifier *m_ueventNotifier = nullptr;
};
