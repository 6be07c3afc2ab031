#pragma once

#include "platform/PowerMapping.h"
#include "platform/PowerSource.h"

#include <QTimer>

// Power readings from the kernel's power-supply folder, read again at a modest rate while
// running. Reads a few small files per check.
class SysfsPowerSource : public PowerSource
{
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 2000;

    explicit SysfsPowerSource(const QString &root = QStringLiteral("/sys/class/power_supply"),
                              QObject *parent = nullptr);

    PowerReadings readings() const override { return m_readings; }

    // Reads the folder at once, then every kCheckIntervalMs; stop() ends the checks.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // Reads the folder now; raises PowerStatusChanged if a reading changed.
    void check();

    // The values of the first Mains and the first Battery supply under root.
    static SysfsValues readValues(const QString &root);

private:
    QString m_root;
    QTimer m_timer;
    PowerReadings m_readings;
};
