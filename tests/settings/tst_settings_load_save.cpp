/*
 * Checks how Load_INI and Save_INI carry the widget's fourteen settings between tovarin.ini, the
 * settings object, the main window and the two configuration windows. Most tests write bytes to a
 * file in a folder of their own, let the program read them, and compare positions, control texts,
 * timer interval and log; others save and compare the file byte for byte. Positions in the file
 * count fifteen units to the pixel. Reading goes line by line and can stop at a bad line, keeping
 * what came before it. The configuration windows are made when first asked for, so tests that look
 * for their absence do so before touching them.
 */
#include "support/WidgetFixture.h"

#include "app/Program.h"
#include "forms/CheckBoxValue.h"
#include "log/debug_FORM.h"
#include "messaging/Pomu_Engine.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/files/Cp932Codec.h"
#include "platform/screen/WindowPlacement.h"
#include "settings/Settings.h"
#include "settings/config_FORM.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <csignal>
#include <sys/resource.h>

namespace {

// The widget with its settings file in the test's own folder, as start-up leaves it at the
// moment the settings are read.
struct Widget : WidgetFixture {
    // IniFile has to be set before the first load or save, so that both work on the test's own
    // folder.
    Widget() { program.IniFile = dir.file(QStringLiteral("tovarin.ini")); }
    void load(const QByteArray &bytes)
    {
        dir.write(QStringLiteral("tovarin.ini"), bytes);
        // The bytes are on disk before the reading starts; load() can be called again on the same
        // widget to read another content.
        program.Load_INI();
    }
    // Returns the raw bytes, so that line endings and the code page can be compared as well as the
    // text.
    QByteArray saved() const { return dir.read(QStringLiteral("tovarin.ini")); }
    QString log() { return program.debugForm()->logText(); }
};

bool topMost(main_FORM &form)
{
    // windowHandle() is null until the native window exists, and the answer is then false. Qt's
    // own flag is read here, not the AllwaysOnTop setting, so the two can be compared.
    return form.windowHandle() && form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

// The file a fresh widget writes, in the exact order of its lines and with CRLF after each. Left
// 3885 is pixel 259 and top 1800 is pixel 120, both divided by 15. Changing a design value, a key
// or the order means changing this text too.
const char *const kDesignFile = "WindowPositionLeft=3885\r\n"
                                "WindowPositionTop=1800\r\n"
                                "SamplingTime=500\r\n"
                                "AllwaysOnTop=0\r\n"
                                "BatteryFull=100\r\n"
                                "BatteryMedium=50\r\n"
                                "BatteryLower=10\r\n"
                                "BatteryDone=2\r\n"
                                "BackPicture=\r\n"
                                "PomuIP=127.0.0.1\r\n"
                                "PomuPort=9821\r\n"
                                "PomuSender=Tovarin\r\n"
                                "PomuDesc=1\r\n"
                                "PomuTalk=1\r\n";

} // namespace

// The tests share no state beyond the constant above: each one, and each data row, builds its own
// widget and folder. Qt Test runs a slot once for every row that the slot of the same name ending
// in _data supplies.
class tst_settings_load_save : public QObject
{
    Q_OBJECT
private slots:
    void firstSaveWritesTheDesignValues();
    void roundTripOfAllFourteenSettings();
    void noFileChangesNothingAndCreatesNothing();
    void readingMakesNoWindow();
    void fileOrderLaterLineWins();
    void stoppingRules_data();
    void stoppingRules();
    void clickReactionsOnlyOnAChange_data();
    void clickReactionsOnlyOnAChange();
    void saveWritesTheUsersPlace();
    void saveWhereTheFolderCannotBe();
    void interruptedSaveKeepsTheOldFile();
};

// With no load before it, the save can take its values from nowhere but the program's starting
// state.
void tst_settings_load_save::firstSaveWritesTheDesignValues()
{
    Widget w;
    w.program.Save_INI();
    QCOMPARE(w.saved(), QByteArray(kDesignFile));
}

// Saves values that differ from the design ones, reads them into a second program, and saves
// again. The second file must equal the first byte for byte, so neither direction may round, trim
// or reorder anything.
void tst_settings_load_save::roundTripOfAllFourteenSettings()
{
    ProgramFolderFixture dir;
    const QString ini = dir.file(QStringLiteral("tovarin.ini"));
    FakePowerSource power;
    // Declared outside the block because it must outlive the first program, whose file it is
    // compared with at the end.
    QByteArray first;
    {
        // This program ends with the block, before the second one is built, so the values can
        // reach the second only through the file.
        Program program(power, dir.path());
        main_FORM &form = program.widget();
        program.endProcess = [] {};
        program.IniFile = ini;
        // A negative coordinate is a valid place: -10 pixels is written as -150, and 37 as 555.
        form.placement().moveTo(QPoint(-10, 37));
        config_FORM *config = program.configForm();
        config->samplingTime_TXT->setText(QStringLiteral("1000"));
        setCheckValue(config->allwaysOnTop_CHK, 1);
        config->batteryFull_TXT->setText(QStringLiteral("99"));
        config->batteryMedium_TXT->setText(QStringLiteral("40.5"));
        config->batteryLower_TXT->setText(QStringLiteral("7"));
        config->batteryDone_TXT->setText(QStringLiteral("1"));
        // This value is set in the settings directly, not through a control. Its second equals
        // sign belongs to the value, so a line must be split at the first one only: the key is
        // BackPicture and the rest is 夜空=青.
        program.settings().backPicture = QStringLiteral("夜空=青");
        pomuConfig_FORM *pomu = program.pomuConfigForm();
        pomu->pomuAddr_TXT->setText(QStringLiteral("192.168.0.2"));
        pomu->pomuPort_TXT->setText(QStringLiteral("9801"));
        pomu->pomuSender_TXT->setText(QStringLiteral("トヴァリン=テスト"));
        setCheckValue(pomu->pomuSenderPrint_CHK, 0);
        setCheckValue(pomu->usePomu_CHK, 0);
        program.Save_INI();
        first = dir.read(QStringLiteral("tovarin.ini"));
    }
    const QString expected = QStringLiteral("WindowPositionLeft=-150\r\n"
                                            "WindowPositionTop=555\r\n"
                                            "SamplingTime=1000\r\n"
                                            "AllwaysOnTop=1\r\n"
                                            "BatteryFull=99\r\n"
                                            "BatteryMedium=40.5\r\n"
                                            "BatteryLower=7\r\n"
                                            "BatteryDone=1\r\n"
                                            "BackPicture=夜空=青\r\n"
                                            "PomuIP=192.168.0.2\r\n"
                                            "PomuPort=9801\r\n"
                                            "PomuSender=トヴァリン=テスト\r\n"
                                            "PomuDesc=0\r\n"
                                            "PomuTalk=0\r\n");
    // Comparing encoded bytes checks order, CRLF and code page in one go.
    QCOMPARE(first, Cp932Codec::encode(expected));
    // Code page 932, not UTF-8: "ト" is 83 67.
    QVERIFY(first.contains("PomuSender=\x83\x67"));

    Program program(power, dir.path());

    main_FORM &form = program.widget();
    program.endProcess = [] {};
    program.IniFile = ini;
    program.Load_INI();
    // The reading itself moves the window: -150 / 15 is -10 and 555 / 15 is 37.
    QCOMPARE(form.pos(), QPoint(-10, 37));
    config_FORM *config = program.configForm();
    QCOMPARE(config->samplingTime_TXT->text(), QStringLiteral("1000"));
    // SamplingTime acts in two places, the text of the control and the interval of the running
    // timer.
    QCOMPARE(form.batteryCheck_TMR().interval(), 1000);
    QCOMPARE(checkValue(config->allwaysOnTop_CHK), 1);
    QVERIFY(topMost(form));
    QCOMPARE(config->batteryFull_TXT->text(), QStringLiteral("99"));
    QCOMPARE(config->batteryMedium_TXT->text(), QStringLiteral("40.5"));
    QCOMPARE(config->batteryLower_TXT->text(), QStringLiteral("7"));
    QCOMPARE(config->batteryDone_TXT->text(), QStringLiteral("1"));
    QCOMPARE(program.settings().backPicture, QStringLiteral("夜空=青"));
    pomuConfig_FORM *pomu = program.pomuConfigForm();
    QCOMPARE(pomu->pomuAddr_TXT->text(), QStringLiteral("192.168.0.2"));
    QCOMPARE(pomu->pomuPort_TXT->text(), QStringLiteral("9801"));
    QCOMPARE(pomu->pomuSender_TXT->text(), QStringLiteral("トヴァリン=テスト"));
    QCOMPARE(checkValue(pomu->pomuSenderPrint_CHK), 0);
    QCOMPARE(checkValue(pomu->usePomu_CHK), 0);
    // A reading that gets through to the end leaves no Load_INI line in the log.
    QVERIFY(!program.debugForm()->logText().contains(QStringLiteral("Load_INI")));

    program.Save_INI();
    QCOMPARE(dir.read(QStringLiteral("tovarin.ini")), first);
}

// A missing file is the normal first start: position and the 500 ms interval stay, no
// configuration window appears, the log gets no Load_INI line, and the reading does not create the
// file.
void tst_settings_load_save::noFileChangesNothingAndCreatesNothing()
{
    Widget w;
    const QPoint before = w.form.pos();
    w.program.Load_INI();
    QCOMPARE(w.form.pos(), before);
    QCOMPARE(w.form.batteryCheck_TMR().interval(), 500);
    QVERIFY(!w.program.hasConfigForm());
    QVERIFY(!w.program.hasPomuConfigForm());
    QVERIFY(!QFile::exists(w.program.IniFile));
    QVERIFY(w.log().isEmpty() || !w.log().contains(QStringLiteral("Load_INI")));
}

// The values go into the settings first, and a window takes them from there when it is made. A
// window that already exists has to be brought up to date by the reading.
void tst_settings_load_save::readingMakesNoWindow()
{
    Widget w;
    w.load("WindowPositionLeft=150\r\nBackPicture=a\r\nPomuSender=x\r\nBatteryDone=3\r\n");
    // 150 / 15 is pixel 10.
    QCOMPARE(w.form.x(), 10);
    QCOMPARE(w.program.settings().backPicture, QStringLiteral("a"));
    QCOMPARE(w.program.settings().pomuSender, QStringLiteral("x"));
    QCOMPARE(w.program.settings().batteryDone, QStringLiteral("3"));
    // These checks have to stand before the calls to configForm() and pomuConfigForm() below,
    // because those calls make the windows.
    QVERIFY(!w.program.hasConfigForm());
    QVERIFY(!w.program.hasPomuConfigForm());
    // Made when first touched, each window shows what was read.
    QCOMPARE(w.program.configForm()->batteryDone_TXT->text(), QStringLiteral("3"));
    QCOMPARE(w.program.pomuConfigForm()->pomuSender_TXT->text(), QStringLiteral("x"));

    // A window made before a reading shows it too.
    Widget v;
    config_FORM *config = v.program.configForm();
    pomuConfig_FORM *pomu = v.program.pomuConfigForm();
    v.load("BatteryDone=4\r\nPomuSender=y\r\n");
    QCOMPARE(config->batteryDone_TXT->text(), QStringLiteral("4"));
    QCOMPARE(pomu->pomuSender_TXT->text(), QStringLiteral("y"));
}

// Lines are handled in file order, whatever order Save_INI uses. Unknown keys such as Comment are
// passed over, lines ending in a bare LF are accepted, and the second PomuPort replaces the first.
void tst_settings_load_save::fileOrderLaterLineWins()
{
    Widget w;
    // Written by hand: another order, a key twice, lines of other programs.
    w.load("PomuPort=1\nComment=none\nSamplingTime=700\nWindowPositionTop=-30\nPomuPort=2\n");
    QCOMPARE(w.program.pomuConfigForm()->pomuPort_TXT->text(), QStringLiteral("2"));
    QCOMPARE(w.program.configForm()->samplingTime_TXT->text(), QStringLiteral("700"));
    QCOMPARE(w.form.batteryCheck_TMR().interval(), 700);
    // -30 / 15 is -2.
    QCOMPARE(w.form.y(), -2);
}

// Each row gives one line to be read, whether it stops the reading, and the state expected
// afterwards. Columns the line does not touch hold the design values.
void tst_settings_load_save::stoppingRules_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<QString>("samplingText");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("medium");
    QTest::addColumn<int>("allwaysOnTop");
    QTest::addColumn<int>("usePomu");

