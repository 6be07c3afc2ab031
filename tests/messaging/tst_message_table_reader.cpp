/*
 * Checks the message file reader without a program or a real file, as functions from text or bytes
 * to a result. One table of rows covers the replacement of *BL* in a single text and counts how
 * often the percent is asked for. The other feeds whole files as bytes and compares both the
 * stored texts and the log, which differ on purpose: an entry with an unknown key is logged but
 * not stored. The last test checks the message table by itself.
 */
#include "messaging/MessageTableReader.h"

#include <QtTest>

namespace {

// "Key=text" for every slot that holds a text, in key order.
QStringList stored(const MessageTable &table)
{
    QStringList out;
    for (const QString &key : MessageTable::keys()) {
        // An empty text and a key that was not set look the same here, so a row expecting no text
        // just leaves the key out.
        if (!table.text(key).isEmpty())
            out << key + QLatin1Char('=') + table.text(key);
    }
    return out;
}

// The log line expected for one entry, given the key as it stands in the file and the value after
// replacement.
QString readLine(const QString &key, const QString &value)
{
    return QStringLiteral("SSTP message read: ") + key + QStringLiteral("->") + value +
           QStringLiteral("\r\n");
}

} // namespace

class tst_MessageTableReader : public QObject
{
    Q_OBJECT
private slots:
    void placeholder_data();
    void placeholder();
    void file_data();
    void file();
    void unknownKeyIsNotStored();
};

void tst_MessageTableReader::placeholder_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("built");
    QTest::addColumn<int>("readings");
    // The rows run with a two-digit and a three-digit percent; the number goes into the text as it
    // is, with no limit at 100. The suffix from `at` keeps the row names apart.
    for (const int percent : {85, 255}) {
        const QString p = QString::number(percent);
        const QByteArray at = " at " + QByteArray::number(percent);
        QTest::newRow("x*BL*y" + at) << percent << "x*BL*y"
                                     << "x" + p + "y" << 1;
        // The match starts at the second star, so the first one stays: at 85 the result is "*85".
        QTest::newRow("**BL*" + at) << percent << "**BL*"
                                    << "*" + p << 1;
        // A star belongs to one placeholder only. Once the first *BL* is replaced, "BL*" is left
        // without its opening star, so at 85 the result is "85BL*" after one reading.
        QTest::newRow("*BL*BL*" + at) << percent << "*BL*BL*" << p + "BL*" << 1;
        // Without the closing star it is plain text, and the percent is not asked for at all.
        QTest::newRow("x*BL" + at) << percent << "x*BL"
                                   << "x*BL" << 0;
        // The placeholder is case-sensitive.
        QTest::newRow("*bl*" + at) << percent << "*bl*"
                                   << "*bl*" << 0;
        QTest::newRow("*BL* alone" + at) << percent << "*BL*" << p << 1;
        // Two placeholders side by side take two readings, one for each.
        QTest::newRow("*BL**BL*" + at) << percent << "*BL**BL*" << p + p << 2;
        QTest::newRow("empty" + at) << percent << ""
                                    << "" << 0;
    }
    QTest::newRow("full battery") << 100 << "*BL*"
                                  << "100" << 1;
    // The percent sign is ordinary text, and a percent of 0 is written out as "0".
    QTest::newRow("empty battery") << 0 << "残り*BL*%"
                                   << "残り0%" << 1;
}

void tst_MessageTableReader::placeholder()
{
    QFETCH(int, percent);
    QFETCH(QString, raw);
    QFETCH(QString, built);
    QFETCH(int, readings);
    int calls = 0;
    // The percent comes through a callback, so the test can count the calls as well as compare the
    // text.
    QCOMPARE(MessageTableReader::expand(raw,
                                        [&] {
                                            ++calls;
                                            return percent;
                                        }),
             built);
    // One call for each placeholder replaced and none for a text without one, so a reading is
    // never taken in vain.
    QCOMPARE(calls, readings);
}

