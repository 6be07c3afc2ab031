/*
 * Checks PowerDisplay::of, which turns one power reading and a frame width into the texts and the
 * bar length to show. No widget or tracker takes part: each row goes in as plain numbers, and the
 * fields of the returned Shown are compared with the row.
 */
#include "power/PowerDisplay.h"

#include <QtTest>

// What one reading shows: the source's caption, the percent, the bar's length out of its
// frame and the tray's tip.
class tst_power_display : public QObject
{
    Q_OBJECT
private slots:
    void of_data();
    void of();
};

void tst_power_display::of_data()
{
    QTest::addColumn<int>("ac");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("frameWidth");
    // Empty: the caption stays as it is.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("percentText");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<QString>("tip");

    const QString tip = QStringLiteral("バッテリー残量：");
    const QString internal = QStringLiteral("内部電源");
    const QString external = QStringLiteral("外部電源");
    const QString unknown = QStringLiteral("不明");
    QTest::newRow("internal, full") << 0 << 100 << 137 << internal << "100%" << 137 << tip + "100%";
    QTest::newRow("external, half rounds up")
        << 1 << 50 << 137 << external << "50%" << 69 << tip + "50%";
    // 33 percent of 137 is 45.21 and goes down to 45; 99 percent is 135.63 and goes up to 136, so
    // a nearly full bar still stops short of the frame.
    QTest::newRow("33 percent rounds down")
        << 0 << 33 << 137 << internal << "33%" << 45 << tip + "33%";
    QTest::newRow("99 percent") << 0 << 99 << 137 << internal << "99%" << 136 << tip + "99%";
    QTest::newRow("1 percent") << 0 << 1 << 137 << internal << "1%" << 1 << tip + "1%";
    QTest::newRow("empty") << 0 << 0 << 137 << internal << "0%" << 0 << tip + "0%";
    QTest::newRow("unknown source and percent: the whole frame")
        << 255 << 255 << 137 << unknown << unknown << 137 << tip + unknown;
    // Only the caption is left out for such a status; percent, bar and tip are still worked out.
    QTest::newRow("other AC status keeps its caption")
        << 7 << 0 << 137 << QString() << "0%" << 0 << tip + "0%";
    QTest::newRow("wider frame of a skin")
        << 1 << 37 << 300 << external << "37%" << 111 << tip + "37%";
    QTest::newRow("wider frame, unknown percent")
        << 1 << 255 << 300 << external << unknown << 300 << tip + unknown;
    // A frame of width 0 gives a bar of 0 at 80 percent, while the texts do not depend on the
    // frame.
    QTest::newRow("no frame") << 1 << 80 << 0 << external << "80%" << 0 << tip + "80%";
}

void tst_power_display::of()
{
    QFETCH(int, ac);
    QFETCH(int, percent);
    QFETCH(int, frameWidth);
    QFETCH(QString, source);
    QFETCH(QString, percentText);
    QFETCH(int, barWidth);
    QFETCH(QString, tip);

    const PowerDisplay::Shown shown =
        PowerDisplay::of({qint16(ac), 1, qint16(percent), 1}, frameWidth);
    QCOMPARE(shown.powerSource, source);
    QCOMPARE(shown.percent, percentText);
    QCOMPARE(shown.barWidth, barWidth);
    QCOMPARE(shown.tip, tip);
}

// Nothing here draws, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_power_display)
#include "tst_power_display.moc"