    // The design top of 1800 units in pixels, 120.
    const int designTop = 1800 / 15;
    // clang-format off
    QTest::newRow("blank line")            << QByteArray("")                      << true  << "500"   << 500 << designTop << "50" << 0 << 1;
    // A known key needs its equals sign; without one the reading stops and the value stays as it
    // was.
    QTest::newRow("known key without =")   << QByteArray("BatteryMedium")         << true  << "500"   << 500 << designTop << "50" << 0 << 1;
    QTest::newRow("position abc")          << QByteArray("WindowPositionTop=abc") << true  << "500"   << 500 << designTop << "50" << 0 << 1;
    // The text reaches the control before it is checked as a number, so the control shows -1 while
    // the timer keeps its 500. The next four rows of this kind work the same way.
    QTest::newRow("sampling time -1")      << QByteArray("SamplingTime=-1")       << true  << "-1"    << 500 << designTop << "50" << 0 << 1;
    // 70000 is above 65535, the largest interval taken; the row further down shows that 65535
    // itself passes.
    QTest::newRow("sampling time 70000")   << QByteArray("SamplingTime=70000")    << true  << "70000" << 500 << designTop << "50" << 0 << 1;
    QTest::newRow("sampling time x")       << QByteArray("SamplingTime=x")        << true  << "x"     << 500 << designTop << "50" << 0 << 1;
    QTest::newRow("sampling time empty")   << QByteArray("SamplingTime=")         << true  << ""      << 500 << designTop << "50" << 0 << 1;
    // A check box takes 0, 1 or 2; with 3 the old state stays and the reading stops.
    QTest::newRow("check box 3")           << QByteArray("AllwaysOnTop=3")        << true  << "500"   << 500 << designTop << "50" << 0 << 1;
    QTest::newRow("check box x")           << QByteArray("PomuTalk=x")            << true  << "500"   << 500 << designTop << "50" << 0 << 1;
    // 2.6 rounds to 3, which is out of range, while 2.5 further down rounds to the even 2 and is
    // taken.
    QTest::newRow("check box 2.6")         << QByteArray("AllwaysOnTop=2.6")      << true  << "500"   << 500 << designTop << "50" << 0 << 1;
    // Keys must match exactly, in case and without a blank before the equals sign. A near miss
    // counts as an unknown key, so it changes nothing and the reading goes on.
    QTest::newRow("key in lower case")     << QByteArray("samplingtime=700")      << false << "500"   << 500 << designTop << "50" << 0 << 1;
    QTest::newRow("blank before =")        << QByteArray("SamplingTime =700")     << false << "500"   << 500 << designTop << "50" << 0 << 1;
    // An unknown key is passed over even without an equals sign, unlike the wholly blank line of
    // the first row, which stops the reading.
    QTest::newRow("unknown key without =") << QByteArray("Tovarin")               << false << "500"   << 500 << designTop << "50" << 0 << 1;
    QTest::newRow("no key before =")       << QByteArray("=700")                  << false << "500"   << 500 << designTop << "50" << 0 << 1;
    QTest::newRow("sampling time 700")     << QByteArray("SamplingTime=700")      << false << "700"   << 700 << designTop << "50" << 0 << 1;
    QTest::newRow("sampling time 0")       << QByteArray("SamplingTime=0")        << false << "0"     << 0   << designTop << "50" << 0 << 1;
    QTest::newRow("sampling time 65535")   << QByteArray("SamplingTime=65535")    << false << "65535" << 65535 << designTop << "50" << 0 << 1;
    QTest::newRow("position -150")         << QByteArray("WindowPositionTop=-150") << false << "500"  << 500 << -10 << "50" << 0 << 1;
    QTest::newRow("check box 2.5 is 2")    << QByteArray("AllwaysOnTop=2.5")      << false << "500"   << 500 << designTop << "50" << 2 << 1;
    QTest::newRow("check box 0")           << QByteArray("PomuTalk=0")            << false << "500"   << 500 << designTop << "50" << 0 << 0;
    // Thresholds are kept as plain text, so a word that is no number is neither refused here nor
    // changed.
    QTest::newRow("threshold as text")     << QByteArray("BatteryMedium=half")    << false << "500"   << 500 << designTop << "half" << 0 << 1;
    // clang-format on
}

