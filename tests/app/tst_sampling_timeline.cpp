#include "power/IntervalTimer.h"
#include "power/PowerTracker.h"
#include "settings/config_FORM.h"
#include "support/FormLabel.h"
#include "support/ManualTimerClock.h"
#include "support/WidgetFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

// One step of the script: at a moment after start-up, something changes.
struct Step {
    qint64 at;
    std::function<void(WidgetFixture &)> change;
};

void setThreshold(WidgetFixture &w, QLineEdit *config_FORM::*box, const QString &text)
{
    (w.program.configForm()->*box)->setText(text);
}

// The readings, threshold edits, sampling times and captions of a long use of the widget.
QList<Step> script()
{
    auto percent = [](qint16 value) {
        return [value](WidgetFixture &w) { w.power.setPercent(value); };
    };
    return {
        {730, percent(99)},
        {1210,
         [](WidgetFixture &w) {
             w.power.set({0, 1, 99, 1});
         }}, // unplugged
        {2345, percent(50)},
        {2600, [](WidgetFixture &w) { setThreshold(w, &config_FORM::batteryMedium_TXT, "49"); }},
        {3100, percent(49)},
        {3700, [](WidgetFixture &w) { setThreshold(w, &config_FORM::batteryMedium_TXT, "50"); }},
        {4000, percent(48)}, // on a boundary of the sampling period
        // A threshold edited onto the percent, nothing else changing.
        {4600, [](WidgetFixture &w) { setThreshold(w, &config_FORM::batteryLower_TXT, "48"); }},
        {5050, [](WidgetFixture &w) { setThreshold(w, &config_FORM::batteryLower_TXT, "10"); }},
        {5100, [](WidgetFixture &w) { w.form.batteryCheck_TMR().setInterval(0); }},
        {5200, percent(10)}, // while the ticks are stopped
        {6000, [](WidgetFixture &w) { w.form.batteryCheck_TMR().setInterval(300); }},
        {6410, [](WidgetFixture &w) { w.power.setAcStatus(255); }},
        {7020, percent(255)},
        {7710,
         [](WidgetFixture &w) {
             w.power.set({0, 2, 2, 1});
         }},
        {8030,
         [](WidgetFixture &w) {
             // The charge state's caption, written over the verdict, stays while the percent
             // stays at the one announced.
             PowerReadings readings = w.power.readings();
             readings.batteryStatus = 255;
             w.power.setSilently(readings);
             w.program.powerTracker().BatteryStat(0, 0);
         }},
        {8800, [](WidgetFixture &w) { setThreshold(w, &config_FORM::batteryDone_TXT, "x"); }},
        {8900, [](WidgetFixture &w) { setThreshold(w, &config_FORM::batteryDone_TXT, "3"); }},
        {9000,
         [](WidgetFixture &w) {
             w.power.set({1, 9, 3, 1});
         }}, // plugged in
        {9490, percent(4)},
        {9500, [](WidgetFixture &w) { w.form.batteryCheck_TMR().setInterval(500); }},
        {10520,
         [](WidgetFixture &w) {
             // Written while the percent differs from the one announced: the next tick
             // writes the verdict over it.
             PowerReadings readings = w.power.readings();
             readings.batteryStatus = 9;
             w.power.setSilently(readings);
             w.program.powerTracker().BatteryStat(0, 0);
         }},
        {11111, percent(5)},
    };
}

constexpr qint64 kEnd = 14000;

// The widget driven by the script on a manual clock, its sampling timer in the given mode.
// The timeline holds every change of what the user sees and every script handed to the
// mascot, with its moment.
// Both of the widget's timers on the test's clock.
void useClock(WidgetFixture &w, ManualTimerClock &clock)
{
    w.form.batteryCheck_TMR().useClock(clock);
    w.program.powerTracker().battery_TMR.useClock(clock);
}

struct ScriptedRun {
    explicit ScriptedRun(IntervalTimer::Mode mode) : w({1, 9, 100, 1})
    {
        w.dir.write(QStringLiteral("pomu_sstp.txt"), SpokenScripts::keyedFile());
        useClock(w, clock);
        w.form.batteryCheck_TMR().setMode(mode);
        start = clock.now();
        QObject::connect(&w.form.batteryCheck_TMR(), &IntervalTimer::timeout,
                         [this] { ++samplingTicks; });
        clock.afterRing = [this] { note(); };
        w.program.Form_Load();
        note();
        for (const Step &step : script()) {
            clock.advanceTo(start + step.at);
            step.change(w);
            note();
        }
        clock.advanceTo(start + kEnd);
    }

    QString shown() const
    {
        const Program &program = w.program;
        const main_FORM &f = w.form;
        return QStringLiteral("%1 | %2 | %3 | %4 | bar %5 | tip %6")
            .arg(findLabel(f, "powerSource_LBL")->text(),
                 findLabel(f, "batteryLifePercent_LBL")->text(),
                 findLabel(f, "batteryStatus_LBL")->text(), findLabel(f, "batteryTime_LBL")->text())
            .arg(findLabel(f, "bar_PCT")->width())
            .arg(program.tray().trayIcon.tip());
    }

    void note()
    {
        const qint64 at = clock.now() - start;
        const QString said = w.spoken();
        if (!said.isEmpty())
            timeline << QStringLiteral("%1 said %2").arg(at).arg(said);
        const QString now = shown();
        if (now != last)
            timeline << QStringLiteral("%1 shows %2").arg(at).arg(now);
        last = now;
    }

