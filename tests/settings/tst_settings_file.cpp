/*
 * Checks how settings turn into file text and back, without a window or a file on disk. The first
 * tests cover single values: positions, the sampling interval and check box states, where an empty
 * optional means the text is refused. The later ones pass whole files as bytes to
 * SettingsFile::read, which gives entries, notes and the line it stopped at, and compare the bytes
 * that SettingsFile::compose produces. Each _data function supplies the rows for the test of the
 * same name.
 */
#include "settings/SettingsFile.h"

#include <QTest>

#include <optional>

// Lets std::optional<int> be used as the type of a test column. It has to stand at global scope
// and before the first addColumn or QFETCH with that type.
Q_DECLARE_METATYPE(std::optional<int>)

class tst_settings_file : public QObject
{
    Q_OBJECT
private slots:
    void positionText_data();
    void positionText();
    void positionReadsBackWhatIsWritten();
    void badPositions_data();
    void badPositions();
    void samplingInterval_data();
    void samplingInterval();
    void checkBoxValue_data();
    void checkBoxValue();
    void lineEnds_data();
    void lineEnds();
    void composeWritesFourteenLinesInOrder();
    void notes_data();
    void notes();
};

void tst_settings_file::positionText_data()
{
    QTest::addColumn<float>("twips");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 9600.0f << "9600";
    QTest::newRow("negative") << -150.0f << "-150";
    QTest::newRow("zero") << 0.0f << "0";
    QTest::newRow("fraction") << 0.5f << "0.5";
    // Shortest text for a float, not the double it widens to (0.10000000149011612).
    QTest::newRow("float fraction") << 0.1f << "0.1";
    // 16777216 is 2 to the 24th; it must be written out in full and not in exponent form.
    QTest::newRow("large whole") << 16777216.0f << "16777216";
}

void tst_settings_file::positionText()
{
    QFETCH(float, twips);
    QFETCH(QString, text);
    QCOMPARE(SettingsFile::formatPosition(twips), text);
}

void tst_settings_file::positionReadsBackWhatIsWritten()
{
    // The values are picked to be awkward: a third has no finite decimal form, 123456.789 is not
    // exactly a float, and 1.5e9 is large but still accepted as a position.
    for (float twips : {9600.0f, -150.0f, 1.0f / 3.0f, 123456.789f, -0.0f, 3.0e9f / 2.0f}) {
        const std::optional<float> back =
            SettingsFile::parsePosition(SettingsFile::formatPosition(twips));
        // An empty optional must not be dereferenced, so this check comes first and shows the text
        // that failed to parse.
        QVERIFY2(back.has_value(), qPrintable(SettingsFile::formatPosition(twips)));
        QCOMPARE(*back, twips);
    }
}

void tst_settings_file::badPositions_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("word") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("comma") << "96,00";
    // Infinity and NaN are words that number parsers commonly accept, so refusing them takes a
    // check of its own.
    QTest::newRow("infinity") << "inf";
    QTest::newRow("nan") << "nan";
    QTest::newRow("beyond float") << "1e40";
    // 3e9 is an ordinary finite float, unlike 1e40, which exceeds the largest float of about
    // 3.4e38. It is refused for its size as a coordinate, while 1.5e9 in the round trip above
    // passes.
    QTest::newRow("beyond a coordinate") << "3e9";
}

void tst_settings_file::badPositions()
{
    QFETCH(QString, text);
    QVERIFY(!SettingsFile::parsePosition(text).has_value());
}

// An optional holding 0 and an empty one are different answers: 0 is a valid interval that stops
// the sampling, empty means the text gives no interval.
void tst_settings_file::samplingInterval_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("interval");
    QTest::newRow("500") << "500" << std::optional<int>(500);
    QTest::newRow("zero stops") << "0" << std::optional<int>(0);
    QTest::newRow("top of range") << "65535" << std::optional<int>(65535);
    QTest::newRow("above range") << "65536" << std::optional<int>();
    QTest::newRow("70000") << "70000" << std::optional<int>();
    QTest::newRow("negative") << "-1" << std::optional<int>();
    // Rounding comes before the range check: -0.4 becomes 0 and is accepted, while -1 stays below
    // the range.
    QTest::newRow("small negative rounds to 0") << "-0.4" << std::optional<int>(0);
    QTest::newRow("not a number") << "x" << std::optional<int>();
    QTest::newRow("empty") << "" << std::optional<int>();
    QTest::newRow("blanks around") << " 700 " << std::optional<int>(700);
    QTest::newRow("exponent") << "1e3" << std::optional<int>(1000);
    // A half goes to the even neighbour, so 700.5 gives 700 and 701.5 gives 702. Rounding halves
    // upwards would give 701 for the first.
    QTest::newRow("half to even down") << "700.5" << std::optional<int>(700);
    QTest::newRow("half to even up") << "701.5" << std::optional<int>(702);
    // Valid as a double but far outside int, where a direct conversion is undefined, so the range
    // must be judged on the floating-point value.
    QTest::newRow("huge") << "1e300" << std::optional<int>();
}