// Puts the row's line between one line before and two after. The first shows that earlier work is
// kept, the last two show whether the reading went on.
void tst_settings_load_save::stoppingRules()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, stops);
    QFETCH(QString, samplingText);
    QFETCH(int, interval);
    QFETCH(int, top);
    QFETCH(QString, medium);
    QFETCH(int, allwaysOnTop);
    QFETCH(int, usePomu);

    Widget w;
    w.load("WindowPositionLeft=9600\r\n" + line + "\r\nPomuSender=after\r\nPomuPort=1\r\n");

    // The line before always took effect.
    QCOMPARE(w.form.x(), 640);
    config_FORM *config = w.program.configForm();
    pomuConfig_FORM *pomu = w.program.pomuConfigForm();
    QCOMPARE(config->samplingTime_TXT->text(), samplingText);
    QCOMPARE(w.form.batteryCheck_TMR().interval(), interval);
    QCOMPARE(w.form.y(), top);
    QCOMPARE(config->batteryMedium_TXT->text(), medium);
    QCOMPARE(checkValue(config->allwaysOnTop_CHK), allwaysOnTop);
    QCOMPARE(checkValue(pomu->usePomu_CHK), usePomu);
    // The lines after it take effect only when the reading went on.
    QCOMPARE(pomu->pomuSender_TXT->text(),
             stops ? QStringLiteral("Tovarin") : QStringLiteral("after"));
    QCOMPARE(pomu->pomuPort_TXT->text(), stops ? QStringLiteral("9821") : QStringLiteral("1"));
    // The row's line is the second in the file, so a stop must be logged with number 2, and a
    // reading that goes on must not log it.
    QCOMPARE(w.log().contains(QStringLiteral("Load_INI: line 2 of ")), stops);

    // A save after a stop still writes all fourteen lines, from the controls.
    w.program.Save_INI();
    QCOMPARE(w.saved().count("\r\n"), 14);
    // A refused text is written back as it stands: after SamplingTime=-1 the saved file again
    // holds -1.
    QVERIFY(w.saved().contains("SamplingTime=" + samplingText.toLatin1() + "\r\n"));
}

