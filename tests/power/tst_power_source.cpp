/*
 * Checks how the tracker follows the power source: the record of mains or battery, the run-time
 * counter, the battery status, and what is spoken and logged for each. A change made on the fake
 * source reaches the tracker as an event, and the tracker compares it with PowerStatus, so most
 * tests first call BatteryType() to record a starting point. Moving to battery and the counter's
 * tick both let pending events run halfway through, and several tests queue a change for just that
 * moment. battery_TMR_Timer() is called directly, so no test waits for real seconds.
 */
#include "PowerTrackerFixture.h"
#include "power/IntervalTimer.h"
#include "power/RunTimeText.h"
#include "support/FormLabel.h"
#include "support/WidgetFixture.h"

#include <QLabel>
#include <QtTest>

namespace {
// Runs fn at the next turn of the event loop.
template <typename F> void atNextTurn(QObject *context, F fn)
{
    // A queued call runs only when something processes events, so the moment at which fn runs
    // shows where the tracker yields.
    QMetaObject::invokeMethod(context, fn, Qt::QueuedConnection);
}
} // namespace

class tst_power_source : public QObject
{
    Q_OBJECT
private slots:
    void batteryType_data();
    void batteryType();
    void powerEventLogLines();
    void internalPowerYieldsBeforeAnnouncing();
    void externalPowerDoesNotYield();
    void runTimeTick_data();
    void runTimeTick();
    void runTimeTickYieldsBeforeCounting();
    void runTimeTickAfterPluggedInDuringTheYield_data();
    void runTimeTickAfterPluggedInDuringTheYield();
    void runTimeShownOnTheWidget();
    void runTimeTickLooksAtTheSource_data();
    void runTimeTickLooksAtTheSource();
    void batteryStat_data();
    void batteryStat();
    void firstBootMessage_data();
    void firstBootMessage();
    void startUpOnBattery();
};

void tst_power_source::batteryType_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("startTalkFlag");
    // PowerStatus reset to 999 after the start-up call, as start-up does.
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QList<int>>("events");
    // Per event: the key handed over (empty: none), and the run-time timer after it.
    QTest::addColumn<QStringList>("spoken");
    QTest::addColumn<QList<bool>>("timerAfter");
    QTest::addColumn<bool>("timerAtEnd");
    QTest::addColumn<int>("countAtEnd");
    QTest::addColumn<QString>("labelAtEnd");
    QTest::addColumn<QStringList>("logged");

    // Before the start-up call the counter holds 42 and the label shows it.
    const QString counting = QStringLiteral("00:00:42");
    const QString none = RunTimeText::none();

    // Starting on battery turns the timer on but leaves the counter and its label as they were; it
    // is starting on mains, in the next row, that clears both.
    QTest::newRow("forced start-up, internal")
        << 0 << 0 << false << QList<int>{} << QStringList{} << QList<bool>{} << true << 42
        << counting << QStringList{"0"};
    QTest::newRow("forced start-up, external")
        << 1 << 0 << false << QList<int>{} << QStringList{} << QList<bool>{} << false << 0 << none
        << QStringList{"1"};
    // An unknown source stops short of either action: the timer is not started and the 42 is not
    // cleared.
    QTest::newRow("forced start-up, unknown")
        << 255 << 0 << false << QList<int>{} << QStringList{} << QList<bool>{} << false << 42
        << counting << QStringList{"255"};
    QTest::newRow("forced with the talk flag set speaks nothing")
        << 0 << -1 << false << QList<int>{} << QStringList{} << QList<bool>{} << true << 42
        << counting << QStringList{"0"};
    // The counter is already 0 from the start on mains. The label still shows no run time, since
    // it is the first tick that writes one.
    QTest::newRow("1 to 0") << 1 << 0 << false << QList<int>{0} << QStringList{"InPowerSource"}
                            << QList<bool>{true} << true << 0 << none << QStringList{"1", "0"};
    QTest::newRow("0 to 1") << 0 << 0 << false << QList<int>{1} << QStringList{"OutPowerSource"}
                            << QList<bool>{false} << false << 0 << none << QStringList{"0", "1"};
    // 255 is recorded and logged, but neither stops the timer nor resets the count. The return to
    // 0 is again a change from 255, so it is announced even though the run simply goes on with 42.
    QTest::newRow("0 to 255 to 0")
        << 0 << 0 << false << QList<int>{255, 0} << QStringList{"", "InPowerSource"}
        << QList<bool>{true, true} << true << 42 << counting << QStringList{"0", "255", "0"};
    QTest::newRow("1 to 255 to 1")
        << 1 << 0 << false << QList<int>{255, 1} << QStringList{"", "OutPowerSource"}
        << QList<bool>{false, false} << false << 0 << none << QStringList{"1", "255", "1"};
    QTest::newRow("unchanged external")
        << 1 << 0 << false << QList<int>{1} << QStringList{""} << QList<bool>{false} << false << 0
        << none << QStringList{"1"};
    // Neither event changes the source, so "BatteryType:" appears once, from the start-up call.
    QTest::newRow("unchanged internal")
        << 0 << 0 << false << QList<int>{0, 0} << QStringList{"", ""} << QList<bool>{true, true}
        << true << 42 << counting << QStringList{"0"};
    // AC status 7 is treated like 255: recorded and logged, with nothing spoken and the timer left
    // off.
    QTest::newRow("other AC status")
        << 1 << 0 << false << QList<int>{7} << QStringList{""} << QList<bool>{false} << false << 0
        << none << QStringList{"1", "7"};
    // With 999 recorded, the same source no longer matches the record, so it is logged a second
    // time and announced.
    QTest::newRow("999 then the same source announces it")
        << 1 << 0 << true << QList<int>{1} << QStringList{"OutPowerSource"} << QList<bool>{false}
        << false << 0 << none << QStringList{"1", "1"};
}