    ManualTimerClock clock;
    WidgetFixture w;
    qint64 start = 0;
    int samplingTicks = 0;
    QString last;
    QStringList timeline;
};

} // namespace

class tst_sampling_timeline : public QObject
{
    Q_OBJECT
private slots:
    void skippingTimerGivesThePeriodicTimeline();
    void onMainsNothingWakesTheWidget();
    void onBatteryOnlyTheCounterWakesIt();
    void tickDueDuringTheMoveToBatteryIsTheOnlyOne();
    void skinChangeRedrawsTheBar();
};

void tst_sampling_timeline::skippingTimerGivesThePeriodicTimeline()
{
    const ScriptedRun periodic(IntervalTimer::Periodic);
    const ScriptedRun skipping(IntervalTimer::Skipping);
    // What the script is for: announcements, verdicts and captions all come in it.
    const QString all = periodic.timeline.join(QLatin1Char('\n'));
    for (const char *expected :
         {"said BatteryMedium", "said BatteryFew", "said BatteryEmpty", "said InPowerSource",
          "said OutPowerSource", "わからん", "充電中", "不明", "00:00:03"})
        QVERIFY2(all.contains(QString::fromUtf8(expected)), qPrintable(all));

    QCOMPARE(skipping.timeline, periodic.timeline);
    // With fewer sampling ticks: about one for each change.
    QVERIFY2(skipping.samplingTicks < periodic.samplingTicks,
             qPrintable(QStringLiteral("%1 against %2")
                            .arg(skipping.samplingTicks)
                            .arg(periodic.samplingTicks)));
}

void tst_sampling_timeline::onMainsNothingWakesTheWidget()
{
    ManualTimerClock clock;
    WidgetFixture w({1, 9, 80, 1});
    useClock(w, clock);
    w.program.Form_Load();
    clock.advanceBy(1000);
    const int rings = clock.rings();
    QCOMPARE(clock.armedAlarms(), 0);
    clock.advanceBy(600000);
    QCOMPARE(clock.rings(), rings);

    // A new reading wakes it once, at the next boundary.
    w.power.setPercent(81);
    QCOMPARE(clock.armedAlarms(), 1);
    clock.advanceBy(10000);
    QCOMPARE(clock.rings(), rings + 1);
    QCOMPARE(findLabel(w.form, "batteryLifePercent_LBL")->text(), QStringLiteral("81%"));
}

void tst_sampling_timeline::onBatteryOnlyTheCounterWakesIt()
{
    ManualTimerClock clock;
    WidgetFixture w({0, 1, 80, 1});
    useClock(w, clock);
    w.program.Form_Load();
    clock.advanceBy(1000);
    const int rings = clock.rings();
    QCOMPARE(clock.armedAlarms(), 1);
    clock.advanceBy(60000);
    QCOMPARE(clock.rings(), rings + 60);
    QCOMPARE(findLabel(w.form, "batteryTime_LBL")->text(), QStringLiteral("00:01:01"));
}

void tst_sampling_timeline::tickDueDuringTheMoveToBatteryIsTheOnlyOne()
{
    // The sampling timer learns of a change before the power tracker handles it: the tick
    // that falls due while the move to battery lets pending events run shows the new
    // source, and nothing is left marked for another one.
    ManualTimerClock clock;
    WidgetFixture w({1, 1, 80, 1});
    useClock(w, clock);
    w.program.Form_Load();
    clock.advanceBy(1000);
    QCOMPARE(findLabel(w.form, "powerSource_LBL")->text(), QStringLiteral("外部電源"));
    int ticks = 0;
    QObject::connect(&w.form.batteryCheck_TMR(), &IntervalTimer::timeout, [&ticks] { ++ticks; });

    QTimer::singleShot(0, [&clock] { clock.advanceBy(500); });
    w.power.setAcStatus(0);
    QCOMPARE(ticks, 1);
    QCOMPARE(findLabel(w.form, "powerSource_LBL")->text(), QStringLiteral("内部電源"));

    clock.advanceBy(5000);
    QCOMPARE(ticks, 1);
    QCOMPARE(findLabel(w.form, "batteryTime_LBL")->text(), QStringLiteral("00:00:05"));
}

void tst_sampling_timeline::skinChangeRedrawsTheBar()
{
    // A skin lays the bar out anew; the next boundary of the sampling period gives it its
    // length again, with no reading changed.
    ManualTimerClock clock;
    WidgetFixture w({1, 1, 50, 1});
    w.writeSkin(QStringLiteral("s"), "ProgressBar=10,80\r\nFontColor=0\r\n");
    useClock(w, clock);
    w.program.Form_Load();
    clock.advanceBy(1000);
    QCOMPARE(findLabel(w.form, "bar_PCT")->width(),
             qRound(0.5 * findLabel(w.form, "barBase_PCT")->width()));

    QVERIFY(w.program.SetObjectPosition(QStringLiteral("s")));
    QCOMPARE(findLabel(w.form, "bar_PCT")->width(), 0);
    clock.advanceBy(500);
    QCOMPARE(findLabel(w.form, "bar_PCT")->width(),
             qRound(0.5 * findLabel(w.form, "barBase_PCT")->width()));
    QVERIFY(findLabel(w.form, "bar_PCT")->width() > 0);
}

QTEST_MAIN(tst_sampling_timeline)
#include "tst_sampling_timeline.moc"
