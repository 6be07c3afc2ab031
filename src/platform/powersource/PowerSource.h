#pragma once

#include "platform/powersource/PowerReadings.h"

#include <QObject>

// Where the program's knowledge of the power state comes from. Readings are kept
// current by the implementation, so taking one is cheap and never blocks.
class PowerSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual PowerReadings readings() const = 0;
    // The program is awake anyway (the run-time counter's second): a source that has to look
    // at the hardware for changes nobody announces looks now. Others ignore it.
    virtual void refresh() {}

    qint16 ACStatus() const { return readings().acStatus; }
    qint16 BatteryStatus() const { return readings().batteryStatus; }
    qint16 BatteryLifePercent() const { return readings().percent; }
    qint16 OSPlatform() const { return readings().osPlatform; }

signals:
    // Raised once for each change of any reading, on the GUI thread.
    void PowerStatusChanged();
};
