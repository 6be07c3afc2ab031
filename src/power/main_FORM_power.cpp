/*
 * Keeps the main form's labels, tray tip and spoken messages in step with the power state read
 * from SysInfo. The handlers for source, charge state and percent compare a fresh reading with the
 * value last kept, let a rule class decide, and act on its answer. They share PowerStatus:
 * BatteryType records it, BatteryStat fills it in when none is recorded yet, and BatteryRemainder
 * judges levels with it. BatteryType also switches battery_TMR, whose ticks count the run time.
 */
#include "app/main_FORM.h"

#include "messaging/Pomu_Engine.h"
#include "platform/PowerSource.h"
#include "power/ChargeState.h"
#include "power/DisplayUpdate.h"
#include "power/LevelBands.h"
#include "power/PowerSourceTransition.h"
#include "power/RunTimeText.h"
#include "settings/config_FORM.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtMath>

void main_FORM::BatteryType(qint16 pomuTalkFlag, qint16 ForciblyFlag)
{
    const qint16 ac = SysInfo.ACStatus();
    const PowerSourceTransition::Step step =
        PowerSourceTransition::next(ac, PowerStatus, pomuTalkFlag, ForciblyFlag);
    if (!step.record)
        return;
    // Recorded before pending events run below, so that a nested change compares against this
    // status and the check after processEvents can notice it.
    PowerStatus = ac;
    DebugOut(QStringLiteral("BatteryType:") + QString::number(PowerStatus) +
             QStringLiteral("\r\n"));

    switch (step.counter) {
    case PowerSourceTransition::Run:
        battery_TMR.setEnabled(true);
        // Pending events (ticks, tray input, socket events) run here, before the announcement.
        QCoreApplication::processEvents();
        // A newer change of the source handled meanwhile has been recorded and announced:
        // this announcement would now be wrong, and would replace the newer one.
        if (PowerStatus != ac)
            return;
        break;
    case PowerSourceTransition::Reset:
        battery_TMR.setEnabled(false);
        DisplayUpdate::setText(batteryTime_LBL, RunTimeText::none());
        // Cleared here and not when the counter starts: the Run case counts on from whatever value
        // batteryTime holds.
        batteryTime = 0;
        break;
    // Returns before the announcement, so a step that keeps the counter is recorded and logged but
    // not spoken.
    case PowerSourceTransition::Keep:
        return;
    }

    if (step.speak)
        pomuEngine().SendScript(messageTable.text(step.key), QString());
}

void main_FORM::BatteryStat(qint16 pomuTalkFlag, qint16 pomuTalked)
{
    const PowerReadings now = SysInfo.readings();
    if (now.batteryStatus == BatteryStatMove)
        return;
    if (PowerStatus == LevelBands::kNoStatusRecorded)
        PowerStatus = now.acStatus;

    const ChargeState::Step step = ChargeState::of(now.batteryStatus, now.osPlatform);
    // An unhandled status leaves BatteryStatMove alone, so the next call looks at it again.
    if (!step.handled)
        return;
    // Only a caller asking for it has the charge state spoken; start-up does not.
    if (pomuTalkFlag == -1 && pomuTalked == 0)
        pomuEngine().SendScript(messageTable.text(step.key), QString());
    BatteryStatMove = step.move;
    if (!step.caption.isEmpty())
        DisplayUpdate::setText(batteryStatus_LBL, step.caption);
}

// Greets by the source of the moment and records nothing; PowerStatus and the run-time counter
// stay as they are.
void main_FORM::FirstBootMessage()
{
    const QString key = PowerSourceTransition::greetingKey(SysInfo.ACStatus());
    pomuEngine().SendScript(messageTable.text(key), QString());
}

void main_FORM::ToolTipMessage()
{
    const PowerReadings now = SysInfo.readings();
    switch (now.acStatus) {
    case 0:
        DisplayUpdate::setText(powerSource_LBL, QStringLiteral("内部電源"));
        break;
    case 1:
        DisplayUpdate::setText(powerSource_LBL, QStringLiteral("外部電源"));
        break;
    case 255:
        DisplayUpdate::setText(powerSource_LBL, QStringLiteral("不明"));
        break;
    default:
        break;
    }

    QString tip;
    // 255 stands for an unknown charge; the bar then takes its full width instead of being scaled
    // by that number.
    if (now.percent == 255) {
        DisplayUpdate::setWidth(bar_PCT, barBase_PCT->width());
        DisplayUpdate::setText(batteryLifePercent_LBL, QStringLiteral("不明"));
        tip = QStringLiteral("バッテリー残量：不明");
    } else {
        // The bar is a share of its base's width: 47 percent of 130 pixels gives 61.1, drawn as
        // 61.
        const double width = double(now.percent) / 100.0 * double(barBase_PCT->width());
        DisplayUpdate::setWidth(bar_PCT, qRound(width));
        const QString percent = QString::number(now.percent) + QStringLiteral("%");
        DisplayUpdate::setText(batteryLifePercent_LBL, percent);
        tip = QStringLiteral("バッテリー残量：") + percent;
    }
    if (trayIcon.setTip(tip))
        trayModify();
}

void main_FORM::BatteryRemainder(qint16 pomuTalkFlag)
{
    // The flag changes nothing: start-up is kept silent by PowerStatus being 999.
    Q_UNUSED(pomuTalkFlag);
    const qint16 percent = SysInfo.BatteryLifePercent();
    if (percent == beforeBLP)
        return;

    // The thresholds are the settings window's texts as they stand now.
    config_FORM *config = configForm();
    LevelBands::Thresholds thresholds;
    thresholds.text[LevelBands::Done] = config->batteryDone_TXT->text();
    thresholds.text[LevelBands::Lower] = config->batteryLower_TXT->text();
    thresholds.text[LevelBands::Medium] = config->batteryMedium_TXT->text();
    thresholds.text[LevelBands::Full] = config->batteryFull_TXT->text();

    const LevelBands::Verdict verdict =
        LevelBands::judge(percent, beforeBLP, PowerStatus, thresholds);
    if (!verdict.acts)
        return;
    if (verdict.announce) {
        pomuEngine().SendScript(messageTable.text(verdict.key), QString());
        // Kept only on an announcement, so later readings are judged against the last announced
        // percent: after one at 50, a silent 49 leaves beforeBLP at 50.
        beforeBLP = percent;
    }
    DisplayUpdate::setText(batteryStatus_LBL, verdict.caption);
}

void main_FORM::battery_TMR_Timer()
{
    // Pending events run first, then the second is counted.
    QCoreApplication::processEvents();
    ++batteryTime;
    DisplayUpdate::setText(batteryTime_LBL, RunTimeText::format(batteryTime));
}

void main_FORM::SysInfo_PowerStatusChanged()
{
    DebugOut(makeTime() + QStringLiteral(" [電源状態変化] (SysInfo_PowerStatusChanged) \r\n"));
    DebugOut(QStringLiteral("バッテリーステータス：") + QString::number(SysInfo.BatteryStatus()) +
             QStringLiteral("\r\n"));
    // Only the source is handled here; the battery status is just logged, and this handler calls
    // neither BatteryStat nor BatteryRemainder.
    BatteryType(-1, 0);
}
