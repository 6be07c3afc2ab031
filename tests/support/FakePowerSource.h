#pragma once

#include "platform/powersource/PowerSource.h"

#include <functional>

// A power source whose readings a test sets; each change raises PowerStatusChanged.
class FakePowerSource : public PowerSource
{
    Q_OBJECT
public:
    explicit FakePowerSource(PowerReadings initial = {1, 1, 100, 1}) : m_readings(initial) {}

    PowerReadings readings() const override { return m_readings; }
    void refresh() override
    {
        ++refreshes;
        if (onRefresh)
            onRefresh();
    }
    // How often the program asked the source to look again, and what looking finds.
    int refreshes = 0;
    std::function<void()> onRefresh;

    void set(const PowerReadings &readings)
    {
        if (readings == m_readings)
            return;
        m_readings = readings;
        emit PowerStatusChanged();
    }
    void setAcStatus(qint16 value)
    {
        auto r = m_readings;
        r.acStatus = value;
        set(r);
    }
    void setBatteryStatus(qint16 value)
    {
        auto r = m_readings;
        r.batteryStatus = value;
        set(r);
    }
    void setPercent(qint16 value)
    {
        auto r = m_readings;
        r.percent = value;
        set(r);
    }
    // Changes a reading without raising the event, as between two samples.
    void setSilently(const PowerReadings &readings) { m_readings = readings; }

private:
    PowerReadings m_readings;
};