// A row names a key, the value held before the reading, the value in the file, and whether the
// click reaction is expected, which is the case when the two differ.
void tst_settings_load_save::clickReactionsOnlyOnAChange_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("reacts");
    QTest::newRow("AllwaysOnTop 0 to 0") << QByteArray("AllwaysOnTop") << 0 << 0 << false;
    QTest::newRow("AllwaysOnTop 0 to 1") << QByteArray("AllwaysOnTop") << 0 << 1 << true;
    QTest::newRow("AllwaysOnTop 1 to 1") << QByteArray("AllwaysOnTop") << 1 << 1 << false;
    QTest::newRow("AllwaysOnTop 1 to 0") << QByteArray("AllwaysOnTop") << 1 << 0 << true;
    QTest::newRow("PomuTalk 1 to 1") << QByteArray("PomuTalk") << 1 << 1 << false;
    QTest::newRow("PomuTalk 1 to 0") << QByteArray("PomuTalk") << 1 << 0 << true;
    QTest::newRow("PomuTalk 0 to 0") << QByteArray("PomuTalk") << 0 << 0 << false;
    QTest::newRow("PomuTalk 0 to 1") << QByteArray("PomuTalk") << 0 << 1 << true;
}

void tst_settings_load_save::clickReactionsOnlyOnAChange()
{
    QFETCH(QByteArray, key);
    QFETCH(int, before);
    QFETCH(int, stored);
    QFETCH(bool, reacts);

    Widget w;
    const bool aot = key == "AllwaysOnTop";
    // This is the old value that the reading compares the file with.
    Settings &settings = w.program.settings();
    (aot ? settings.allwaysOnTop : settings.pomuTalk) = before;
    // The topmost state and the talk switch set against the stored value: only the click
    // reaction can bring them in line.
    if (aot)
        w.form.SetTopMost(&w.form, stored == 1 ? 0 : -1);
    // 7 is neither 0 nor 1, so a talk state that nobody touched can be told from one the reaction
    // has written.
    const qint16 unlike = 7;
    w.program.pomuEngine().talkState = unlike;

    w.load(key + "=" + QByteArray::number(stored) + "\r\n");

    QCOMPARE(aot ? settings.allwaysOnTop : settings.pomuTalk, stored);
    // Without a reaction the window keeps the opposite state set above. For 1 to 1 it was taken
    // off the top and stays off; for 0 to 1 the reaction puts it on top.
    if (aot)
        QCOMPARE(topMost(w.form), reacts ? stored == 1 : stored != 1);
    else
        QCOMPARE(w.program.pomuEngine().talkState, reacts ? qint16(stored) : unlike);
    // Reading the file makes no window; one made later shows the value.
    QVERIFY(!w.program.hasConfigForm());
    QVERIFY(!w.program.hasPomuConfigForm());
    QCheckBox *box =
        aot ? w.program.configForm()->allwaysOnTop_CHK : w.program.pomuConfigForm()->usePomu_CHK;
    QCOMPARE(checkValue(box), stored);
}