void tst_power_source::batteryType()
{
    QFETCH(int, start);
    QFETCH(int, startTalkFlag);
    QFETCH(bool, reset);
    QFETCH(QList<int>, events);
    QFETCH(QStringList, spoken);
    QFETCH(QList<bool>, timerAfter);
    QFETCH(bool, timerAtEnd);
    QFETCH(int, countAtEnd);
    QFETCH(QString, labelAtEnd);
    QFETCH(QStringList, logged);

    PowerTrackerFixture f({qint16(start), 1, 80, 1});
    PowerTracker &form = f.tracker;
    // Preset to a value that start-up would not produce, so that a cleared counter can be told
    // from one left alone.
    form.batteryTime = 42;
    f.timeText = QStringLiteral("00:00:42");

    // The start-up form of the call: it records and logs the source and sets the timer, but speaks
    // in none of the rows, whatever the first argument is.
    form.BatteryType(qint16(startTalkFlag), -1);
    QCOMPARE(f.spoken(), QString());
    QCOMPARE(form.PowerStatus, start);
    if (reset)
        form.PowerStatus = LevelBands::kNoStatusRecorded;

    for (int i = 0; i < events.size(); ++i) {
        // The battery status changes too, so that every step raises the event.
        f.power.set({qint16(events.at(i)), qint16(i % 2 == 0 ? 2 : 1), 80, 1});
        QCOMPARE(f.spoken(), spoken.at(i));
        // Looked at after every event, since the end state alone would not show a timer that
        // stopped and started again in between.
        QCOMPARE(form.battery_TMR.isEnabled(), timerAfter.at(i));
    }
    QCOMPARE(form.battery_TMR.isEnabled(), timerAtEnd);
    QCOMPARE(form.batteryTime, countAtEnd);
    QCOMPARE(f.timeText, labelAtEnd);
    QCOMPARE(f.batteryTypeLines(), logged);
    // The heading is logged for every event, unlike the "BatteryType:" line, which needs a change
    // of source.
    QCOMPARE(f.log.count(QStringLiteral("(SysInfo_PowerStatusChanged)")), qsizetype(events.size()));
}

// Pins the exact text of the log: a time, the event's heading, the battery status, and the source
// line when the source has changed.
void tst_power_source::powerEventLogLines()
{
    PowerTrackerFixture f({1, 1, 80, 1});
    PowerTracker &form = f.tracker;
    form.BatteryType(0, -1);
    // Drops the "BatteryType:1" line of the start-up call, so that the anchored pattern below sees
    // the event alone.
    f.log.clear();

    f.power.set({0, 6, 80, 1});
    const QRegularExpression expected(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\[電源状態変化\\] \\(SysInfo_PowerStatusChanged\\) "
                       "\\r\\nバッテリーステータス：6\\r\\nBatteryType:0\\r\\n$"));
    QVERIFY2(expected.match(f.log).hasMatch(), qPrintable(f.log));

    // A change that leaves the source alone writes just the two lines.
    f.log.clear();
    // The AC status stays 0 and the battery status goes from 6 to 255: an event, but no change of
    // source.
    f.power.set({0, 255, 80, 1});
    const QString log = f.log;
    QVERIFY2(log.endsWith(QStringLiteral(" [電源状態変化] (SysInfo_PowerStatusChanged) \r\n"
                                         "バッテリーステータス：255\r\n")),
             qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("BatteryType:")));
}

