/*
 * Checks where SkinLayout::place() puts the captions, values, bar and bar labels for a given
 * position file. Each test hands file text to layout(), which reads it with SkinPositionFile and
 * places the result over a starting arrangement, builtIn() unless the test passes another. To
 * switch skins, after() turns the places of the first skin into the starting arrangement of the
 * second. The expected numbers follow from the sizes in builtIn(), so a change there shifts them.
 */
#include "skins/SkinLayout.h"

#include <QtTest>

using Places = SkinLayout::Places;

namespace {

// The widget's built-in places, with every label 12 pixels high.
SkinLayout::Current builtIn()
{
    SkinLayout::Current now;
    now.face = QSize(200, 120);
    now.powerSourceCap = QRect(8, 8, 67, 12);
    now.batteryStatusCap = QRect(8, 24, 67, 12);
    now.batteryTimeCap = QRect(8, 40, 67, 12);
    // The width decides where the right-hand label goes: with the bar at 8, the 32-pixel
    // barPercente100 starts at 8 + 137 - 32 = 113.
    now.barBase = QRect(8, 70, 137, 17);
    now.barHeight = 17;
    now.barPercente0 = QSize(18, 12);
    now.barPercente100 = QSize(32, 12);
    now.batteryLifePercent = QSize(24, 12);
    return now;
}

// Moves four rectangles and keeps their sizes. The bar labels go into place() as sizes only, so
// they have no earlier place to carry over.
SkinLayout::Current after(const SkinLayout::Current &before, const Places &p)
{
    SkinLayout::Current now = before;
    now.powerSourceCap.moveTopLeft(p.powerSourceCap);
    now.batteryStatusCap.moveTopLeft(p.batteryStatusCap);
    now.batteryTimeCap.moveTopLeft(p.batteryTimeCap);
    now.barBase.moveTopLeft(p.barBase);
    return now;
}

Places layout(const QByteArray &file, const SkinLayout::Current &now = builtIn())
{
    const SkinPositionFile::Result read = SkinPositionFile::read(file);
    // An incomplete file only warns; placing goes on with whatever was read.
    if (!read.complete)
        qWarning() << read.problem;
    return SkinLayout::place(now, read);
}

} // namespace

class tst_skin_layout : public QObject
{
    Q_OBJECT
private slots:
    void places_data();
    void places();
    void windowAndMaskTakeTheFace();
    void switchKeepsPlacesTheSecondSkinLacks();
};

void tst_skin_layout::places_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QPoint>("powerSourceCap");
    QTest::addColumn<QPoint>("powerSource");
    QTest::addColumn<QPoint>("batteryStatus");
    QTest::addColumn<QPoint>("batteryTime");
    QTest::addColumn<QPoint>("barBase");
    QTest::addColumn<QPoint>("barPercente0");
    QTest::addColumn<QPoint>("barPercente100");
    QTest::addColumn<QPoint>("batteryLifePercent");

    // barPercente100: right edge on the frame's; percent: (137 - 24) / 2 = 56.5 rounds up.
    QTest::newRow("ProgressBar 10,80 with 12-pixel labels")
        << QByteArray("ProgressBar=10,80\r\nFontColor=0\r\n") << QPoint(8, 8) << QPoint(75, 8)
        << QPoint(75, 24) << QPoint(75, 40) << QPoint(10, 92) << QPoint(10, 79)
        << QPoint(10 + 137 - 32, 79) << QPoint(67, 79);
    // A value starts where its 67-pixel caption ends, here 20 + 67 = 87. The bar stays at 70, so
    // its labels sit at 70 - 12 - 1 = 57.
    QTest::newRow("a PowerSource with three fields")
        << QByteArray("PowerSource=20,30,40\r\nFontColor=0\r\n") << QPoint(20, 30) << QPoint(87, 30)
        << QPoint(75, 24) << QPoint(75, 40) << QPoint(8, 70) << QPoint(8, 57) << QPoint(113, 57)
        << QPoint(65, 57);
    QTest::newRow("only FontColor: captions and bar stay, the rest aligns to them")
        << QByteArray("FontColor=FFFFFF\r\n") << QPoint(8, 8) << QPoint(75, 8) << QPoint(75, 24)
        << QPoint(75, 40) << QPoint(8, 70) << QPoint(8, 57) << QPoint(113, 57) << QPoint(65, 57);
    // The bar goes one label height below the y in the file, 100 + 12 = 112, and the labels one
    // pixel clear above it, 112 - 12 - 1 = 99.
    QTest::newRow("every caption")
        << QByteArray("PowerSource=0,0\r\nBatteryStatus=1,20\r\nBatteryTime=2,40\r\n"
                      "ProgressBar=0,100\r\nFontColor=0\r\n")
        << QPoint(0, 0) << QPoint(67, 0) << QPoint(68, 20) << QPoint(69, 40) << QPoint(0, 112)
        << QPoint(0, 99) << QPoint(105, 99) << QPoint(57, 99);
}

void tst_skin_layout::places()
{
    QFETCH(QByteArray, file);
    const Places p = layout(file);
    QTEST(p.powerSourceCap, "powerSourceCap");
    QTEST(p.powerSource, "powerSource");
    QTEST(p.batteryStatus, "batteryStatus");
    QTEST(p.batteryTime, "batteryTime");
    QTEST(p.barBase, "barBase");
    // QTEST fetches its column by itself; this local is needed to build the rectangle below.
    QFETCH(QPoint, barBase);
    // The filled part starts at the corner of barBase with no width yet.
    QCOMPARE(p.bar, QRect(barBase, QSize(0, 17)));
    QTEST(p.barPercente0, "barPercente0");
    QTEST(p.barPercente100, "barPercente100");
    QTEST(p.batteryLifePercent, "batteryLifePercent");
}

void tst_skin_layout::windowAndMaskTakeTheFace()
{
    const Places p = layout("FontColor=0\r\n");
    QCOMPARE(p.window, QSize(200, 120));
    QCOMPARE(p.mask, QRect(0, 0, 200, 120));
}

void tst_skin_layout::switchKeepsPlacesTheSecondSkinLacks()
{
    const SkinLayout::Current start = builtIn();
    const Places first = layout("PowerSource=30,5\r\nProgressBar=10,80\r\nFontColor=0\r\n", start);
    const Places second = layout("BatteryTime=50,60\r\nFontColor=0\r\n", after(start, first));
    QCOMPARE(second.powerSourceCap, QPoint(30, 5));
    QCOMPARE(second.powerSource, QPoint(97, 5));
    QCOMPARE(second.batteryTimeCap, QPoint(50, 60));
    // The 92 already contains the label height from the first skin (80 + 12). Adding it again for
    // a kept bar would give 104.
    QCOMPARE(second.barBase, QPoint(10, 92));
    QCOMPARE(second.barPercente0, QPoint(10, 79));
}

QTEST_APPLESS_MAIN(tst_skin_layout)
#include "tst_skin_layout.moc"
