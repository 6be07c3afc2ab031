#include "platform/screen/ScreenPlace.h"

#include <QtTest>

using Monitors = ScreenPlace::Monitors;
Q_DECLARE_METATYPE(ScreenPlace::Monitors)

namespace {

constexpr QSize kFace(150, 92);

// One monitor of w x h device pixels at the device origin x, y, at scale s, as Qt maps it.
ScreenPlace::Monitor monitor(int x, int y, int w, int h, double s)
{
    return {QRect(x, y, qRound(w / s), qRound(h / s)), s};
}

// Two monitors side by side, 1280 x 800 and 1024 x 768, both at scale s.
Monitors sideBySide(double s)
{
    return {monitor(0, 0, 1280, 800, s), monitor(1280, 0, 1024, 768, s)};
}

} // namespace

class tst_screen_place : public QObject
{
    Q_OBJECT
private slots:
    void conversions_data()
    {
        QTest::addColumn<Monitors>("monitors");
        QTest::addColumn<QPoint>("logical");
        QTest::addColumn<QPoint>("device");
        const Monitors one = {monitor(0, 0, 1600, 1000, 1)};
        QTest::newRow("1x") << one << QPoint(100, 80) << QPoint(100, 80);
        QTest::newRow("1.25x") << Monitors{monitor(0, 0, 1600, 1000, 1.25)} << QPoint(100, 80)
                               << QPoint(125, 100);
        QTest::newRow("1.5x") << Monitors{monitor(0, 0, 1600, 1000, 1.5)} << QPoint(100, 80)
                              << QPoint(150, 120);
        QTest::newRow("2x") << Monitors{monitor(0, 0, 1600, 1000, 2)} << QPoint(300, 200)
                            << QPoint(600, 400);
        QTest::newRow("2x, negative")
            << Monitors{monitor(0, 0, 1600, 1000, 2)} << QPoint(-20, 10) << QPoint(-40, 20);
        // The origin of a monitor stays in device pixels; only the offset is scaled.
        QTest::newRow("2x, second monitor")
            << sideBySide(2) << QPoint(1400, 100) << QPoint(1520, 200);
        QTest::newRow("2x, first monitor") << sideBySide(2) << QPoint(300, 100) << QPoint(600, 200);
        QTest::newRow("1x, second monitor")
            << sideBySide(1) << QPoint(1400, 100) << QPoint(1400, 100);
        QTest::newRow("1.5x, second monitor")
            << sideBySide(1.5) << QPoint(1340, 60) << QPoint(1370, 90);
        QTest::newRow("no monitor at all") << Monitors{} << QPoint(7, 9) << QPoint(7, 9);
    }
    void conversions()
    {
        QFETCH(Monitors, monitors);
        QFETCH(QPoint, logical);
        QFETCH(QPoint, device);
        QCOMPARE(ScreenPlace::toDevice(monitors, logical, kFace), device);
        QCOMPARE(ScreenPlace::toLogical(monitors, device, kFace), logical);
    }

    void fractionalDevicePlacesRound()
    {
        // 131 device pixels at 1.25 are 104.8 logical ones: the nearest is kept.
        const Monitors one = {monitor(0, 0, 1600, 1000, 1.25)};
        QCOMPARE(ScreenPlace::toLogical(one, QPoint(131, 3), kFace), QPoint(105, 2));
    }

    void pointer()
    {
        // A pointer at 1400.5 logical on the second monitor at 2x is at 1521 device pixels.
        QCOMPARE(ScreenPlace::pointToDevice(sideBySide(2), 1, QPointF(1400.5, 100.25)),
                 QPointF(1521, 200.5));
        QCOMPARE(ScreenPlace::pointToDevice(sideBySide(2), -1, QPointF(3, 4)), QPointF(3, 4));
    }

    void monitorOfAWindow_data()
    {
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<int>("index");
        QTest::newRow("inside the first") << QPoint(100, 100) << 0;
        QTest::newRow("inside the second") << QPoint(1400, 100) << 1;
        // Its centre decides, as Qt decides a window's screen.
        QTest::newRow("centre on the second") << QPoint(1240, 100) << 1;
        QTest::newRow("centre on the first") << QPoint(1200, 100) << 0;
        QTest::newRow("below the second, off both") << QPoint(1500, 790) << 1;
        QTest::newRow("far left") << QPoint(-5000, 100) << 0;
    }
    void monitorOfAWindow()
    {
        QFETCH(QPoint, place);
        QFETCH(int, index);
        QCOMPARE(ScreenPlace::monitorOf(sideBySide(1), QRect(place, kFace)), index);
    }