// Pins the order of steps on a move to battery: record the status, start the timer, let pending
// events run, then speak. Code that runs during the yield therefore already sees the new state,
// and a newer change can still come before the announcement.
void tst_power_source::internalPowerYieldsBeforeAnnouncing()
{
    PowerTrackerFixture f({1, 1, 80, 1});
    PowerTracker &form = f.tracker;
    form.BatteryType(0, -1);

    bool ran = false;
    int statusThen = -1;
    bool timerThen = false;
    QString spokenThen = QStringLiteral("unset");
    // Takes a snapshot at the yield; the locals start with values the tracker would not give, so a
    // snapshot never taken cannot pass.
    atNextTurn(&form, [&] {
        ran = true;
        statusThen = form.PowerStatus;
        timerThen = form.battery_TMR.isEnabled();
        spokenThen = f.spoken();
    });
    f.power.setAcStatus(0);

    // No event loop has run in the test itself, so ran being true means that setAcStatus()
    // processed events before it returned.
    QVERIFY(ran);
    QCOMPARE(statusThen, 0);
    QVERIFY(timerThen);
    QCOMPARE(spokenThen, QString());
    QCOMPARE(f.spoken(), QStringLiteral("InPowerSource"));
}

// The opposite of the move to battery: the announcement is out while the queued function is still
// waiting.
void tst_power_source::externalPowerDoesNotYield()
{
    PowerTrackerFixture f({0, 1, 80, 1});
    PowerTracker &form = f.tracker;
    form.BatteryType(0, -1);

    bool ran = false;
    atNextTurn(&form, [&] { ran = true; });
    f.power.setAcStatus(1);
    QVERIFY(!ran);
    QCOMPARE(f.spoken(), QStringLiteral("OutPowerSource"));
    // Shows that the function really was queued, so the check above did not pass merely because it
    // had been lost.
    QCoreApplication::processEvents();
    QVERIFY(ran);
}

// The tick adds one second before showing it, so 64 gives 65 seconds, "00:01:05".
void tst_power_source::runTimeTick_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("shown");

    QTest::newRow("first second") << 0 << "00:00:01";
    QTest::newRow("65 seconds") << 64 << "00:01:05";
    QTest::newRow("one hour") << 3599 << "01:00:00";
    // 32767 is the largest 16-bit signed value: 9 × 3600 + 6 × 60 + 7. The next row steps past it,
    // where a counter of that size would overflow.
    QTest::newRow("32767") << 32766 << "09:06:07";
    QTest::newRow("32768") << 32767 << "09:06:08";
    QTest::newRow("ten hours") << 35999 << "10:00:00";
    // Hours are padded to two digits but not cut to them, and they do not wrap into days.
    QTest::newRow("a hundred hours") << 359999 << "100:00:00";
    QTest::newRow("a thousand hours and a bit") << 3600000 << "1000:00:01";
}

void tst_power_source::runTimeTick()
{
    QFETCH(int, before);
    QFETCH(QString, shown);

    PowerTrackerFixture f({0, 1, 80, 1});
    PowerTracker &form = f.tracker;
    form.batteryTime = before;
    form.battery_TMR_Timer();
    QCOMPARE(form.batteryTime, before + 1);
    QCOMPARE(f.timeText, shown);
}

// The tick lets pending events run before it adds its second: the queued function still sees 10. A
// change of source handled there thus comes before the count.
void tst_power_source::runTimeTickYieldsBeforeCounting()
{
    PowerTrackerFixture f({0, 1, 80, 1});
    PowerTracker &form = f.tracker;
    form.batteryTime = 10;
    int seen = -1;
    atNextTurn(&form, [&] { seen = form.batteryTime; });
    form.battery_TMR_Timer();
    QCOMPARE(seen, 10);
    QCOMPARE(form.batteryTime, 11);
}

