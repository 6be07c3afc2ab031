/*
 * Checks how Load_PomuSSTP turns pomu_sstp.txt into the program's message table, and what it logs
 * on the way. Each test prepares a program folder and a power source, builds the program over
 * both, loads, then compares the log and the table. The *BL* placeholder is replaced by the
 * battery percentage during the load, so the table holds finished text and the power source must
 * be set up beforehand. A failed load has to leave the messages empty.
 */
#include "app/Program.h"
#include "log/debug_FORM.h"
#include "platform/files/Cp932Codec.h"
#include "support/FakePowerSource.h"
#include "support/ProgramFolderFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A battery that reports one percent more at every reading.
class RisingPowerSource : public PowerSource
{
public:
    PowerReadings readings() const override
    {
        PowerReadings r{0, 1, 0, 1};
        // Gives 40 at the first call, 41 at the second, and so on, so two readings can be told
        // apart.
        r.percent = qint16(m_next++);
        return r;
    }

private:
    // Mutable because readings() is const in the interface, yet has to advance the count.
    mutable int m_next = 40;
};

struct Widget {
    explicit Widget(PowerSource &power, const ProgramFolderFixture &dir)
        : program(power, dir.path())
    {
        program.endProcess = [] {};
    }
    // Asking for the form makes it if there is none. Entries logged earlier are kept for it, so
    // the log can be read after the load.
    QString log() { return program.debugForm()->logText(); }
    Program program;
};

const QString kStart = QStringLiteral(">SSTP message file Load start.\r\n");
const QString kEnd = QStringLiteral(">SSTP message file Load successful.\r\n\r\n");

} // namespace

class tst_LoadPomuSSTP : public QObject
{
    Q_OBJECT
private slots:
    void readsTheFile();
    void freshPercentAtEachPlaceholder();
    void missingFile();
    void unreadableFile();
    void shippedFile();
};

void tst_LoadPomuSSTP::readsTheFile()
{
    // The third value is the percentage, which becomes the 85 expected in BatteryFew.
    FakePowerSource power({0, 1, 85, 1});
    ProgramFolderFixture dir;
    // "\h\s0電池～\n\e" and "残*BL*" in code page 932.
    dir.write(QStringLiteral("pomu_sstp.txt"),
              "# comment\r\nInPowerSource=\\h\\s0\x93\x64\x92\x72\x81\x60\\n\\e\r\n"
              "Unknown=x\r\nBatteryFew=\x8e\x63*BL*\r\n");
    Widget widget(power, dir);

    widget.program.Load_PomuSSTP();
    // The comment line leaves no trace in the log, while a key the program does not know is still
    // reported as read.
    QCOMPARE(widget.log(),
             kStart +
                 QStringLiteral("SSTP message read: InPowerSource->\\h\\s0電池～\\n\\e\r\n"
                                "SSTP message read: Unknown->x\r\n"
                                "SSTP message read: BatteryFew->残85\r\n") +
                 kEnd);
    QCOMPARE(widget.program.messageTable.text(QStringLiteral("InPowerSource")),
             QStringLiteral("\\h\\s0電池～\\n\\e"));
    QCOMPARE(widget.program.messageTable.text(QStringLiteral("BatteryFew")),
             QStringLiteral("残85"));
    // A key that the file does not mention reads as an empty string.
    QCOMPARE(widget.program.messageTable.text(QStringLiteral("BatteryFull")), QString());
}

void tst_LoadPomuSSTP::freshPercentAtEachPlaceholder()
{
    RisingPowerSource power;
    ProgramFolderFixture dir;
    dir.write(QStringLiteral("pomu_sstp.txt"), "BatteryFew=*BL* *BL*\r\n");
    Widget widget(power, dir);

    widget.program.Load_PomuSSTP();
    // If the first placeholder gets 41, the second must get 42. One reading shared by the whole
    // line would give two equal numbers. The start value is left open, as the program may read the
    // battery before the load.
    const QStringList parts =
        widget.program.messageTable.text(QStringLiteral("BatteryFew")).split(' ');
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(1).toInt(), parts.at(0).toInt() + 1);
}

void tst_LoadPomuSSTP::missingFile()
{
    FakePowerSource power;
    ProgramFolderFixture dir;
    Widget widget(power, dir);

    widget.program.Load_PomuSSTP();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("pomu_sstp.txt"));
    QCOMPARE(widget.log(),
             kStart + QStringLiteral(">SSTP message file Load failed: ") + path +
                 QStringLiteral(" (No such file or directory), no messages.\r\n\r\n"));
    // After a failure the load must not leave a message behind under one of the known keys.
    for (const QString &key : MessageTable::keys())
        QCOMPARE(widget.program.messageTable.text(key), QString());
}

void tst_LoadPomuSSTP::unreadableFile()
{
    FakePowerSource power;
    ProgramFolderFixture dir;
    // A directory under the file's name exists but cannot be read as a file. Unlike removed
    // permissions, this also fails when the tests run as root.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pomu_sstp.txt")));
    Widget widget(power, dir);

    widget.program.Load_PomuSSTP();
    QVERIFY(widget.log().startsWith(kStart + QStringLiteral(">SSTP message file Load failed: ")));
    // One line end closes the start line and two close the failure entry. The system's reason is
    // not compared.
    QCOMPARE(widget.log().count(QStringLiteral("\r\n")), 3);
    QVERIFY(!widget.log().contains(QStringLiteral("successful")));
}

void tst_LoadPomuSSTP::shippedFile()
{
    FakePowerSource power({0, 1, 73, 1});
    ProgramFolderFixture dir(true);
    const QByteArray bytes = dir.read(QStringLiteral("pomu_sstp.txt"));
    QVERIFY(!bytes.isEmpty());
    // Code page 932 throughout, every line ended by CR LF.
    QVERIFY(!Cp932Codec::decode(bytes).contains(QChar::ReplacementCharacter));
    // The round trip must give back the same bytes, which is stricter than decoding without a
    // replacement character.
    QCOMPARE(Cp932Codec::encode(Cp932Codec::decode(bytes)), bytes);
    QVERIFY(bytes.endsWith("\r\n"));
    // Equal counts rule out a bare LF here and a bare CR in the next check.
    QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
    QCOMPARE(bytes.count("\r"), bytes.count("\r\n"));
    QVERIFY(bytes.startsWith("#"));

    Widget widget(power, dir);
    widget.program.Load_PomuSSTP();
    const QString log = widget.log();
    QVERIFY(log.startsWith(kStart));
    QVERIFY(log.endsWith(kEnd));
    // One such entry is logged per message, so this number has to change when the shipped file
    // gains or loses one.
    QCOMPARE(log.count(QStringLiteral("SSTP message read: ")), 13);
    QVERIFY(!log.contains(QStringLiteral("skipped")));
    QVERIFY(log.contains(QStringLiteral("73")));
    // Past both levels of escaping this asks for \h\s, a digit, any text and a closing \e. The dot
    // does not match a line feed, so a script broken over two lines fails, and so does the empty
    // text of a missing key.
    const QRegularExpression script(QStringLiteral("^\\\\h\\\\s\\d.*\\\\e$"));
    for (const QString &key : MessageTable::keys()) {
        const QString text = widget.program.messageTable.text(key);
        QVERIFY2(script.match(text).hasMatch(), qPrintable(key + QLatin1Char('=') + text));
        QVERIFY2(!text.contains(QStringLiteral("*BL*")), qPrintable(key));
    }
}

QTEST_MAIN(tst_LoadPomuSSTP)
#include "tst_load_pomu_sstp.moc"
