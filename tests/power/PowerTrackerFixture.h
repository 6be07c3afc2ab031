#pragma once

#include "power/PowerTracker.h"
#include "support/FakePowerSource.h"
#include "support/SpokenScripts.h"

#include <QRegularExpression>

// The power state followed on a fake power source, with no widget: what it would show and
// log is kept, every script it hands over recorded in order. The thresholds are the
// settings window's design values unless a test changes them.
struct PowerTrackerFixture {
    explicit PowerTrackerFixture(PowerReadings readings = {1, 1, 100, 1}) : power(readings)
    {
        thresholds.text[LevelBands::Full] = QStringLiteral("100");
        thresholds.text[LevelBands::Medium] = QStringLiteral("50");
        thresholds.text[LevelBands::Lower] = QStringLiteral("10");
        thresholds.text[LevelBands::Done] = QStringLiteral("2");
        QObject::connect(&tracker, &PowerTracker::speak,
                         [this](const QString &script) { scripts.record(script); });
        QObject::connect(&tracker, &PowerTracker::batteryStatusShown,
                         [this](const QString &caption) { statusCaption = caption; });
        QObject::connect(&tracker, &PowerTracker::batteryTimeShown,
                         [this](const QString &text) { timeText = text; });
        QObject::connect(&tracker, &PowerTracker::logEntry,
                         [this](const QString &entry) { log += entry; });
    }

    QString spoken() { return scripts.spoken(); }

    // The values of the "BatteryType:" lines, in order.
    QStringList batteryTypeLines() const
    {
        QStringList values;
        static const QRegularExpression line(QStringLiteral("BatteryType:(-?\\d+)\\r\\n"));
        auto it = line.globalMatch(log);
        while (it.hasNext())
            values << it.next().captured(1);
        return values;
    }

    FakePowerSource power;
    MessageTable messages = SpokenScripts::keyedTable();
    LevelBands::Thresholds thresholds;
    int thresholdReads = 0;
    PowerTracker tracker{power, [this](const QString &key) { return messages.text(key); },
                         [this] {
                             ++thresholdReads;
                             return thresholds;
                         }};
    SpokenScripts scripts;
    // What batteryStatus_LBL and batteryTime_LBL would show, and the log.
    QString statusCaption = QStringLiteral("未調査");
    QString timeText = QStringLiteral("--:--:--");
    QString log;
};
