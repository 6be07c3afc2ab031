/*
 * Runs whole programs in temporary folders and checks what start-up leaves behind: the log, the
 * windows' state, the settings and the files on disk. Each test writes its input files first,
 * because Form_Load() reads them, then starts the program and looks at the result. Several windows
 * are made only on first request, and asking the program for one makes it, so the has...Form()
 * checks have to come before the matching accessor. A window system that records its calls stands
 * in for the real one where the calls themselves matter.
 */
#include "WidgetFixture.h"
#include "app/Program.h"
#include "app/TrayIcon.h"
#include "log/debug_FORM.h"
#include "messaging/Pomu_Engine.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/files/Cp932Codec.h"
#include "platform/screen/NullWindowSystem.h"
#include "power/PowerTracker.h"
#include "settings/config_FORM.h"
#include "skins/skinSelect_FORM.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A window system that counts what is asked of it, and for which window.
struct CountingWindowSystem : NullWindowSystem {
    // Holds the calls in the order they came, which both topMost() and the check for a final flush
    // depend on.
    QStringList asked;
    // Writes two entries for each call: one without the state, for tests that only ask whether the
    // call came, and one ending in on or off, which topMost() searches for.
    void setTopMost(QWidget *window, bool onTop) override
    {
        asked << QStringLiteral("setTopMost ") + window->objectName();
        asked << QStringLiteral("setTopMost ") + window->objectName() +
                     (onTop ? QStringLiteral(" on") : QStringLiteral(" off"));
        NullWindowSystem::setTopMost(window, onTop);
    }
    void setSkipTaskbar(QWidget *window) override
    {
        asked << QStringLiteral("setSkipTaskbar ") + window->objectName();
    }
    void flush() override { asked << QStringLiteral("flush"); }
    bool topMost(QWidget *window) const
    {
        // The later of the two entries wins. An entry never written gives -1, so a window with no
        // call at all compares -1 > -1 and counts as not on top, while a single "on" at index 1
        // gives 1 > -1.
        return asked.lastIndexOf(QStringLiteral("setTopMost ") + window->objectName() +
                                 QStringLiteral(" on")) >
               asked.lastIndexOf(QStringLiteral("setTopMost ") + window->objectName() +
                                 QStringLiteral(" off"));
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void eachProgramAsksItsOwnWindowSystem()
    {
        // Declared before the fixtures that are given their addresses, so they are destroyed after
        // them.
        CountingWindowSystem first, second;
        WidgetFixture a({1, 1, 100, 1}, false, &first);
        WidgetFixture b({1, 1, 100, 1}, false, &second);
        a.program.Form_Load();
        QVERIFY2(first.asked.contains(QStringLiteral("setTopMost main_FORM")),
                 qPrintable(first.asked.join(QLatin1Char(','))));
        QVERIFY2(first.asked.contains(QStringLiteral("setSkipTaskbar main_FORM")),
                 qPrintable(first.asked.join(QLatin1Char(','))));
        // The second program exists but has not been started, so any entry here would have come
        // from the first one.
        QVERIFY(second.asked.isEmpty());
        b.program.configForm()->Call_Configure();
        QVERIFY(second.asked.contains(QStringLiteral("setSkipTaskbar config_FORM")));
        // Closing the main window has to end with a flush, on its own window system only.
        a.form.close();
        QCOMPARE(first.asked.last(), QStringLiteral("flush"));
        QVERIFY(!second.asked.contains(QStringLiteral("flush")));
    }

    void logShowsTheStartupOrder()
    {
        WidgetFixture widget({1, 1, 85, 1});
        // The table has to be in place before Form_Load(). Its *BL* is replaced by the battery
        // percent, so with a reading of 85 the log shows 85%.
        widget.dir.write(QStringLiteral("pomu_sstp.txt"),
                         Cp932Codec::encode(QStringLiteral(
                             "# greeting\r\nOutPowerSourceStart=\\h\\s0*BL*%\\e\r\n")));
        Program &program = widget.program;
        main_FORM &form = widget.form;
        QVERIFY(!form.isVisible());
        program.Form_Load();
        QVERIFY(form.isVisible());
        // The log window is made when it is first shown; until then its text is kept.
        QVERIFY(!program.hasDebugForm());

        // Asking for the log window makes it now; it must still contain the text logged before it
        // existed.
        const QString log = program.debugForm()->logText();
        // The temporary folder's path may hold characters with a meaning in a regular expression,
        // so it is escaped before it goes into the pattern.
        const QString folder = QRegularExpression::escape(widget.dir.path());
        // Without the multiline option, ^ and $ hold the whole log, so an extra, missing or
        // reordered line fails the match. Only the clock time is left open.
        const QRegularExpression expected(
            QStringLiteral("^---------------------\r\n開始時刻：\\d\\d:\\d\\d:\\d\\d\r\n-----------"
                           "----------\r\n"
                           "Layout: program folder\r\n  settings file: %1/tovarin\\.ini\r\n"
                           "  message table: %1/pomu_sstp\\.txt\r\n  skin folders: %1/skin\r\n")
                .arg(folder) +
            QStringLiteral(">SSTP message file Load start\\.\r\n"
                           "SSTP message read: OutPowerSourceStart->\\\\h\\\\s085%\\\\e\r\n"
                           ">SSTP message file Load successful\\.\r\n\r\n") +
            // Offscreen there is no tray: start-up says so.
            QRegularExpression::escape(TrayIcon::noTrayNotice()) +
            QStringLiteral("\r\nBatteryType:1\r\n$"));
        QVERIFY2(expected.match(log).hasMatch(), qPrintable(log));
    }

    // Starts with no settings file, so the values are the design ones. The expected place follows
    // from 15 twips to a pixel: 3885 / 15 = 259 and 1800 / 15 = 120.
    void firstStartState()
    {
        WidgetFixture widget;
        const ProgramFolderFixture &folder = widget.dir;
        Program &program = widget.program;
        main_FORM &form = widget.form;
        program.Form_Load();
        // The design place, 3885 and 1800 twips.
        QCOMPARE(form.pos(), QPoint(259, 120));
        QCOMPARE(form.size(), QSize(150, 92));
        QCOMPARE(form.batteryCheck_TMR().interval(), 500);
        QVERIFY(form.batteryCheck_TMR().isActive());
        QCOMPARE(program.pomuEngine().talkState, qint16(1));
        QCOMPARE(program.powerTracker().PowerStatus, 1);
        QCOMPARE(program.IniFile, QDir(folder.path()).filePath(QStringLiteral("tovarin.ini")));
        QCOMPARE(program.skinPath, QDir(folder.path()).filePath(QStringLiteral("skin")));
        // The settings and messaging windows are made when first shown; the tray's menu is
        // there without them, and becomes the settings window's once it is made.
        QVERIFY(!program.hasConfigForm());
        QVERIFY(!program.hasPomuConfigForm());
        // Taken before the settings window exists, to compare with the menu that window holds
        // later.
        QMenu *menu = program.headerMenu();
        QVERIFY(!menu->menuAction()->isVisible());
        // The call to configForm() makes the window here; making it must not show it.
        QVERIFY(!program.configForm()->isVisible());
        QCOMPARE(program.configForm()->headerMenu, menu);
        // Finding the menu among the window's children shows that it was handed over, not merely
        // pointed to.
        QCOMPARE(program.configForm()->findChild<QMenu *>(QStringLiteral("headerMenu")), menu);
        QVERIFY(!menu->menuAction()->isVisible());
        // Nothing is written before the first save.
        QVERIFY(!QFile::exists(program.IniFile));
    }

    void settingsLiveWithoutTheSettingsWindow()
    {
        // Every value away from its design value: a start and an exit that never make the
        // settings window write the file back as it was read.
        const QByteArray file = Cp932Codec::encode(QStringLiteral("WindowPositionLeft=-150\r\n"
                                                                  "WindowPositionTop=555\r\n"
                                                                  "SamplingTime=1000\r\n"
                                                                  "AllwaysOnTop=1\r\n"
                                                                  "BatteryFull=99\r\n"
                                                                  "BatteryMedium=40.5\r\n"
                                                                  "BatteryLower=7\r\n"
                                                                  "BatteryDone=1\r\n"
                                                                  "BackPicture=\r\n"
                                                                  "PomuIP=192.168.0.2\r\n"
                                                                  "PomuPort=9801\r\n"
                                                                  "PomuSender=トヴァリン\r\n"
                                                                  "PomuDesc=0\r\n"
                                                                  "PomuTalk=0\r\n"));
        CountingWindowSystem windows;
        WidgetFixture widget({1, 1, 100, 1}, false, &windows);
        widget.dir.write(QStringLiteral("tovarin.ini"), file);
        Program &program = widget.program;
        program.Form_Load();
        QVERIFY(!program.hasConfigForm());
        // The file holds twips and the settings hold pixels: -150 / 15 = -10 and 555 / 15 = 37.
        QCOMPARE(program.settings().place, QPointF(-10, 37));
        QCOMPARE(widget.form.batteryCheck_TMR().interval(), 1000);
        QVERIFY(windows.topMost(&widget.form));
        QCOMPARE(program.settings().batteryLower, QStringLiteral("7"));
        // Closing the main window saves the settings and ends the program, which the fixture
        // counts in ended.
        widget.form.close();
        QCOMPARE(widget.ended, 1);
        QVERIFY(!program.hasConfigForm());
        // The comparison is byte for byte, so the order of the lines, the CP932 text, the empty
        // BackPicture and the fraction in 40.5 all have to survive reading and writing.
        QCOMPARE(widget.dir.read(QStringLiteral("tovarin.ini")), file);
    }

    void settingsWindowMadeLaterShowsAndEdits()
    {
        CountingWindowSystem windows;
        WidgetFixture widget({1, 1, 100, 1}, false, &windows);
        // Only three settings are given; the others keep their design values, as the 2 in the
        // batteryDone box shows further down.
        widget.dir.write(QStringLiteral("tovarin.ini"),
                         "SamplingTime=750\r\nAllwaysOnTop=1\r\nBatteryLower=12\r\n");
        Program &program = widget.program;
        program.Form_Load();
        QVERIFY(!program.hasConfigForm());
        // Made by the tray menu's first entry: it shows what the file set.
        program.headerMenu()->actions().at(0)->trigger();
        QVERIFY(program.hasConfigForm());
        config_FORM *config = program.configForm();
        QVERIFY(config->isVisible());
        QCOMPARE(config->samplingTime_TXT->text(), QStringLiteral("750"));
        QVERIFY(config->allwaysOnTop_CHK->isChecked());
        QCOMPARE(config->batteryLower_TXT->text(), QStringLiteral("12"));
        QCOMPARE(config->batteryDone_TXT->text(), QStringLiteral("2"));

        // Its edits are the settings' at once, and its close box saves them.
        config->batteryLower_TXT->setText(QStringLiteral("25"));
        QCOMPARE(program.settings().batteryLower, QStringLiteral("25"));
        // A click, unlike setting the box's state, goes the way a user's does. The change has to
        // reach both the settings and the main window at once.
        config->allwaysOnTop_CHK->click();
        QCOMPARE(program.settings().allwaysOnTop, 0);
        QVERIFY(!windows.topMost(&widget.form));
        config->close_BTN->click();
        QVERIFY(!config->isVisible());
        const QByteArray saved = widget.dir.read(QStringLiteral("tovarin.ini"));
        // Checks edited, loaded and untouched values together: 25 and 0 from the edits, 750 from
        // the file, and 100, 50 and 2 from the design.
        QVERIFY(saved.contains("\r\nSamplingTime=750\r\nAllwaysOnTop=0\r\nBatteryFull=100\r\n"
                               "BatteryMedium=50\r\nBatteryLower=25\r\nBatteryDone=2\r\n"));
    }

    void installedUsesTheUsersFolders()
    {
        // An executable's folder without a message table; shipped files in a data folder,
        // the user's table and a user skin whose name clashes with a shipped one.
        ProgramFolderFixture root;
        const QString shipped = QStringLiteral("share/tovarin/");
        root.write(shipped + QStringLiteral("pomu_sstp.txt"),
                   "OutPowerSourceStart=shipped\r\nBatteryFew=shipped\r\n");
        for (const char *name : {"night", "sakura"})
            QVERIFY(
                QDir().mkpath(root.file(shipped + QStringLiteral("skin/") + QLatin1String(name))));
        // Leaves out BatteryFew on purpose, to show below that the two tables are not merged.
        root.write(QStringLiteral("config/tovarin/pomu_sstp.txt"), "OutPowerSourceStart=mine\r\n");
        QVERIFY(QDir().mkpath(root.file(QStringLiteral("data/tovarin/skin/night"))));
        QVERIFY(QDir().mkpath(root.file(QStringLiteral("bin"))));
        // The folders are passed in, so the test does not depend on those of the machine it runs
        // on.
        const ProgramLayout layout = ProgramLayout::resolve({root.file(QStringLiteral("bin")),
                                                             root.file(QStringLiteral("config")),
                                                             root.file(QStringLiteral("data")),
                                                             {root.file(QStringLiteral("share"))}});
        QVERIFY(layout.installed());

        FakePowerSource power({1, 1, 85, 1});
        Program program(power, layout);
        // The program's way of ending the process is replaced by nothing, so that the test cannot
        // be ended by it.
        program.endProcess = [] {};
        program.Form_Load();

        QCOMPARE(program.IniFile, root.file(QStringLiteral("config/tovarin/tovarin.ini")));
        // The user's table is read in place of the shipped one, whole.
        QCOMPARE(program.messageTable.text(QStringLiteral("OutPowerSourceStart")),
                 QStringLiteral("mine"));
        // The shipped table has this key, but the user's table replaces it as a whole, so the text
        // is empty.
        QCOMPARE(program.messageTable.text(QStringLiteral("BatteryFew")), QString());
        QCOMPARE(program.skinPath, root.file(shipped + QStringLiteral("skin")));
        QVERIFY(program.debugForm()->logText().contains(layout.description()));
        // Three skin folders exist, yet the list has two entries, because the name "night" in both
        // places is shown once.
        QCOMPARE(program.skinSelectForm()->skinList_LST->count(), 2);
        QCOMPARE(program.skinSelectForm()->skinList_LST->item(0)->text(), QStringLiteral("night"));
        QCOMPARE(program.skinSelectForm()->skinList_LST->item(1)->text(), QStringLiteral("sakura"));

        // The first save makes the user's configuration folder; nothing goes beside the
        // executable.
        QVERIFY(!QFileInfo::exists(root.file(QStringLiteral("config/tovarin/tovarin.ini"))));
        // Removes the whole folder, the user's table included, so the save has to create it again.
        QDir(root.file(QStringLiteral("config/tovarin"))).removeRecursively();
        program.Save_INI();
        // One line end for each setting: the 14 lines that the full settings file in
        // settingsLiveWithoutTheSettingsWindow() has.
        QCOMPARE(root.read(QStringLiteral("config/tovarin/tovarin.ini")).count("\r\n"), 14);
        QCOMPARE(QDir(root.file(QStringLiteral("bin")))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }
};

// Widgets need a QApplication, which this macro creates in a build with Qt Widgets.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
