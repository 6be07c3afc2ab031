/*
 * Checks how SkinPositionFile turns the bytes of a position file into a Result: either complete,
 * with a colour and an optional point for each place, or incomplete, with a problem text. The
 * _data functions supply rows of file text and expected outcome, and the function of the same name
 * without the suffix runs once for each row. Colour parsing is also tested alone through
 * fontColor(), so a failing colour can be told apart from a failing file.
 */
#include "skins/SkinPositionFile.h"

#include <QtTest>

using Result = SkinPositionFile::Result;
using Place = std::optional<QPoint>;

class tst_skin_position_file : public QObject
{
    Q_OBJECT
private slots:
    void fontColor_data();
    void fontColor();
    void complete_data();
    void complete();
    void incomplete_data();
    void incomplete();
    void codePage932();
};

// The digits are one hexadecimal number of at most six digits with red in the lowest byte, the
// reverse of the usual RRGGBB order. For example 3C1E5A gives blue 3C, green 1E and red 5A.
void tst_skin_position_file::fontColor_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QColor>("color");
    QTest::newRow("white") << "FFFFFF" << true << QColor(255, 255, 255);
    QTest::newRow("red in the lowest byte") << "0000FF" << true << QColor(255, 0, 0);
    QTest::newRow("blue in the highest byte") << "FF0000" << true << QColor(0, 0, 255);
    QTest::newRow("green") << "00ff00" << true << QColor(0, 255, 0);
    QTest::newRow("one digit") << "8" << true << QColor(8, 0, 0);
    // Missing high digits count as zero: 1234 is 001234, so red is 34, green 12 and blue 0.
    QTest::newRow("four digits") << "1234" << true << QColor(0x34, 0x12, 0);
    QTest::newRow("mixed") << "3C1E5A" << true << QColor(0x5A, 0x1E, 0x3C);
    QTest::newRow("empty") << "" << false << QColor();
    QTest::newRow("seven digits") << "1234567" << false << QColor();
    QTest::newRow("not hex") << "GG0000" << false << QColor();
    // Six characters long, so a length check alone would let it through; the x has to be refused
    // as a digit.
    QTest::newRow("prefix") << "0x1234" << false << QColor();
    QTest::newRow("sign") << "-1" << false << QColor();
}

void tst_skin_position_file::fontColor()
{
    QFETCH(QString, hex);
    QFETCH(bool, valid);
    QFETCH(QColor, color);
    const std::optional<QColor> got = SkinPositionFile::fontColor(hex);
    // Comes before the dereference below: a mismatch ends the test here, so an empty optional is
    // not read.
    QCOMPARE(got.has_value(), valid);
    if (valid)
        QCOMPARE(*got, color);
}

void tst_skin_position_file::complete_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Place>("powerSource");
    QTest::addColumn<Place>("batteryStatus");
    QTest::addColumn<Place>("batteryTime");
    QTest::addColumn<Place>("progressBar");
    QTest::addColumn<QColor>("color");
    // An empty optional stands for a place whose key is absent from the file, which differs from a
    // place at 0,0.
    const Place none;
    QTest::newRow("every key") << QByteArray(
                                      "PowerSource=1,2\r\nBatteryStatus=3,4\r\nBatteryTime=5,6\r\n"
                                      "ProgressBar=10,80\r\nFontColor=FFFFFF\r\n")
                               << Place(QPoint(1, 2)) << Place(QPoint(3, 4)) << Place(QPoint(5, 6))
                               << Place(QPoint(10, 80)) << QColor(Qt::white);
    QTest::newRow("three fields use the first two")
        << QByteArray("PowerSource=7,9,11\r\nFontColor=0\r\n") << Place(QPoint(7, 9)) << none
        << none << none << QColor(Qt::black);
    QTest::newRow("only FontColor")
        << QByteArray("FontColor=0000FF\r\n") << none << none << none << none << QColor(Qt::red);
    // Later lines override earlier ones as long as each is valid; a bad earlier line is not
    // forgiven, as incomplete_data() shows.
    QTest::newRow("a second FontColor wins")
        << QByteArray("FontColor=FFFFFF\r\nPowerSource=1,1\r\nFontColor=FF0000\r\n")
        << Place(QPoint(1, 1)) << none << none << none << QColor(Qt::blue);
    QTest::newRow("a repeated place: the last wins")
        << QByteArray("ProgressBar=1,2\r\nProgressBar=3,4\r\nFontColor=0\r\n") << none << none
        << none << Place(QPoint(3, 4)) << QColor(Qt::black);
    // The last accepted values on either side; -32768 is refused in incomplete_data().
    QTest::newRow("the edges of a window's range")
        << QByteArray("ProgressBar=-32767,32767\r\nFontColor=0\r\n") << none << none << none
        << Place(QPoint(-32767, 32767)) << QColor(Qt::black);
    // Only the text between the first and second = counts, so 4,5 is used and 6,7 is dropped.
    QTest::newRow("the value ends at a second =")
        << QByteArray("BatteryTime=4,5=6,7\r\nFontColor=0\r\n") << none << none
        << Place(QPoint(4, 5)) << none << QColor(Qt::black);
    // Keys are case-sensitive: were fontcolor taken for FontColor, its zz would make the file
    // incomplete. Author shows that an unknown key needs no = either.
    QTest::newRow("ProgressBarColor and unknown keys change nothing")
        << QByteArray("ProgressBarColor=anything\r\nAuthor\r\nfontcolor=zz\r\nFontColor=0\r\n")
        << none << none << none << none << QColor(Qt::black);
    // Spaces around a coordinate or around the colour digits are ignored.
    QTest::newRow("negative places and spaces")
        << QByteArray("PowerSource= -3 , 4\r\nFontColor= 00FF00 \r\n") << Place(QPoint(-3, 4))
        << none << none << none << QColor(Qt::green);
    QTest::newRow("no line end after the last line")
        << QByteArray("PowerSource=1,2\r\nFontColor=FFFFFF") << Place(QPoint(1, 2)) << none << none
        << none << QColor(Qt::white);
    QTest::newRow("bare LF line ends")
        << QByteArray("PowerSource=1,2\nFontColor=FFFFFF\n") << Place(QPoint(1, 2)) << none << none
        << none << QColor(Qt::white);
}

