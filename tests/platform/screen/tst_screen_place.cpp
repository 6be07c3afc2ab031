/*
 * Drives the ScreenPlace functions with made-up monitor lists and compares the places they return.
 * Every list is passed in as an argument, so no real screen is needed and no state is carried from
 * one test to the next. Most tests come as a pair: a _data slot fills a table of rows, and QtTest
 * then runs the slot of the same name once for each row. One group works in Qt's logical pixels.
 * The other works in device pixels, with the native sizes filled in, and also sends places through
 * the single-precision form of the settings file.
 */
#include "platform/screen/ScreenPlace.h"

#include <QtTest>

using Monitors = ScreenPlace::Monitors;
// QtTest keeps column values in QVariant, which needs the list type declared to the meta-type
// system. This must stand at global scope, ahead of the first addColumn<Monitors>.
Q_DECLARE_METATYPE(ScreenPlace::Monitors)

namespace {

// The widget's size in logical pixels. It takes 225 x 138 device pixels at 1.5 and 300 x 184 at 2,
// which is where the margins in the device rows come from.
constexpr QSize kFace(150, 92);

// One monitor of w x h device pixels at the device origin x, y, at scale s, as Qt maps it.
ScreenPlace::Monitor monitor(int x, int y, int w, int h, double s)
{
    // The size is divided by the scale but the origin is not. A width of 1024 at 1.5 becomes
    // qRound(682.67) = 683. The native rectangle is not given here.
    return {QRect(x, y, qRound(w / s), qRound(h / s)), s};
}

// Two monitors side by side, 1280 x 800 and 1024 x 768, both at scale s.
Monitors sideBySide(double s)
{
    // Above 1x the logical rectangles no longer touch: at 2x the first ends at 640 while the
    // second still begins at 1280. The gap rows of shownPlace rest on this.
    return {monitor(0, 0, 1280, 800, s), monitor(1280, 0, 1024, 768, s)};
}

// The same with their device pixels as the window system has them (Qt's logical sizes are
// rounded at a fractional scale).
Monitors sideBySideNative(double s)
{
    // Only the native rectangles are added, and they are the same at every scale. Without them a
    // width of 1024 at 1.5 could only be had back from 683 logical pixels, as 1024.5.
    Monitors m = sideBySide(s);
    m[0].native = QRect(0, 0, 1280, 800);
    m[1].native = QRect(1280, 0, 1024, 768);
    return m;
}

// A place through the settings file: single-precision twips, 15 to the logical pixel.
QPointF throughFile(const QPointF &place)
{
    // The casts to float lose the precision the file would lose. Kept in double, the place would
    // come back almost untouched and the round-trip tests would prove little.
    const float left = float(place.x() * 15), top = float(place.y() * 15);
    return QPointF(double(left) / 15, double(top) / 15);
}

} // namespace

