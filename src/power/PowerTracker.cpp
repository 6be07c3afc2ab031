#include "power/PowerTracker.h"

#include "platform/powersource/PowerSource.h"
#include "power/ChargeState.h"
#include "power/PowerSourceTransition.h"
#include "power/RunTimeText.h"

#include <QCoreApplication>
#include <QTime>

PowerTracker::PowerTracker(PowerSource &source, MessageLookup messages, ThresholdReader thresholds,
                           QObject *parent)
    : QObject(parent), SysInfo(source), battery_TMR(1000, false), m_messages(std::move(messages)),
      m_thresholds(std::move(thresholds))
{
    connect(&battery_TMR, &IntervalTimer::timeout, this, &PowerTracker::battery_TMR_Timer);
    connect(&SysInfo, &PowerSource::PowerStatusChanged, this,
            &PowerTracker::SysInfo_PowerStatusChanged);
}

void PowerTracker::say(const QString &key)
{
    emit speak(m_messages(key), key);
}

void PowerTracker::BatteryType(qint16 pomuTalkFlag, qint16 ForciblyFlag)
{
    const qint16 ac = SysInfo.ACStatus();
    const PowerSourceTransition::Step step =
        PowerSourceTransition::next(ac, PowerStatus, pomuTalkFlag, ForciblyFlag);
    if (!step.record)
        return;
    PowerStatus = ac;
    const quint64 recording = ++m_recordings;
    emit acStatusRecorded();
    emit logEntry(QStringLiteral("BatteryType:") + QString::number(PowerStatus) +
                  QStringLiteral("\r\n"));

    switch (step.counter) {
    case PowerSourceTransition::Run:
        battery_TMR.setEnabled(true);
        // Pending events (ticks, tray input, socket events) run here, before the announcement.
        QCoreApplication::processEvents();
        // A newer change of the source handled meanwhile has been recorded and announced:
        // this announcement would now be out of date, even when the source came back to
        // what it was, and would replace the newer one.
        if (m_recordings != recording)
            return;
        // A change noted meanwhile is handled next, with the newest reading: the move to
        // battery is announced only if that reading still says battery.
        if (m_changedMeanwhile && SysInfo.ACStatus() != ac)
            return;
        break;
    case PowerSourceTransition::Reset:
        battery_TMR.setEnabled(false);
        emit batteryTimeShown(RunTimeText::none());
        batteryTime = 0;
        ++m_resets;
        break;
    case PowerSourceTransition::Keep:
        return;
    }

    if (step.speak)
        say(step.key);
}

void PowerTracker::BatteryStat(qint16 pomuTalkFlag, qint16 pomuTalked)
{
    const PowerReadings now = SysInfo.readings();
    if (now.batteryStatus == BatteryStatMove)
        return;
    if (PowerStatus == LevelBands::kNoStatusRecorded) {
        PowerStatus = now.acStatus;
        emit acStatusRecorded();
    }

    const ChargeState::Step step = ChargeState::of(now.batteryStatus, now.osPlatform);
    if (!step.handled)
        return;
    // Only a caller asking for it has the charge state spoken; start-up does not.
    if (pomuTalkFlag == -1 && pomuTalked == 0)
        say(step.key);
    BatteryStatMove = step.move;
    if (!step.caption.isEmpty())
        emit batteryStatusShown(step.caption);
}

void PowerTracker::FirstBootMessage()
{
    say(PowerSourceTransition::greetingKey(SysInfo.ACStatus()));
}

void PowerTracker::BatteryRemainder(qint16 pomuTalkFlag)
{
    // The flag changes nothing: start-up is kept silent by PowerStatus being
    // kNoStatusRecorded.
    Q_UNUSED(pomuTalkFlag);
    const qint16 percent = SysInfo.BatteryLifePercent();
    if (percent == beforeBLP)
        return;

    const LevelBands::Verdict verdict =
        LevelBands::judge(percent, beforeBLP, PowerStatus, m_thresholds());
    if (!verdict.acts)
        return;
    if (verdict.announce) {
        say(verdict.key);
        beforeBLP = percent;
    }
    emit batteryStatusShown(verdict.caption);
}

void PowerTracker::battery_TMR_Timer()
{
    const quint64 run = m_resets;
    // The second is a wake-up a source that has to look at the hardware can share; what it
    // finds is handled like any power status event, before the second is counted.
    SysInfo.refresh();
    // Pending events run first, then the second is counted.
    QCoreApplication::processEvents();
    // Plugged in meanwhile: the counter was stopped and reset, and this second belongs to a
    // run on battery that has ended.
    if (m_resets != run)
        return;
    ++batteryTime;
    emit batteryTimeShown(RunTimeText::format(batteryTime));
}

void PowerTracker::SysInfo_PowerStatusChanged()
{
    // A change that comes while this handler lets pending events run is noted, and handled
    // once the handler is done, with the readings as they are then: the handlers never nest,
    // however fast the changes come.
    if (m_handling) {
        m_changedMeanwhile = true;
        return;
    }
    m_handling = true;
    do {
        m_changedMeanwhile = false;
        emit logEntry(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) +
                      QStringLiteral(" [電源状態変化] (SysInfo_PowerStatusChanged) \r\n"));
        emit logEntry(QStringLiteral("バッテリーステータス：") +
                      QString::number(SysInfo.BatteryStatus()) + QStringLiteral("\r\n"));
        BatteryType(-1, 0);
    } while (m_changedMeanwhile);
    m_handling = false;
}
