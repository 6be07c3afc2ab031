/*
 * Checks that a tick of the battery counter repaints nothing outside the counter's label. Both
 * timers are stopped and the test calls the tick handler itself, so a repaint has a known cause.
 * An event filter gathers the painted rectangles in window coordinates, is cleared before each
 * measured tick, and the box around them all must lie within the label.
 */
#include "power/PowerTracker.h"
#include "support/FormLabel.h"
#include "support/WidgetFixture.h"

#include <QLabel>
#include <QPaintEvent>
#include <QtTest>

namespace {

// Notes every paint event of a window and its children, as rectangles of the window.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *window)
    {
        window->installEventFilter(this);
        // The search covers children at any depth but only those that exist now, so the recorder
        // has to be made after the window is built.
        for (QWidget *child : window->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = static_cast<QWidget *>(watched);
            const QRect rect = static_cast<QPaintEvent *>(event)->rect();
            // A paint event's rectangle is in the widget's own coordinates. For a child at (10, 5)
            // in the window, a paint at (0, 0) is noted at (10, 5).
            painted << QRect(widget->mapTo(widget->window(), rect.topLeft()), rect.size());
            widgets << widget->objectName();
        }
        // Lets the event go on, so that the widgets still paint.
        return false;
    }
    QRegion region() const
    {
        QRegion all;
        for (const QRect &rect : painted)
            all += rect;
        return all;
    }
    void clear()
    {
        painted.clear();
        widgets.clear();
    }

    QList<QRect> painted;
    QStringList widgets;
};

// Waits until the window has painted what it had to.
void settle()
{
    // Repaints are posted, not done at once; each wait runs the event loop to deliver them, for
    // about 100 ms in all.
    for (int i = 0; i < 5; ++i)
        QTest::qWait(20);
}

} // namespace

class tst_counter_repaint : public QObject
{
    Q_OBJECT
private slots:
    void aSecondRepaintsTheCounterOnly();
};

void tst_counter_repaint::aSecondRepaintsTheCounterOnly()
{
    WidgetFixture w({0, 1, 30, 1});
    w.program.Form_Load();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // Ticks come from the test alone.
    w.form.batteryCheck_TMR().setEnabled(false);
    w.program.powerTracker().battery_TMR.setEnabled(false);
    settle();
    QLabel *counter = findLabel(w.form, "batteryTime_LBL");
    // The first second replaces "--:--:--", whose width differs.
    w.program.powerTracker().battery_TMR_Timer();
    settle();

    PaintRecorder recorder(&w.form);
    // Starts at 2 because the tick above was the first second; the texts run from 00:00:02 to
    // 00:00:04.
    for (int second = 2; second <= 4; ++second) {
        recorder.clear();
        w.program.powerTracker().battery_TMR_Timer();
        settle();
        QCOMPARE(counter->text(), QStringLiteral("00:00:0%1").arg(second));
        const QRect place(counter->mapTo(&w.form, QPoint()), counter->size());
        QVERIFY2(recorder.widgets.contains(QStringLiteral("batteryTime_LBL")),
                 qPrintable(recorder.widgets.join(QLatin1Char(' '))));
        // Only the area counts: a parent painting beneath the label is allowed as long as it stays
        // inside the label's place.
        QVERIFY2(
            place.contains(recorder.region().boundingRect()),
            qPrintable(QStringLiteral("painted %1 for a counter at %2: %3")
                           .arg(QDebug::toString(recorder.region().boundingRect()),
                                QDebug::toString(place), recorder.widgets.join(QLatin1Char(' ')))));
    }
}

QTEST_MAIN(tst_counter_repaint)
#include "tst_counter_repaint.moc"