void tst_skin_position_file::complete()
{
    QFETCH(QByteArray, file);
    const Result result = SkinPositionFile::read(file);
    // Comes first and prints the problem, so a refused file says why instead of failing later on a
    // missing place.
    QVERIFY2(result.complete, qPrintable(result.problem));
    QVERIFY(result.problem.isEmpty());
    QTEST(result.powerSource, "powerSource");
    QTEST(result.batteryStatus, "batteryStatus");
    QTEST(result.batteryTime, "batteryTime");
    QTEST(result.progressBar, "progressBar");
    QTEST(result.fontColor, "color");
}

// The expected text is the part of the message that matters. Lines are counted from 1, and a
// faulty line is reported with its number and, where it has one, its key.
void tst_skin_position_file::incomplete_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("problem");
    QTest::newRow("empty file") << QByteArray() << "no FontColor";
    QTest::newRow("no FontColor") << QByteArray("PowerSource=1,2\r\n") << "no FontColor";
    QTest::newRow("a blank line") << QByteArray("PowerSource=1,2\r\n\r\nFontColor=0\r\n")
                                  << "line 2 is blank";
    QTest::newRow("a blank last line") << QByteArray("FontColor=0\r\n\r\n") << "line 2 is blank";
    QTest::newRow("no key") << QByteArray("FontColor=0\r\n=1,2\r\n") << "line 2 has no key";
    QTest::newRow("a value without ,")
        << QByteArray("BatteryStatus=12\r\nFontColor=0\r\n") << "line 1: BatteryStatus";
    // Unlike an unknown key such as Author, a known key must have a value.
    QTest::newRow("a known key without =")
        << QByteArray("FontColor=0\r\nBatteryTime\r\n") << "line 2: BatteryTime";
    QTest::newRow("a coordinate that is no number")
        << QByteArray("ProgressBar=10,abc\r\nFontColor=0\r\n") << "line 1: ProgressBar";
    // An empty field is not read as 0.
    QTest::newRow("an empty coordinate")
        << QByteArray("PowerSource=,5\r\nFontColor=0\r\n") << "line 1: PowerSource";
    // Found by fuzzing: the layout adds the label height to the bar's top, which overflowed.
    QTest::newRow("a coordinate beyond a window's range")
        << QByteArray("ProgressBar=10,2147483647\r\nFontColor=0\r\n") << "line 1: ProgressBar";
    // One below the lowest accepted value, -32767.
    QTest::newRow("a negative coordinate beyond a window's range")
        << QByteArray("PowerSource=-32768,0\r\nFontColor=0\r\n") << "line 1: PowerSource";
    QTest::newRow("bad hex") << QByteArray("FontColor=FFFFFG\r\n") << "line 1: FontColor";
    QTest::newRow("a bad FontColor before a good one")
        << QByteArray("FontColor=\r\nFontColor=FFFFFF\r\n") << "line 1: FontColor";
}

void tst_skin_position_file::incomplete()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, problem);
    const Result result = SkinPositionFile::read(file);
    QVERIFY(!result.complete);
    // Looks for the expected text anywhere in the message, so wording around it may change without
    // breaking the rows.
    QVERIFY2(result.problem.contains(problem), qPrintable(result.problem));
}

// The bytes are written as escapes because they are not valid UTF-8. Reading must get past them
// and still find FontColor on the next line.
void tst_skin_position_file::codePage932()
{
    // A comment line in Japanese (code page 932) is an unknown key like any other.
    const QByteArray file = QByteArray("\x96\xBC\x91\x4F=\x96\xE9\x8B\xF3\r\n") + // 名前=夜空
                            "FontColor=FFFFFF\r\n";
    QVERIFY(SkinPositionFile::read(file).complete);
}

QTEST_APPLESS_MAIN(tst_skin_position_file)
#include "tst_skin_position_file.moc"