// The saved place is the one last read or chosen by the user, not the one a small screen forces on
// the window.
void tst_settings_load_save::saveWritesTheUsersPlace()
{
    // A place from a larger screen is shown wholly on this one (offscreen: 800 x 800); the
    // file keeps it, so that the widget is back there on that screen.
    Widget w;
    // Pixel 1800 across and 1000 down, both beyond the 800 x 800 screen.
    const QByteArray place = "WindowPositionLeft=27000\r\nWindowPositionTop=15000\r\n";
    w.load(place);
    w.form.showAtPlace();
    // Pushed back until the right and bottom edges touch those of the screen.
    QCOMPARE(w.form.pos(), QPoint(800 - w.form.width(), 800 - w.form.height()));
    w.program.Save_INI();
    QVERIFY2(w.saved().startsWith(place), w.saved().constData());
    // An edge button is the user's: the shown place it gives is saved.
    w.program.configForm()->windowPositionRL_OPT[1]->click();
    w.program.Save_INI();
    // The left becomes 0 and the top comes from the place shown, times 15, so the old 15000 is
    // gone from the file.
    QVERIFY2(w.saved().startsWith("WindowPositionLeft=0\r\nWindowPositionTop=" +
                                  QByteArray::number((800 - w.form.height()) * 15) + "\r\n"),
             w.saved().constData());
}

