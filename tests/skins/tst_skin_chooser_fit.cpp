/*
 * Checks the chooser's outer size, computed from the rectangles of its face preview and skin list.
 */
#include "skins/SkinChooserFit.h"

#include <QtTest>

class tst_skin_chooser_fit : public QObject
{
    Q_OBJECT
private slots:
    void outerSize_data();
    void outerSize();
};

void tst_skin_chooser_fit::outerSize_data()
{
    QTest::addColumn<QSize>("faceTw");
    QTest::addColumn<QSize>("outerTw");
    QTest::newRow("taller than the list") << QSize(3000, 2700) << QSize(5140, 3810);
    QTest::newRow("lower than the list") << QSize(1500, 1000) << QSize(3640, 3020);
    QTest::newRow("as high as the list") << QSize(1500, 2400) << QSize(3640, 3020);
    // One pixel is 15 units. Only a face higher than the list sets the height: 720 + 2415 + 390 =
    // 3525. At 2400 the list still does: 240 + 2400 + 380 = 3020.
    QTest::newRow("one pixel higher than the list") << QSize(1500, 2415) << QSize(3640, 3525);
}

void tst_skin_chooser_fit::outerSize()
{
    QFETCH(QSize, faceTw);
    const QRect list(0, 240, 1935, 2400);
    QTEST(SkinChooserFit::outerSize(QRect(QPoint(2040, 720), faceTw), list), "outerTw");
}

QTEST_APPLESS_MAIN(tst_skin_chooser_fit)
#include "tst_skin_chooser_fit.moc"