void tst_power_source::runTimeTickAfterPluggedInDuringTheYield_data()
{
    // The AC statuses the source takes while the tick lets pending events run.
    QTest::addColumn<QList<qint16>>("during");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<bool>("counting");

    QTest::newRow("plugged in") << QList<qint16>{1} << "OutPowerSource" << false;
    // Both changes are announced here, since they arrive during a tick and not while a move to
    // battery is itself waiting to speak.
    QTest::newRow("plugged in and out again")
        << QList<qint16>{1, 0} << "OutPowerSource, InPowerSource" << true;
}

// Covers a run that ends while its own tick is yielding. The tick has to notice this and drop its
// second, even if a new run has begun by the time it goes on.
void tst_power_source::runTimeTickAfterPluggedInDuringTheYield()
{
    QFETCH(QList<qint16>, during);
    QFETCH(QString, spoken);
    QFETCH(bool, counting);

    PowerTrackerFixture f({1, 1, 80, 1});
    PowerTracker &tracker = f.tracker;
    // Records mains first, so that the next line is a change and starts the timer.
    tracker.BatteryType(0, -1);
    f.power.setAcStatus(0);
    QCOMPARE(f.spoken(), QStringLiteral("InPowerSource"));
    // Puts the run at five seconds, so that a tick which ignored the change would leave 6 or 1
    // where 0 is expected.
    tracker.batteryTime = 5;
    f.timeText = QStringLiteral("00:00:05");

    atNextTurn(&tracker, [&] {
        for (qint16 ac : during)
            f.power.setAcStatus(ac);
    });
    tracker.battery_TMR_Timer();
    // The second belonged to the run that ended: the mains show no run time.
    QCOMPARE(tracker.batteryTime, 0);
    QCOMPARE(f.timeText, RunTimeText::none());
    // After plugging in and out again the timer runs, yet the counter is 0: the interrupted tick
    // is not credited to the new run.
    QCOMPARE(tracker.battery_TMR.isEnabled(), counting);
    QCOMPARE(f.spoken(), spoken);

    // The next run on battery counts from 0.
    if (!counting)
        f.power.setAcStatus(0);
    // Both rows are on battery by now, the first through the unplugging just above, so the same
    // check of a fresh count fits both.
    QVERIFY(tracker.battery_TMR.isEnabled());
    tracker.battery_TMR_Timer();
    QCOMPARE(tracker.batteryTime, 1);
    QCOMPARE(f.timeText, QStringLiteral("00:00:01"));
}

void tst_power_source::runTimeTickLooksAtTheSource_data()
{
    // What the source finds when the counter's second asks it to look.
    QTest::addColumn<qint16>("found");
    QTest::addColumn<qint32>("counted");
    QTest::addColumn<QString>("spoken");

    // The tick looks at the source, finds nothing new and counts on from 5 to 6. "InPowerSource"
    // comes from the set-up, whose announcement is not collected before the final comparison.
    QTest::newRow("nothing new") << qint16(0) << 6 << "InPowerSource";
    // Found plugged in: handled before the second, which then belongs to no run.
    QTest::newRow("plugged in") << qint16(1) << 0 << "InPowerSource, OutPowerSource";
}

void tst_power_source::runTimeTickLooksAtTheSource()
{
    QFETCH(qint16, found);
    QFETCH(qint32, counted);
    QFETCH(QString, spoken);

    PowerTrackerFixture f({1, 1, 80, 1});
    PowerTracker &tracker = f.tracker;
    tracker.BatteryType(0, -1);
    f.power.setAcStatus(0);
    tracker.batteryTime = 5;
    // Makes the fake source find a change just when it is asked to look. Setting 0 again changes
    // nothing, so that row announces nothing further.
    f.power.onRefresh = [&] { f.power.setAcStatus(found); };
    tracker.battery_TMR_Timer();
    // One look for each second: the program's wake-up, shared.
    QCOMPARE(f.power.refreshes, 1);
    QCOMPARE(tracker.batteryTime, counted);
    QCOMPARE(f.spoken(), spoken);
}