// A save that fails must leave the blocking file as it was, log one line with the path, and let
// the program carry on.
void tst_settings_load_save::saveWhereTheFolderCannotBe()
{
    // Running as root, a folder without write permission still takes files; a folder whose
    // place is taken by a plain file never does.
    Widget w;
    w.dir.write(QStringLiteral("settings"), "not a folder");
    w.program.IniFile = w.dir.file(QStringLiteral("settings/tovarin.ini"));
    w.program.Save_INI();
    QCOMPARE(w.dir.read(QStringLiteral("settings")), QByteArray("not a folder"));
    QCOMPARE(w.log().count(QStringLiteral("Save_INI: could not write ")), 1);
    QVERIFY(w.log().contains(w.program.IniFile));

    // The program runs on: the next save to a usable place works.
    w.program.IniFile = w.dir.file(QStringLiteral("tovarin.ini"));
    w.program.Save_INI();
    QCOMPARE(w.saved(), QByteArray(kDesignFile));
    // Still one: the successful save added no failure line.
    QCOMPARE(w.log().count(QStringLiteral("Save_INI: could not write ")), 1);
}

// The old file may be replaced only once the new content is completely written, so a write that
// breaks off must leave the old bytes in place.
void tst_settings_load_save::interruptedSaveKeepsTheOldFile()
{
    Widget w;
    // Differs from the design file in the sender alone, so the comparison tells an untouched file
    // from a rewritten one.
    const QByteArray old = QByteArray(kDesignFile).replace("PomuSender=Tovarin", "PomuSender=old");
    w.dir.write(QStringLiteral("tovarin.ini"), old);
    w.program.pomuConfigForm()->pomuSender_TXT->setText(QStringLiteral("new"));

    // A disk that fills up in the middle of the save: no file may grow beyond 40 bytes.
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process; ignored, the write past the limit fails with
    // an error that the save can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Copying keeps the hard limit, so the soft one can be raised again afterwards without special
    // rights.
    struct rlimit small = saved;
    // The first two lines take 25 and 24 bytes, so 40 cuts the file off inside the second.
    small.rlim_cur = 40;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    w.program.Save_INI();
    // The limit holds for the whole process, so it is lifted straight after the save, before the
    // checks, any of which may leave the function.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(w.saved(), old);
    QCOMPARE(w.log().count(QStringLiteral("Save_INI: could not write ")), 1);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tovarin.ini")});

    // The failed save did not lose the new text: with the limit gone, the same call writes it.
    w.program.Save_INI();
    QVERIFY(w.saved().contains("PomuSender=new\r\n"));
}

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(tst_settings_load_save)
#include "tst_settings_load_save.moc"