// A row's values reach the test by column name, so the string in addColumn must match the variable
// in QFETCH, and the types must agree. A failed QCOMPARE leaves the slot for that row, and the
// next row still runs.
class tst_screen_place : public QObject
{
    Q_OBJECT
private slots:
    // Each row is read in both directions, so the device places are picked to come from whole
    // logical pixels, as 100 x 1.25 = 125. Places that need rounding have a test of their own.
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
        // The offset from the second origin is 1340 - 1280 = 60, which scales to 90, giving 1370.
        // The height offset is 60 as well and becomes 90.
        QTest::newRow("1.5x, second monitor")
            << sideBySide(1.5) << QPoint(1340, 60) << QPoint(1370, 90);
        // With an empty list there is no scale to apply, and the place must come back as it went
        // in.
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
        // Downwards, 3 / 1.25 = 2.4 goes to 2, so the row covers rounding both up and down.
        QCOMPARE(ScreenPlace::toLogical(one, QPoint(131, 3), kFace), QPoint(105, 2));
    }

    void pointer()
    {
        // A pointer at 1400.5 logical on the second monitor at 2x is at 1521 device pixels.
        QCOMPARE(ScreenPlace::pointToDevice(sideBySide(2), 1, QPointF(1400.5, 100.25)),
                 QPointF(1521, 200.5));
        // Index -1 means no monitor, and the point passes through unscaled.
        QCOMPARE(ScreenPlace::pointToDevice(sideBySide(2), -1, QPointF(3, 4)), QPointF(3, 4));
    }

    // The expected twips are the offset within the monitor times 15 / scale, plus the monitor's
    // origin times 15. For 2079 at 1.5 on the second monitor, the offset is 799, so x is 1280 x 15
    // + 7990.
    void placeHoldsTheDevicePixel_data()
    {
        QTest::addColumn<Monitors>("monitors");
        QTest::addColumn<QPoint>("device");
        QTest::addColumn<QPointF>("twips");
        QTest::newRow("1x") << sideBySideNative(1) << QPoint(401, 299) << QPointF(6015, 4485);
        // A device pixel is 12 twips at 1.25, 10 at 1.5, 7.5 at 2.
        QTest::newRow("1.25x, odd")
            << sideBySideNative(1.25) << QPoint(131, 3) << QPointF(1572, 36);
        // 799 is the last place that fits: 799 + 225 = 1024.
        QTest::newRow("1.5x, right edge of 1024")
            << sideBySideNative(1.5) << QPoint(799, 630) << QPointF(7990, 6300);
        QTest::newRow("2x, odd") << sideBySideNative(2) << QPoint(1025, 173)
                                 << QPointF(7687.5, 1297.5);
        // The origin of the second monitor stays in device pixels.
        QTest::newRow("1.5x, second monitor")
            << sideBySideNative(1.5) << QPoint(2079, 91) << QPointF(1280 * 15 + 7990, 910);
        QTest::newRow("2x, second monitor")
            << sideBySideNative(2) << QPoint(1461, 37) << QPointF(1280 * 15 + 1357.5, 277.5);
        QTest::newRow("2x, left of the screen")
            << sideBySideNative(2) << QPoint(-3, 5) << QPointF(-22.5, 37.5);
    }
    // A place is a fractional logical position, so that it can name any device pixel. At 2x, pixel
    // 1025 is 512.5 logical; rounded to 513 it would come back as 1026.
    void placeHoldsTheDevicePixel()
    {
        QFETCH(Monitors, monitors);
        QFETCH(QPoint, device);
        QFETCH(QPointF, twips);
        const QPointF place = ScreenPlace::placeFromDevice(monitors, device, kFace);
        // Compared as floats because that is the precision the settings file holds.
        QCOMPARE(float(place.x() * 15), float(twips.x()));
        QCOMPARE(float(place.y() * 15), float(twips.y()));
        // Back from the file to the same device pixel.
        QCOMPARE(ScreenPlace::placeToDevice(monitors, throughFile(place), kFace), device);
    }

    // Gives nine rows, three drags at each of three scales. 1x is left out, since device and
    // logical pixels are the same size there.
    void dragRoundsThroughTheFileDoNotCreep_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("grab");
        QTest::addColumn<QPoint>("move");
        // Pressed between logical pixels (odd device offsets), an odd move there and back,
        // a small one, and none at all.
        for (double s : {1.25, 1.5, 2.0}) {
            const QByteArray name = QByteArray::number(s) + "x, ";
            QTest::newRow(name + "odd move") << s << QPointF(31, 21) << QPoint(173, 91);
            QTest::newRow(name + "small move") << s << QPointF(33, 45) << QPoint(7, 5);
            QTest::newRow(name + "no net move") << s << QPointF(45, 31) << QPoint(0, 0);
        }
    }
    // Ten rounds of there and back add up to no movement, so the place must end at the start. An
    // error of one pixel in each save, too small to notice in one drag, would add up over the
    // twenty drags.
    void dragRoundsThroughTheFileDoNotCreep()
    {
        // Each drag: pressed on the widget where the place says it is, the pointer moved by
        // move (and back in the next), the place saved and read again.
        QFETCH(double, scale);
        QFETCH(QPointF, grab);
        QFETCH(QPoint, move);
        const Monitors monitors = sideBySideNative(scale);
        // Odd on both axes, so at 2x the place falls on half a logical pixel: 301 / 2 = 150.5.
        const QPoint start(301, 177);
        QPointF place = ScreenPlace::placeFromDevice(monitors, start, kFace);
        for (int round = 0; round < 10; ++round) {
            for (int sign : {1, -1}) {
                const QPoint window = ScreenPlace::placeToDevice(monitors, place, kFace);
                // Everything in the loop is in device pixels. In the first odd move the press is
                // at 301 + 31 = 332, the release at 332 + 173 = 505, and the window must land on
                // 474.
                const QPointF press = QPointF(window) + grab;
                const QPoint release = (press + QPointF(move * sign)).toPoint();
                const QPoint moved = ScreenPlace::afterDrag(window, press, release);
                // Checked on every drag, so a failure shows at the drag that caused it and not
                // just at the end.
                QCOMPARE(moved, window + move * sign);
                // The next drag starts from the place as read back from the file, never from the
                // exact one, so any loss is carried forward.
                place = throughFile(ScreenPlace::placeFromDevice(monitors, moved, kFace));
            }
        }
        QCOMPARE(ScreenPlace::placeToDevice(monitors, place, kFace), start);
    }

    // The meaning of index depends on the axis: across, 0 is right, 1 is left and 2 is the centre;
    // down, 0 is top and 1 is bottom. The other coordinate must stay as it was.
    void edgesToTheDevicePixel_data()
    {
        QTest::addColumn<Monitors>("monitors");
        QTest::addColumn<QPoint>("device");
        QTest::addColumn<bool>("across");
        QTest::addColumn<int>("index");
        QTest::addColumn<QPoint>("result");
        // At 1.5 the widget is 225 x 138 device pixels; 1024 device pixels are 683 logical
        // ones (rounded), which scaled back would be 1025.
        QTest::newRow("1.5x right")
            << sideBySideNative(1.5) << QPoint(300, 200) << true << 0 << QPoint(1280 - 225, 200);
        // 2304 is the second monitor's right edge, 1280 + 1024. Worked from the rounded logical
        // width, that edge could come out a pixel too far.
        QTest::newRow("1.5x second: right")
            << sideBySideNative(1.5) << QPoint(1460, 150) << true << 0 << QPoint(2304 - 225, 150);
        QTest::newRow("1.5x second: bottom")
            << sideBySideNative(1.5) << QPoint(1460, 150) << false << 1 << QPoint(1460, 768 - 138);
        QTest::newRow("1.5x second: left")
            << sideBySideNative(1.5) << QPoint(1460, 150) << true << 1 << QPoint(1280, 150);
        // 1024 - 225 = 799 is odd, and the integer division drops the half: 399, so the place is
        // 1679.
        QTest::newRow("1.5x second: centre across")
            << sideBySideNative(1.5) << QPoint(1460, 150) << true << 2
            << QPoint(1280 + (1024 - 225) / 2, 150);
        QTest::newRow("1.25x first: bottom")
            << sideBySideNative(1.25) << QPoint(300, 200) << false << 1 << QPoint(300, 800 - 115);
        QTest::newRow("2x second: right")
            << sideBySideNative(2) << QPoint(1460, 150) << true << 0 << QPoint(2304 - 300, 150);
        QTest::newRow("1x top") << sideBySideNative(1) << QPoint(300, 200) << false << 0
                                << QPoint(300, 0);
        // An index outside 0 to 2 leaves the place alone.
        QTest::newRow("no such index")
            << sideBySideNative(1.5) << QPoint(300, 200) << true << 3 << QPoint(300, 200);
    }
    void edgesToTheDevicePixel()
    {
        QFETCH(Monitors, monitors);
        QFETCH(QPoint, device);
        QFETCH(bool, across);
        QFETCH(int, index);
        QFETCH(QPoint, result);
        QCOMPARE(ScreenPlace::atEdgeOnDevice(monitors, device, kFace, across, index), result);
    }

    // The seam is at x = 1280 and half the widget is 75 wide, so 1240 puts the centre past the
    // seam and 1200 puts it just short. A centre on no monitor goes to the nearest one.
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

    // A widget wholly on the monitors stays where it is; any other is moved just far enough to fit
    // on one. At (1260, 700) it overlaps the first monitor by 20 x 92 and the second by 130 x 68,
    // so it goes to the second, at its left edge and with y = 768 - 92 = 676.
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
        // 15 x 9 pixels show here, and that is not enough to leave the widget where it is.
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
        // The left edge is 60 past the first monitor's end at 640, while the right edge at 850 is
        // 430 short of 1280. In the row above, the distances are 260 and 230, so the second
        // monitor wins.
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

    // The logical counterpart of the device edges, with the same index order and centre down added
    // as index 2. A 150 x 92 widget on 1280 x 800 centres at 1130 / 2 = 565 and 708 / 2 = 354.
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
        // The bottom depends on the monitor: 800 - 92 = 708 on the first, but 768 - 92 = 676 on
        // the second.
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

    // The window moves by release minus press: 300 + (493 - 320) = 473 and 200 + (321 - 230) =
    // 291. Where on the widget it was pressed cancels out.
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
        // 641 and 461 are odd, so at 2x the press lies at 320.5 and 230.5 logical. The result must
        // still be exact: 600 + 987 - 641 = 946.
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

// Points, sizes and rectangles need no display, so a QCoreApplication will do. The moc include has
// to follow the class, because a Q_OBJECT class in a .cpp file has no header for moc to work from.
QTEST_GUILESS_MAIN(tst_screen_place)
#include "tst_screen_place.moc"