    void shownPlace_data()
    {
        QTest::addColumn<Monitors>("monitors");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<QPoint>("shown");
        const Monitors small = {monitor(0, 0, 1024, 768, 1)};
        QTest::newRow("wholly on the screen") << small << QPoint(200, 100) << QPoint(200, 100);
        QTest::newRow("at the corner") << small << QPoint(874, 676) << QPoint(874, 676);
        QTest::newRow("from a larger screen")
            << small << QPoint(1800, 1000) << QPoint(1024 - 150, 768 - 92);
        QTest::newRow("a corner visible") << small << QPoint(1009, 759) << QPoint(874, 676);
        QTest::newRow("partly left") << small << QPoint(-10, 37) << QPoint(0, 37);
        QTest::newRow("partly above") << small << QPoint(300, -30) << QPoint(300, 0);
        QTest::newRow("far above and left") << small << QPoint(-900, -900) << QPoint(0, 0);
        QTest::newRow("on the second monitor")
            << sideBySide(1) << QPoint(1400, 100) << QPoint(1400, 100);
        QTest::newRow("second monitor unplugged")
            << Monitors{monitor(0, 0, 1280, 800, 1)} << QPoint(1400, 100) << QPoint(1130, 100);
        // Across the seam, all of it is on a monitor: it stays.
        QTest::newRow("across the seam") << sideBySide(1) << QPoint(1200, 100) << QPoint(1200, 100);
        // Below the smaller monitor, the part under 768 is on none: onto the one it overlaps
        // most.
        QTest::newRow("across the seam, below the smaller")
            << sideBySide(1) << QPoint(1260, 700) << QPoint(1280, 676);
        QTest::newRow("below the second monitor")
            << sideBySide(1) << QPoint(1500, 760) << QPoint(1500, 676);
        // The closer of the two, from the gap Qt's mapping leaves between them.
        QTest::newRow("2x, in the gap, nearer the second")
            << sideBySide(2) << QPoint(900, 100) << QPoint(1280, 100);
        QTest::newRow("2x, in the gap, nearer the first")
            << sideBySide(2) << QPoint(700, 100) << QPoint(640 - 150, 100);
        QTest::newRow("2x, from a 1x file") << Monitors{monitor(0, 0, 1600, 1000, 2)}
                                            << QPoint(1800, 1000) << QPoint(800 - 150, 500 - 92);
        QTest::newRow("no monitor at all")
            << Monitors{} << QPoint(5000, 5000) << QPoint(5000, 5000);
    }
    void shownPlace()
    {
        QFETCH(Monitors, monitors);
        QFETCH(QPoint, place);
        QFETCH(QPoint, shown);
        QCOMPARE(ScreenPlace::shownPlace(monitors, QRect(place, kFace)), shown);
    }

    void edges_data()
    {
        QTest::addColumn<Monitors>("monitors");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<bool>("across");
        QTest::addColumn<int>("index");
        QTest::addColumn<QPoint>("result");
        const Monitors one = {monitor(0, 0, 1280, 800, 1)};
        QTest::newRow("right") << one << QPoint(300, 200) << true << 0 << QPoint(1130, 200);
        QTest::newRow("left") << one << QPoint(300, 200) << true << 1 << QPoint(0, 200);
        QTest::newRow("centre across") << one << QPoint(300, 200) << true << 2 << QPoint(565, 200);
        QTest::newRow("top") << one << QPoint(300, 200) << false << 0 << QPoint(300, 0);
        QTest::newRow("bottom") << one << QPoint(300, 200) << false << 1 << QPoint(300, 708);
        QTest::newRow("centre down") << one << QPoint(300, 200) << false << 2 << QPoint(300, 354);
        QTest::newRow("no such index") << one << QPoint(300, 200) << true << 3 << QPoint(300, 200);
        QTest::newRow("negative index")
            << one << QPoint(300, 200) << false << -1 << QPoint(300, 200);
        // The whole monitor the widget is on, not the first one.
        QTest::newRow("second: right")
            << sideBySide(1) << QPoint(1400, 100) << true << 0 << QPoint(2154, 100);
        QTest::newRow("second: left")
            << sideBySide(1) << QPoint(1400, 100) << true << 1 << QPoint(1280, 100);
        QTest::newRow("second: bottom")
            << sideBySide(1) << QPoint(1400, 100) << false << 1 << QPoint(1400, 676);
        QTest::newRow("second: centre")
            << sideBySide(1) << QPoint(1400, 100) << true << 2 << QPoint(1280 + 437, 100);
        QTest::newRow("first: bottom")
            << sideBySide(1) << QPoint(400, 100) << false << 1 << QPoint(400, 708);
        // At 2x the second monitor is 512 x 384 logical pixels from its origin at 1280.
        QTest::newRow("2x second: right")
            << sideBySide(2) << QPoint(1400, 100) << true << 0 << QPoint(1280 + 512 - 150, 100);
        QTest::newRow("2x first: top")
            << sideBySide(2) << QPoint(300, 200) << false << 0 << QPoint(300, 0);
        QTest::newRow("2x first: right")
            << sideBySide(2) << QPoint(300, 200) << true << 0 << QPoint(640 - 150, 200);
        QTest::newRow("no monitor") << Monitors{} << QPoint(1, 2) << true << 0 << QPoint(1, 2);
    }
    void edges()
    {
        QFETCH(Monitors, monitors);
        QFETCH(QPoint, place);
        QFETCH(bool, across);
        QFETCH(int, index);
        QFETCH(QPoint, result);
        QCOMPARE(ScreenPlace::atEdge(monitors, QRect(place, kFace), across, index), result);
    }

    void afterDrag_data()
    {
        QTest::addColumn<QPoint>("window");
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QPoint>("result");
        QTest::newRow("right and down")
            << QPoint(300, 200) << QPointF(320, 230) << QPoint(493, 321) << QPoint(473, 291);
        QTest::newRow("left and up")
            << QPoint(300, 200) << QPointF(320, 230) << QPoint(200, 190) << QPoint(180, 160);
        QTest::newRow("not moved")
            << QPoint(300, 200) << QPointF(320, 230) << QPoint(320, 230) << QPoint(300, 200);
        QTest::newRow("press between pixels")
            << QPoint(600, 400) << QPointF(641, 461) << QPoint(987, 643) << QPoint(946, 582);
    }
    void afterDrag()
    {
        QFETCH(QPoint, window);
        QFETCH(QPointF, press);
        QFETCH(QPoint, release);
        QFETCH(QPoint, result);
        QCOMPARE(ScreenPlace::afterDrag(window, press, release), result);
    }
};

QTEST_GUILESS_MAIN(tst_screen_place)
#include "tst_screen_place.moc"
