/*
 * Drives IntervalTimer on a clock the test moves by hand, so ticks are compared as exact
 * millisecond offsets and no real time passes. Recorder ties the two together: at() advances the
 * clock, the timer's timeout appends the moment to a list, and the test compares that list.
 * Periodic mode is expected to tick at every interval boundary, Skipping mode just at the first
 * boundary after markChanged(). The clock's ring count is checked as well where waking up without
 * a tick would matter.
 */
#include "power/IntervalTimer.h"

#include "support/ManualTimerClock.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

// A timer on a manual clock that notes the moment of each tick, relative to the start.
struct Recorder {
    Recorder(int intervalMs, IntervalTimer::Mode mode, bool enabled = true)
        : start(clock.now()), timer(intervalMs, enabled, nullptr, mode, clock)
    {
        // The lambda holds this, so a Recorder must stay where it was built. The tick is noted
        // before onTick runs, so a handler already finds its own tick in the list.
        QObject::connect(&timer, &IntervalTimer::timeout, [this] {
            ticks << clock.now() - start;
            if (onTick)
                onTick();
        });
    }
    // Takes an offset from the start, not a clock reading, and is called with growing values
    // within a test.
    void at(qint64 ms) { clock.advanceTo(start + ms); }

    // Declared first because start and timer are initialised from it in declaration order; the
    // timer is also destroyed before the clock it refers to.
    ManualTimerClock clock;
    qint64 start;
    IntervalTimer timer;
    QList<qint64> ticks;
    std::function<void()> onTick;
};

using Ticks = QList<qint64>;

} // namespace

class tst_interval_timer : public QObject
{
    Q_OBJECT
private slots:
    void periodicTicksOnBoundaries();
    void zeroIntervalAndDisabledGiveNoTicks_data();
    void zeroIntervalAndDisabledGiveNoTicks();
    void newIntervalRestartsTheCount();
    void skippingIsUnarmedUntilMarked();
    void skippingTicksAtTheNextBoundary_data();
    void skippingTicksAtTheNextBoundary();
    void markDuringTheHandlerAsksForTheNextBoundary();
    void markIsKeptWhileStopped();
    void skippingTicksAreThePeriodicOnesAfterAMark();
};

void tst_interval_timer::periodicTicksOnBoundaries()
{
    Recorder r(500, IntervalTimer::Periodic);
    QVERIFY(r.timer.isActive());
    // Stops between boundaries: 500, 1000 and 1500 have passed and 2000 has not, giving three
    // ticks and three rings.
    r.at(1600);
    QCOMPARE(r.ticks, (Ticks{500, 1000, 1500}));
    QCOMPARE(r.clock.rings(), 3);
}

void tst_interval_timer::zeroIntervalAndDisabledGiveNoTicks_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<IntervalTimer::Mode>("mode");
    QTest::newRow("0 ms, periodic") << 0 << true << IntervalTimer::Periodic;
    QTest::newRow("0 ms, skipping") << 0 << true << IntervalTimer::Skipping;
    QTest::newRow("disabled, periodic") << 500 << false << IntervalTimer::Periodic;
    QTest::newRow("disabled, skipping") << 500 << false << IntervalTimer::Skipping;
}

void tst_interval_timer::zeroIntervalAndDisabledGiveNoTicks()
{
    QFETCH(int, interval);
    QFETCH(bool, enabled);
    QFETCH(IntervalTimer::Mode, mode);
    Recorder r(interval, mode, enabled);
    // Even a mark must not arm a timer that has no interval or is disabled.
    r.timer.markChanged();
    QVERIFY(!r.timer.isActive());
    QVERIFY(!r.timer.isArmed());
    r.at(10000);
    QVERIFY(r.ticks.isEmpty());
    QCOMPARE(r.clock.rings(), 0);
}

void tst_interval_timer::newIntervalRestartsTheCount()
{
    for (const auto mode : {IntervalTimer::Periodic, IntervalTimer::Skipping}) {
        Recorder r(500, mode);
        QSignalSpy changed(&r.timer, &IntervalTimer::intervalChanged);
        r.at(700);
        // The count starts anew at 700, so the next boundaries are 1000 and 1300; the old interval
        // would also have ticked at 1000, but not at 1300.
        r.timer.setInterval(300);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 300);
        // Skipping mode needs this, as its first mark was used up by the tick at 500. Periodic
        // mode must be unaffected by it, since both modes share the expected list.
        r.timer.markChanged();
        r.at(1100);
        QCOMPARE(r.ticks, (Ticks{500, 1000}));
        // The same interval again changes nothing.
        r.timer.setInterval(300);
        r.timer.markChanged();
        // Had the repeated setInterval(300) at 1100 restarted the count, the tick would come at
        // 1400 instead of 1300.
        r.at(1400);
        QCOMPARE(r.ticks, (Ticks{500, 1000, 1300}));
        QCOMPARE(changed.count(), 1);
    }
}

void tst_interval_timer::skippingIsUnarmedUntilMarked()
{
    // A new timer is marked: its first tick comes, then nothing wakes it.
    Recorder r(500, IntervalTimer::Skipping);
    QVERIFY(r.timer.isArmed());
    r.at(600);
    QCOMPARE(r.ticks, (Ticks{500}));
    QVERIFY(!r.timer.isArmed());
    // Active and armed are separate states: the timer still runs, but has asked the clock for
    // nothing until the next mark.
    QVERIFY(r.timer.isActive());
    r.at(60000);
    QCOMPARE(r.ticks, (Ticks{500}));
    QCOMPARE(r.clock.rings(), 1);
}