void tst_settings_file::samplingInterval()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, interval);
    QCOMPARE(SettingsFile::samplingInterval(text), interval);
}

void tst_settings_file::checkBoxValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("value");
    QTest::newRow("0") << "0" << std::optional<int>(0);
    QTest::newRow("1") << "1" << std::optional<int>(1);
    QTest::newRow("2 greyed") << "2" << std::optional<int>(2);
    QTest::newRow("3") << "3" << std::optional<int>();
    QTest::newRow("-1") << "-1" << std::optional<int>();
    QTest::newRow("x") << "x" << std::optional<int>();
    QTest::newRow("empty") << "" << std::optional<int>();
    // The same rounding to even decides what is valid here: 2.5 becomes 2 and passes, 2.6 becomes
    // 3 and is refused, and both 0.5 and -0.5 become 0.
    QTest::newRow("2.5 rounds to 2") << "2.5" << std::optional<int>(2);
    QTest::newRow("2.6 rounds to 3") << "2.6" << std::optional<int>();
    QTest::newRow("0.5 rounds to 0") << "0.5" << std::optional<int>(0);
    QTest::newRow("-0.5 rounds to 0") << "-0.5" << std::optional<int>(0);
}

void tst_settings_file::checkBoxValue()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, value);
    QCOMPARE(SettingsFile::checkBoxValue(text), value);
}

// All four forms must give the same two entries. CR LF counts as one line end, and a last line
// without any end is still read.
void tst_settings_file::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF") << QByteArray("PomuIP=a\r\nPomuPort=b\r\n");
    QTest::newRow("LF") << QByteArray("PomuIP=a\nPomuPort=b\n");
    QTest::newRow("CR") << QByteArray("PomuIP=a\rPomuPort=b\r");
    QTest::newRow("no end on the last line") << QByteArray("PomuIP=a\r\nPomuPort=b");
}

void tst_settings_file::lineEnds()
{
    QFETCH(QByteArray, bytes);
    const SettingsFile::Reading reading = SettingsFile::read(bytes);
    // Zero means that no line stopped the reading; it cannot be mistaken for a line, since lines
    // are numbered from 1.
    QCOMPARE(reading.stoppedAtLine, 0);
    QCOMPARE(reading.entries.size(), 2);
    QCOMPARE(reading.entries.at(0).key, SettingsFile::PomuIP);
    QCOMPARE(reading.entries.at(0).text, QStringLiteral("a"));
    QCOMPARE(reading.entries.at(1).key, SettingsFile::PomuPort);
    QCOMPARE(reading.entries.at(1).text, QStringLiteral("b"));
}

void tst_settings_file::composeWritesFourteenLinesInOrder()
{
    Settings v;
    // The place is in pixels and the file holds twips, 15 to the pixel: 3885 x 15 = 58275 and -1 x
    // 15 = -15.
    v.place = QPoint(3885, -1);
    v.samplingTime = QStringLiteral("500");
    v.allwaysOnTop = 2;
    v.batteryFull = QStringLiteral("100");
    v.batteryMedium = QStringLiteral("50");
    v.batteryLower = QStringLiteral("10");
    v.batteryDone = QStringLiteral("2");
    v.pomuIP = QStringLiteral("127.0.0.1");
    v.pomuPort = QStringLiteral("9821");
    v.pomuSender = QStringLiteral("Tovarin");
    v.pomuDesc = 1;
    v.pomuTalk = 0;
    // The whole output is compared, so the order of the lines and the CR LF after the last one
    // count too. backPicture was left unset above, and its line is written all the same.
    QCOMPARE(SettingsFile::compose(v), QByteArray("WindowPositionLeft=58275\r\n"
                                                  "WindowPositionTop=-15\r\n"
                                                  "SamplingTime=500\r\n"
                                                  "AllwaysOnTop=2\r\n"
                                                  "BatteryFull=100\r\n"
                                                  "BatteryMedium=50\r\n"
                                                  "BatteryLower=10\r\n"
                                                  "BatteryDone=2\r\n"
                                                  "BackPicture=\r\n"
                                                  "PomuIP=127.0.0.1\r\n"
                                                  "PomuPort=9821\r\n"
                                                  "PomuSender=Tovarin\r\n"
                                                  "PomuDesc=1\r\n"
                                                  "PomuTalk=0\r\n"));
}

