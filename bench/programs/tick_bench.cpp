#include "settings/config_FORM.h"
#include "support/FormLabel.h"
#include "support/WidgetFixture.h"

#include <QLabel>
#include <QtTest>

// One sampling tick in which no reading changed: the figure to watch is that it stays a few
// string comparisons, with nothing repainted and nothing asked of the power source's bus.
class tick_bench : public QObject
{
    Q_OBJECT
private slots:
    void unchangedTick();
    void unchangedTickBetweenThresholds();
};

void tick_bench::unchangedTick()
{
    // On the last announced percent: the verdict returns at once.
    WidgetFixture f({0, 1, 50, 1});
    f.useKeyedMessages();
    Program &program = f.program;
    main_FORM &form = f.form;
    program.powerTracker().PowerStatus = 0;
    program.configForm();
    form.batteryCheck_TMR_Timer();
    QCOMPARE(program.powerTracker().beforeBLP, qint16(50));
    QCOMPARE(f.spoken(), QStringLiteral("BatteryMedium"));

    QBENCHMARK
    {
        form.batteryCheck_TMR_Timer();
    }
    QCOMPARE(f.spoken(), QString());
}

void tick_bench::unchangedTickBetweenThresholds()
{
    // Between thresholds the four texts are read and compared at every tick.
    WidgetFixture f({0, 1, 73, 1});
    f.useKeyedMessages();
    Program &program = f.program;
    main_FORM &form = f.form;
    program.powerTracker().PowerStatus = 0;
    program.configForm();
    form.batteryCheck_TMR_Timer();
    QCOMPARE(program.powerTracker().beforeBLP, qint16(0));

    QBENCHMARK
    {
        form.batteryCheck_TMR_Timer();
    }
    QCOMPARE(findLabel(form, "batteryStatus_LBL")->text(), QStringLiteral("まだまだ！"));
}

QTEST_MAIN(tick_bench)
#include "tick_bench.moc"
