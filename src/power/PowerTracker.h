#pragma once

#include "power/IntervalTimer.h"
#include "power/LevelBands.h"

#include <QObject>
#include <QString>

#include <functional>

class PowerSource;

// The power state as the widget follows it: the source last recorded, the charge state and
// the level band last handled, and the run time on battery. It says what the widget shows
// and what the mascot is to say; it knows neither.
class PowerTracker : public QObject
{
    Q_OBJECT
public:
    using ThresholdReader = std::function<LevelBands::Thresholds()>;
    // The script kept under a message key ("InPowerSource", "BatteryFew", ...).
    using MessageLookup = std::function<QString(const QString &key)>;

    // messages: the message table's lookup, asked at each announcement; thresholds: the
    // user's four threshold texts as they stand, read only when the percent changed.
    PowerTracker(PowerSource &source, MessageLookup messages, ThresholdReader thresholds,
                 QObject *parent = nullptr);

    void BatteryType(qint16 pomuTalkFlag, qint16 ForciblyFlag);
    void BatteryStat(qint16 pomuTalkFlag, qint16 pomuTalked);
    void FirstBootMessage();
    void BatteryRemainder(qint16 pomuTalkFlag);
    void battery_TMR_Timer();
    void SysInfo_PowerStatusChanged();

    PowerSource &SysInfo;
    qint32 batteryTime = 0;
    // kNoStatusRecorded until an AC status is recorded after the reset in start-up; then the
    // last one.
    int PowerStatus = 0;
    qint16 BatteryStatMove = 0;
    qint16 beforeBLP = 0;
    // The run-time counter: ticks each second while on battery.
    IntervalTimer battery_TMR;

signals:
    // PowerStatus was recorded (the sampling tick reads it).
    void acStatusRecorded();
    // The caption of the charge state or level band (batteryStatus_LBL).
    void batteryStatusShown(const QString &caption);
    // The run time on battery (batteryTime_LBL).
    void batteryTimeShown(const QString &text);
    // A script for the mascot, and the message key it came from.
    void speak(const QString &script, const QString &key);
    // One log entry.
    void logEntry(const QString &entry);

private:
    void say(const QString &key);

    MessageLookup m_messages;
    ThresholdReader m_thresholds;
    // Counts the resets of the run-time counter, so that a tick knows whether one came
    // while it let pending events run.
    quint64 m_resets = 0;
    // Counts the AC statuses recorded, so that a move to battery knows whether a newer one
    // was recorded while it let pending events run.
    quint64 m_recordings = 0;
    // True while the power status handler runs; a change meanwhile only sets
    // m_changedMeanwhile.
    bool m_handling = false;
    bool m_changedMeanwhile = false;
};