void tst_settings_file::notes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<SettingsFile::Key>>("keys");
    QTest::addColumn<QStringList>("notes");
    // Exactly at the limit, which the expected notes put at 32767 characters; longer is one past
    // it. The rows use the pair to pin down where the note begins.
    const QByteArray full(SettingsFile::kTextBoxMaxLength, 'x');
    const QByteArray longer = full + "y";

    // Found with a file saved by an editor that marks UTF-8: the first key did not match.
    QTest::newRow("UTF-8 byte-order mark skipped")
        << QByteArray("\xEF\xBB\xBFWindowPositionLeft=9600\r\nPomuIP=a\r\n")
        << QList<SettingsFile::Key>{SettingsFile::WindowPositionLeft, SettingsFile::PomuIP}
        << QStringList{"a UTF-8 byte-order mark at the start was skipped"};
    // The mark hides the key, so the second line yields no entry. It does not stop the reading and
    // leaves no note either.
    QTest::newRow("a mark further on is part of the line")
        << QByteArray("PomuIP=a\r\n\xEF\xBB\xBFPomuPort=b\r\n")
        << QList<SettingsFile::Key>{SettingsFile::PomuIP} << QStringList();
    // A hex escape in a C++ literal runs on for as long as hex digits follow. It ends here because
    // P is none; a key starting with "Ba" would need the literal split after \xBF.
    QTest::newRow("byte-order mark with CR-only line ends")
        << QByteArray("\xEF\xBB\xBFPomuIP=a\rPomuPort=b\r")
        << QList<SettingsFile::Key>{SettingsFile::PomuIP, SettingsFile::PomuPort}
        << QStringList{"a UTF-8 byte-order mark at the start was skipped"};
    QTest::newRow("text box value as long as the box holds")
        << QByteArray("PomuSender=" + full + "\r\n")
        << QList<SettingsFile::Key>{SettingsFile::PomuSender} << QStringList();
    // The box would cut it, and the next save would write it cut.
    QTest::newRow("text box value longer than the box holds")
        << QByteArray("PomuIP=a\r\nPomuSender=" + longer + "\r\n")
        << QList<SettingsFile::Key>{SettingsFile::PomuIP, SettingsFile::PomuSender}
        << QStringList{"the PomuSender value on line 2 has 32768 characters; its text box keeps "
                       "the first 32767, and the next save writes those"};
    // The line number in the note follows the value's place in the file: 1 here, 2 in the row
    // above, where another line comes first.
    QTest::newRow("long threshold")
        << QByteArray("BatteryFull=" + longer + "\r\n")
        << QList<SettingsFile::Key>{SettingsFile::BatteryFull}
        << QStringList{"the BatteryFull value on line 1 has 32768 characters; its text box keeps "
                       "the first 32767, and the next save writes those"};
    // The skin's name is no text box: nothing cuts it.
    QTest::newRow("long skin name")
        << QByteArray("BackPicture=" + longer + "\r\n")
        << QList<SettingsFile::Key>{SettingsFile::BackPicture} << QStringList();
}

void tst_settings_file::notes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<SettingsFile::Key>, keys);
    QFETCH(QStringList, notes);
    const SettingsFile::Reading reading = SettingsFile::read(bytes);
    // Only the keys are gathered, in file order; the values are left out of the comparison.
    QList<SettingsFile::Key> read;
    for (const SettingsFile::Entry &entry : reading.entries)
        read << entry.key;
    QCOMPARE(read, keys);
    QCOMPARE(reading.notes, notes);
    // A note is only a remark: even with a mark skipped or a value too long, the file is read to
    // its end.
    QCOMPARE(reading.stoppedAtLine, 0);
}

// Runs with a QCoreApplication and no GUI, so what is tested here must work without widgets.
QTEST_GUILESS_MAIN(tst_settings_file)
#include "tst_settings_file.moc"