void tst_interval_timer::skippingTicksAtTheNextBoundary_data()
{
    // Marks are offsets in ascending order, because the clock is advanced to each one in turn. The
    // tick at 500 in each row answers the mark a new timer starts with.
    QTest::addColumn<Ticks>("marks");
    QTest::addColumn<Ticks>("expected");
    QTest::newRow("between boundaries") << Ticks{730} << Ticks{500, 1000};
    QTest::newRow("just after one") << Ticks{1001} << Ticks{500, 1500};
    QTest::newRow("long after") << Ticks{9999} << Ticks{500, 10000};
    QTest::newRow("several before one boundary") << Ticks{600, 700, 999} << Ticks{500, 1000};
    QTest::newRow("one for each of two") << Ticks{600, 1200} << Ticks{500, 1000, 1500};
    // Marked on a boundary after its tick has run: the next one.
    QTest::newRow("on a served boundary") << Ticks{500} << Ticks{500, 1000};
}

void tst_interval_timer::skippingTicksAtTheNextBoundary()
{
    QFETCH(Ticks, marks);
    QFETCH(Ticks, expected);
    Recorder r(500, IntervalTimer::Skipping);
    for (const qint64 mark : marks) {
        r.at(mark);
        r.timer.markChanged();
    }
    r.at(20000);
    QCOMPARE(r.ticks, expected);
    // A timer that woke at every boundary and stayed silent would pass the comparison above, but
    // would have about 40 rings by 20000.
    QCOMPARE(r.clock.rings(), expected.size());
}

void tst_interval_timer::markDuringTheHandlerAsksForTheNextBoundary()
{
    Recorder r(500, IntervalTimer::Skipping);
    // Marks at the ticks of 500 and 1000 each earn one more tick; at 1500 the counter is used up
    // and the ticking ends. A mark made inside the handler must therefore not be cleared when the
    // handler returns.
    int more = 2;
    r.onTick = [&] {
        if (more-- > 0)
            r.timer.markChanged();
    };
    r.at(5000);
    QCOMPARE(r.ticks, (Ticks{500, 1000, 1500}));
}

void tst_interval_timer::markIsKeptWhileStopped()
{
    Recorder r(500, IntervalTimer::Skipping);
    r.at(600);
    // An interval of 0 stops the timer, so the mark that follows cannot be answered yet.
    r.timer.setInterval(0);
    r.timer.markChanged();
    r.at(5000);
    QCOMPARE(r.ticks, (Ticks{500}));
    // Started again at 5000: the kept mark gives one tick, one interval later.
    r.timer.setInterval(400);
    r.at(9000);
    QCOMPARE(r.ticks, (Ticks{500, 5400}));

    // The same through the enabled switch: marked while off, switched on at 9100, ticking one
    // interval of 400 later at 9500.
    r.timer.setEnabled(false);
    r.timer.markChanged();
    r.at(9100);
    r.timer.setEnabled(true);
    r.at(20000);
    QCOMPARE(r.ticks, (Ticks{500, 5400, 9500}));
}

void tst_interval_timer::skippingTicksAreThePeriodicOnesAfterAMark()
{
    // Marks at random moments: a skipping timer ticks at exactly those of the periodic
    // timer's boundaries that follow a mark not yet answered.
    QRandomGenerator random(15);
    for (int round = 0; round < 20; ++round) {
        const int interval = 50 + int(random.bounded(1000));
        Recorder periodic(interval, IntervalTimer::Periodic);
        Recorder skipping(interval, IntervalTimer::Skipping);
        Ticks marks;
        // The first mark falls within three intervals and the gaps reach up to four, so some
        // boundaries get several marks and others none. The last mark lies before interval 40,
        // which leaves room for its answer before the run ends at 44.
        for (qint64 t = 1 + random.bounded(interval * 3); t < interval * 40;
             t += 1 + random.bounded(interval * 4))
            marks << t;

        Ticks expected;
        bool pending = true; // a new timer is marked
        int next = 0;
        // A plain model of the rule: walk the boundaries, take in the marks before each one, and
        // expect a tick if at least one was waiting. With an interval of 100, marks at 130 and 170
        // give one tick at 200.
        for (qint64 boundary = interval; boundary <= interval * 44; boundary += interval) {
            // A mark at a boundary's own moment comes after that boundary's tick.
            while (next < marks.size() && marks.at(next) < boundary) {
                pending = true;
                ++next;
            }
            if (pending)
                expected << boundary;
            pending = false;
        }

        // Both timers are moved in step, but just the skipping one is marked.
        for (const qint64 mark : std::as_const(marks)) {
            periodic.at(mark);
            skipping.at(mark);
            skipping.timer.markChanged();
        }
        periodic.at(interval * 44);
        skipping.at(interval * 44);
        QCOMPARE(skipping.ticks, expected);
        QCOMPARE(periodic.ticks.size(), 44);
        for (const qint64 tick : std::as_const(skipping.ticks))
            QVERIFY(periodic.ticks.contains(tick));
    }
}

QTEST_GUILESS_MAIN(tst_interval_timer)
#include "tst_interval_timer.moc"