void tst_MessageTableReader::file_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("log");

    // The closing log line; it is last in every row, even for an empty file.
    const QString end = MessageTableReader::endLine();
    // "\h\s0電池～\n\w2\e" in code page 932: backslashes stay backslashes, 81 60 is "～".
    const QByteArray script = "\\h\\s0\x93\x64\x92\x72\x81\x60\\n\\w2\\e";
    const QString scriptText = QStringLiteral("\\h\\s0電池～\\n\\w2\\e");

    QTest::newRow("code page 932 with tags")
        << QByteArray("InPowerSource=" + script + "\r\n")
        << QStringList{"InPowerSource=" + scriptText}
        << QStringList{readLine("InPowerSource", scriptText), end};
    // An entry behind "#" is not read, and neither comments nor empty lines are logged.
    QTest::newRow("comments and empty lines only")
        << QByteArray("# a comment\r\n\r\n#BatteryFew=x\r\n\r\n") << QStringList()
        << QStringList{end};
    QTest::newRow("empty file") << QByteArray() << QStringList() << QStringList{end};
    // A line starting with "=" counts as an entry with an empty key: logged, but without a slot to
    // store it in.
    QTest::newRow("empty key") << QByteArray("=x\r\n") << QStringList()
                               << QStringList{readLine("", "x"), end};
    // The line is split at its first "=": the key is "BatteryFull" and the value "a=b".
    QTest::newRow("further = belong to the value")
        << QByteArray("BatteryFull=a=b\r\n") << QStringList{"BatteryFull=a=b"}
        << QStringList{readLine("BatteryFull", "a=b"), end};
    // The second entry overwrites the first in the table, while the log keeps both in file order.
    QTest::newRow("last entry wins, both logged")
        << QByteArray("BatteryFew=one\r\nBatteryFew=two\r\n") << QStringList{"BatteryFew=two"}
        << QStringList{readLine("BatteryFew", "one"), readLine("BatteryFew", "two"), end};
    QTest::newRow("case matters") << QByteArray("batteryfew=x\r\n") << QStringList()
                                  << QStringList{readLine("batteryfew", "x"), end};
    // "BatteryFew " with its space is another key, so it is logged and not stored. The value " y "
    // keeps both of its spaces.
    QTest::newRow("nothing trimmed")
        << QByteArray("BatteryFew =x\r\nBatteryMedium= y \r\n") << QStringList{"BatteryMedium= y "}
        << QStringList{readLine("BatteryFew ", "x"), readLine("BatteryMedium", " y "), end};
    // Only a "#" in the first column starts a comment. This line holds a "=", so it is an entry
    // with the unknown key " #BatteryFew".
    QTest::newRow("space before # is no comment")
        << QByteArray(" #BatteryFew=x\r\n") << QStringList()
        << QStringList{readLine(" #BatteryFew", "x"), end};
    // "残" is 8E 63.
    QTest::newRow("placeholder replaced before logging")
        << QByteArray("BatteryFew=\x8e\x63*BL*\r\n")
        << QStringList{QStringLiteral("BatteryFew=残85")}
        << QStringList{readLine("BatteryFew", QStringLiteral("残85")), end};
    // A skipped line is reported with its text untouched, hence the two spaces before "# neither":
    // one from the message, one from the line. Reading then goes on, as BatteryFull shows.
    QTest::newRow("line without = skipped")
        << QByteArray("BatteryFew=a\r\nno equals here\r\n # neither\r\nBatteryFull=b\r\n")
        << QStringList{"BatteryFew=a", "BatteryFull=b"}
        << QStringList{readLine("BatteryFew", "a"),
                       QStringLiteral("SSTP message skipped, no \"=\": no equals here\r\n"),
                       QStringLiteral("SSTP message skipped, no \"=\":  # neither\r\n"),
                       readLine("BatteryFull", "b"), end};
    QTest::newRow("lone LF line ends")
        << QByteArray("BatteryFew=a\nBatteryFull=b\n")
        << QStringList{"BatteryFew=a", "BatteryFull=b"}
        << QStringList{readLine("BatteryFew", "a"), readLine("BatteryFull", "b"), end};
    // All kinds of line end may meet in one file, and the last entry counts even without one.
    QTest::newRow("mixed line ends, last line without one")
        << QByteArray("BatteryFew=a\r\nBatteryMedium=m\nBatteryFull=b")
        << QStringList{"BatteryFew=a", "BatteryMedium=m", "BatteryFull=b"}
        << QStringList{readLine("BatteryFew", "a"), readLine("BatteryMedium", "m"),
                       readLine("BatteryFull", "b"), end};
    // "a\r\r\n" is the line "a" followed by an empty line, so no CR gets into the value or the
    // log.
    QTest::newRow("no trailing CR in a value")
        << QByteArray("BatteryFew=a\r\r\nBatteryFull=b\r")
        << QStringList{"BatteryFew=a", "BatteryFull=b"}
        << QStringList{readLine("BatteryFew", "a"), readLine("BatteryFull", "b"), end};
    // Saved by an editor that marks UTF-8: the first key is still found.
    QTest::newRow("UTF-8 byte-order mark skipped")
        << QByteArray("\xEF\xBB\xBFInPowerSource=a\r\n") << QStringList{"InPowerSource=a"}
        << QStringList{QStringLiteral("SSTP message file: a UTF-8 byte-order mark at the start "
                                      "was skipped\r\n"),
                       readLine("InPowerSource", "a"), end};
    // As the settings file reads them: a lone CR ends a line too.
    QTest::newRow("CR-only line ends")
        << QByteArray("# comment\rBatteryFew=a\rBatteryFull=b\r")
        << QStringList{"BatteryFew=a", "BatteryFull=b"}
        << QStringList{readLine("BatteryFew", "a"), readLine("BatteryFull", "b"), end};
    QTest::newRow("CR-only line is empty")
        << QByteArray("\r\nBatteryFew=a\r\n") << QStringList{"BatteryFew=a"}
        << QStringList{readLine("BatteryFew", "a"), end};
    // A0 becomes the replacement character and does not swallow the "z" after it; the entry is
    // still stored and logged.
    QTest::newRow("bad bytes keep the rest of the line")
        << QByteArray("BatteryFew=a\xa0z\r\n") << QStringList{QStringLiteral("BatteryFew=a\uFFFDz")}
        << QStringList{readLine("BatteryFew", QStringLiteral("a\uFFFDz")), end};
    // Each key has its own number, so a text in the wrong slot shows up. The expected texts also
    // fix the order of MessageTable::keys(), since stored() walks the table in that order.
    QTest::newRow("all thirteen keys")
        << QByteArray("InPowerSourceStart=1\r\nOutPowerSourceStart=2\r\n"
                      "UnknownPowerSourceStart=3\r\nBatteryEmpty=4\r\nBatteryFew=5\r\n"
                      "BatteryMedium=6\r\nBatteryFull=7\r\nBatteryCharging=8\r\n"
                      "BatteryNone=9\r\nBatteryUnknownNt=10\r\nBatteryUnknownEtc=11\r\n"
                      "InPowerSource=12\r\nOutPowerSource=13\r\n")
        << QStringList{"InPowerSourceStart=1", "OutPowerSourceStart=2", "UnknownPowerSourceStart=3",
                       "BatteryEmpty=4",       "BatteryFew=5",          "BatteryMedium=6",
                       "BatteryFull=7",        "BatteryCharging=8",     "BatteryNone=9",
                       "BatteryUnknownNt=10",  "BatteryUnknownEtc=11",  "InPowerSource=12",
                       "OutPowerSource=13"}
        << QStringList{readLine("InPowerSourceStart", "1"),
                       readLine("OutPowerSourceStart", "2"),
                       readLine("UnknownPowerSourceStart", "3"),
                       readLine("BatteryEmpty", "4"),
                       readLine("BatteryFew", "5"),
                       readLine("BatteryMedium", "6"),
                       readLine("BatteryFull", "7"),
                       readLine("BatteryCharging", "8"),
                       readLine("BatteryNone", "9"),
                       readLine("BatteryUnknownNt", "10"),
                       readLine("BatteryUnknownEtc", "11"),
                       readLine("InPowerSource", "12"),
                       readLine("OutPowerSource", "13"),
                       end};
}

void tst_MessageTableReader::file()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, log);
    // A fixed percent of 85, which the placeholder row expects in both its text and its log.
    const MessageFileReading reading = MessageTableReader::read(bytes, [] { return 85; });
    QCOMPARE(stored(reading.table), texts);
    QCOMPARE(reading.log, log);
}

void tst_MessageTableReader::unknownKeyIsNotStored()
{
    MessageTable table;
    // set() answers false for a key without a slot. The trailing space is enough to make the key
    // unknown, as in a file.
    QVERIFY(!table.set(QStringLiteral("BatteryFew "), QStringLiteral("x")));
    QVERIFY(table.set(QStringLiteral("BatteryFew"), QStringLiteral("y")));
    QCOMPARE(table.text(QStringLiteral("BatteryFew")), QStringLiteral("y"));
    // Looking up an unknown key gives an empty text, not an error.
    QCOMPARE(table.text(QStringLiteral("Nope")), QString());
}

// The reader and the table work without an event loop, so no application object is created.
QTEST_APPLESS_MAIN(tst_MessageTableReader)
#include "tst_message_table_reader.moc"