// The same tick seen through the real form: the label must take the text and also resize itself to
// it.
void tst_power_source::runTimeShownOnTheWidget()
{
    WidgetFixture f({0, 1, 80, 1});
    f.useKeyedMessages();
    PowerTracker &tracker = f.program.powerTracker();
    tracker.batteryTime = 64;
    tracker.battery_TMR_Timer();
    QCOMPARE(findLabel(f.form, "batteryTime_LBL")->text(), QStringLiteral("00:01:05"));
    QCOMPARE(findLabel(f.form, "batteryTime_LBL")->width(),
             findLabel(f.form, "batteryTime_LBL")->sizeHint().width());

    // Back on mains the label shows no run time.
    tracker.BatteryType(0, -1);
    // BatteryType() has just recorded battery, so this counts as a change: it clears the run time
    // and speaks.
    f.power.setAcStatus(1);
    QCOMPARE(findLabel(f.form, "batteryTime_LBL")->text(), RunTimeText::none());
    QCOMPARE(f.spoken(), QStringLiteral("OutPowerSource"));
}

// BatteryStatMove keeps the kind of status handled last: 8 for charging, 128 for no battery, 255
// for unknown and 0 for the rest. A caption is set for charging and unknown. Speaking takes a talk
// flag of -1, talked still 0, and a status that has a message.
void tst_power_source::batteryStat_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("os");
    QTest::addColumn<int>("moveBefore");
    QTest::addColumn<int>("recordedBefore");
    QTest::addColumn<int>("talkFlag");
    QTest::addColumn<int>("talked");
    QTest::addColumn<int>("move");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("recorded");
    QTest::addColumn<QString>("spoken");

    // The AC status reads 1; the label held "まだまだ！" before.
    const QString kept = QStringLiteral("まだまだ！");
    const QString charging = QStringLiteral("充電中");
    const QString unknown = QStringLiteral("わからん");

    QTest::newRow("charging") << 8 << 1 << 0 << 999 << 0 << 0 << 8 << charging << 1 << "";
    QTest::newRow("charging, high") << 9 << 1 << 0 << 999 << 0 << 0 << 8 << charging << 1 << "";
    // 8, 9, 10 and 127 all end as 8, so charging combined with a level is treated as plain
    // charging.
    QTest::newRow("charging, 127") << 127 << 1 << 0 << 999 << 0 << 0 << 8 << charging << 1 << "";
    // No battery is remembered as 128 but leaves the caption as it was.
    QTest::newRow("no battery") << 128 << 1 << 0 << 999 << 0 << 0 << 128 << kept << 1 << "";
    QTest::newRow("unknown") << 255 << 1 << 0 << 999 << 0 << 0 << 255 << unknown << 1 << "";
    // Status 1 has neither caption nor message, yet it still fills in the missing PowerStatus from
    // the AC status.
    QTest::newRow("high: recorded only") << 1 << 1 << 0 << 999 << 0 << 0 << 0 << kept << 1 << "";
    QTest::newRow("critical: recorded only")
        << 4 << 1 << 0 << 999 << 0 << 0 << 0 << kept << 1 << "";
    QTest::newRow("129: recorded only") << 129 << 1 << 0 << 999 << 0 << 0 << 0 << kept << 1 << "";
    // Status 0 equals the initial BatteryStatMove of 0, so it counts as already handled and even
    // the 999 stays.
    QTest::newRow("status 0 at start: nothing, 999 stays")
        << 0 << 1 << 0 << 999 << 0 << 0 << 0 << kept << 999 << "";
    QTest::newRow("same as handled last: nothing")
        << 8 << 1 << 8 << 999 << 0 << 0 << 8 << kept << 999 << "";
    // The unknown status in between replaced the remembered 8, so charging is news again and sets
    // its caption.
    QTest::newRow("charging again after unknown")
        << 10 << 1 << 255 << 999 << 0 << 0 << 8 << charging << 1 << "";
    // The AC status is copied only over 999: a recorded 0 stays although the source reads 1.
    QTest::newRow("recorded status kept") << 8 << 1 << 0 << 0 << 0 << 0 << 8 << charging << 0 << "";
    QTest::newRow("speaks charging")
        << 8 << 1 << 0 << 1 << -1 << 0 << 8 << charging << 1 << "BatteryCharging";
    QTest::newRow("speaks no battery")
        << 128 << 1 << 0 << 1 << -1 << 0 << 128 << kept << 1 << "BatteryNone";
    // The fourth reading picks the message for an unknown status: 2 gives the Nt text, 1 the Etc
    // text.
    QTest::newRow("speaks unknown, NT family")
        << 255 << 2 << 0 << 1 << -1 << 0 << 255 << unknown << 1 << "BatteryUnknownNt";
    QTest::newRow("speaks unknown, other system")
        << 255 << 1 << 0 << 1 << -1 << 0 << 255 << unknown << 1 << "BatteryUnknownEtc";
    // Talked set to -1 silences the message, while the caption and the remembered status are still
    // updated.
    QTest::newRow("already talked") << 8 << 1 << 0 << 1 << -1 << -1 << 8 << charging << 1 << "";
    QTest::newRow("no state to speak of") << 2 << 1 << 0 << 1 << -1 << 0 << 0 << kept << 1 << "";
}

