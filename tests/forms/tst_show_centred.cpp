/*
 * Checks centredPlace(), which picks a monitor from the widget's rectangle and returns the top
 * left corner that centres a window on it. The rows cover the arrangement of monitors, their
 * scale, and widgets that straddle a border, lie outside or are absent. Monitors are passed in as
 * plain rectangles, so the result does not depend on the machine's screens.
 */
#include "forms/ShowCentred.h"

#include <QtTest>

// Where a secondary window opens: centred on the whole monitor the widget is on.
class TestShowCentred : public QObject
{
    Q_OBJECT

private slots:
    void centredOnTheWidgetsMonitor_data()
    {
        QTest::addColumn<ScreenPlace::Monitors>("monitors");
        QTest::addColumn<QRect>("widget");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("place");

        const ScreenPlace::Monitor wide{QRect(0, 0, 1280, 800), 1.0};
        const ScreenPlace::Monitor right{QRect(1280, 0, 1024, 768), 1.0};
        // Half of what is left over, rounded down: (1280 - 457) / 2 = 411.5 gives 411, and (800 -
        // 241) / 2 = 279.5 gives 279.
        QTest::newRow("one monitor") << ScreenPlace::Monitors{wide} << QRect(200, 200, 150, 92)
                                     << QSize(457, 241) << QPoint(411, 279);
        QTest::newRow("widget on the first of two")
            << ScreenPlace::Monitors{wide, right} << QRect(200, 200, 150, 92) << QSize(457, 241)
            << QPoint(411, 279);
        // The monitor's origin is added to the offset: (1024 - 457) / 2 gives 283, to the right of
        // 1280.
        QTest::newRow("widget on the second")
            << ScreenPlace::Monitors{wide, right} << QRect(2100, 100, 150, 92) << QSize(457, 241)
            << QPoint(1280 + 283, 263);
        QTest::newRow("second is primary, widget on the first")
            << ScreenPlace::Monitors{right, wide} << QRect(200, 200, 150, 92) << QSize(457, 241)
            << QPoint(411, 279);
        QTest::newRow("second left of the first")
            << ScreenPlace::Monitors{wide, {QRect(-1024, 0, 1024, 768), 1.0}}
            << QRect(-900, 600, 150, 92) << QSize(400, 200) << QPoint(-1024 + 312, 284);
        // At 2× Qt keeps the second monitor's origin in device pixels and halves its size.
        QTest::newRow("second at 2x")
            << ScreenPlace::Monitors{{QRect(0, 0, 1280, 800), 2.0},
                                     {QRect(2560, 0, 1024, 768), 2.0}}
            << QRect(2700, 100, 150, 92) << QSize(400, 200) << QPoint(2560 + 312, 284);
        // The monitor that holds the widget's centre.
        QTest::newRow("widget across the border")
            << ScreenPlace::Monitors{wide, right} << QRect(1210, 100, 150, 92) << QSize(457, 241)
            << QPoint(1280 + 283, 263);
        // The widget's left edge at 2500 is already past 2304, where the second monitor ends.
        QTest::newRow("widget off every monitor: the nearest")
            << ScreenPlace::Monitors{wide, right} << QRect(2500, 900, 150, 92) << QSize(457, 241)
            << QPoint(1280 + 283, 263);
        // The first monitor in the list counts as the primary, here the right one, and a null
        // rectangle selects it.
        QTest::newRow("no widget: the primary") << ScreenPlace::Monitors{right, wide} << QRect()
                                                << QSize(457, 241) << QPoint(1280 + 283, 263);
    }

    void centredOnTheWidgetsMonitor()
    {
        QFETCH(ScreenPlace::Monitors, monitors);
        QFETCH(QRect, widget);
        QFETCH(QSize, window);
        QFETCH(QPoint, place);
        QCOMPARE(centredPlace(monitors, widget, window), place);
    }
};

// Only rectangles are computed, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestShowCentred)
#include "tst_show_centred.moc"