void tst_power_source::batteryStat()
{
    QFETCH(int, status);
    QFETCH(int, os);
    QFETCH(int, moveBefore);
    QFETCH(int, recordedBefore);
    QFETCH(int, talkFlag);
    QFETCH(int, talked);
    QFETCH(int, move);
    QFETCH(QString, caption);
    QFETCH(int, recorded);
    QFETCH(QString, spoken);

    PowerTrackerFixture f({1, qint16(status), 80, qint16(os)});
    PowerTracker &form = f.tracker;
    // These three presets are the state that BatteryStat() compares with or may overwrite, so each
    // row starts from a known point and not from what the constructor left.
    form.BatteryStatMove = qint16(moveBefore);
    form.PowerStatus = recordedBefore;
    f.statusCaption = QStringLiteral("まだまだ！");

    form.BatteryStat(qint16(talkFlag), qint16(talked));
    QCOMPARE(int(form.BatteryStatMove), move);
    QCOMPARE(f.statusCaption, caption);
    QCOMPARE(form.PowerStatus, recorded);
    QCOMPARE(f.spoken(), spoken);
}

// The greeting has its own keys ending in "Start", apart from those for a change of source. AC
// statuses other than 0 and 1 share the unknown one.
void tst_power_source::firstBootMessage_data()
{
    QTest::addColumn<int>("ac");
    QTest::addColumn<QString>("key");
    QTest::newRow("internal") << 0 << "InPowerSourceStart";
    QTest::newRow("external") << 1 << "OutPowerSourceStart";
    QTest::newRow("unknown") << 255 << "UnknownPowerSourceStart";
    QTest::newRow("other") << 3 << "UnknownPowerSourceStart";
}

void tst_power_source::firstBootMessage()
{
    QFETCH(int, ac);
    QFETCH(QString, key);
    PowerTrackerFixture f({qint16(ac), 1, 80, 1});
    f.tracker.FirstBootMessage();
    QCOMPARE(f.spoken(), key);
}

void tst_power_source::startUpOnBattery()
{
    // On a threshold at start: the start-up verdict is silent.
    WidgetFixture f({0, 2, 50, 1});
    f.useKeyedMessages();
    Program &program = f.program;
    main_FORM &form = f.form;
    // Runs the whole start-up, so the checks below also show that its steps do not speak over each
    // other or log the source twice.
    program.Form_Load();

    // Start-up hands over the greeting alone.
    QCOMPARE(f.spoken(), QStringLiteral("InPowerSourceStart"));
    QCOMPARE(program.powerTracker().PowerStatus, 0);
    QVERIFY(program.powerTracker().battery_TMR.isEnabled());
    QCOMPARE(program.powerTracker().batteryTime, 0);
    QVERIFY(f.log().contains(QStringLiteral("BatteryType:0\r\n")));
    QCOMPARE(f.log().count(QStringLiteral("BatteryType:")), 1);
    QCOMPARE(findLabel(form, "powerSource_LBL")->text(), QStringLiteral("内部電源"));
    QCOMPARE(findLabel(form, "batteryLifePercent_LBL")->text(), QStringLiteral("50%"));
    QCOMPARE(findLabel(form, "batteryStatus_LBL")->text(), QStringLiteral("減ったね…"));
    // Still 0 although 50 percent is a threshold and its caption is shown: the band has not been
    // announced, which leaves that to the first tick.
    QCOMPARE(program.powerTracker().beforeBLP, qint16(0));
    QCOMPARE(program.tray().trayIcon.tip(), QStringLiteral("バッテリー残量：50%"));

    // The first tick announces the band the widget started on.
    form.batteryCheck_TMR_Timer();
    QCOMPARE(f.spoken(), QStringLiteral("BatteryMedium"));
}

QTEST_MAIN(tst_power_source)
#include "tst_power_source.moc"
