/*
 * Checks the tray icon from start-up to shutdown: its tooltip and the tooltip's byte limit, its
 * answer to clicks, and the menu with its entries. Each test builds its own Widget, whose
 * constructor fills in the tray record; trayAdd() or Form_Load() then makes the icon that the test
 * inspects. Clicks are delivered by calling trayActivated() directly and menu choices by
 * triggering the QAction, so no real tray has to be running. The icon and the settings window
 * share one menu object, which is why menus are compared by pointer.
 */
#include "support/MessageBoxCatcher.h"
#include "support/WidgetFixture.h"

#include "app/Program.h"
#include "app/main_FORM.h"
#include "messaging/Pomu_Engine.h"
#include "messaging/pomuConfig_FORM.h"
#include "settings/config_FORM.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

// Sets the record's icon and tip before any trayAdd(), so each test starts from a known tip and
// overwrites it where it needs another.
struct Widget : WidgetFixture {
    Widget()
    {
        program.tray().trayIcon.hIcon = form.windowIcon();
        program.tray().trayIcon.setTip(QStringLiteral("バッテリー残量：80%"));
    }
    // Goes through configForm(), so a test that must see the program without a settings window
    // takes headerMenu() from the program instead, or asks hasConfigForm() first.
    QMenu *menu() { return program.configForm()->headerMenu; }
};

} // namespace

// Qt Test calls the slot ending in _data first and then runs its namesake once per row, so the two
// names have to be changed together.
class tst_tray : public QObject
{
    Q_OBJECT
private slots:
    void iconAndTipAsTheRecordSays();
    void tipFollowsTheRecord();
    void tipCutToSixtyFourBytes_data();
    void tipCutToSixtyFourBytes();
    void triggerRestoresTheWidget_data();
    void triggerRestoresTheWidget();
    void contextOpensTheMenu();
    void startUpGivesTheIconItsMenu();
    void contextLeavesTheMenuToTheIcon();
    void otherActivationsDoNothing_data();
    void otherActivationsDoNothing();
    void keyHelp();
    void removedAtShutdown();
    void menuBeforeAndAfterTheSettingsWindow();
};

void tst_tray::iconAndTipAsTheRecordSays()
{
    Widget w;
    // Offscreen there is no tray: the icon is kept all the same and the program runs on.
    w.program.tray().trayAdd();
    QSystemTrayIcon *icon = w.program.tray().notifyIcon();
    QVERIFY(icon);
    QVERIFY(icon->isVisible());
    QVERIFY(!icon->icon().isNull());
    QCOMPARE(icon->toolTip(), QStringLiteral("バッテリー残量：80%"));
}

void tst_tray::tipFollowsTheRecord()
{
    Widget w;
    w.program.tray().trayAdd();
    QVERIFY(w.program.tray().trayIcon.setTip(QStringLiteral("バッテリー残量：不明")));
    // Changing the record is one step and passing it on to the icon another; the tooltip is read
    // only after both.
    w.program.tray().trayModify();
    QCOMPARE(w.program.tray().notifyIcon()->toolTip(), QStringLiteral("バッテリー残量：不明"));
}

void tst_tray::tipCutToSixtyFourBytes_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("shown");
    const QString kana = QStringLiteral("あ");
    // Eight double-byte characters and four ASCII ones make 20 bytes, well inside the limit, so
    // this tip stays whole.
    QTest::newRow("usual") << QStringLiteral("バッテリー残量：100%")
                           << QStringLiteral("バッテリー残量：100%");
    QTest::newRow("63 ASCII") << QString(63, QLatin1Char('a')) << QString(63, QLatin1Char('a'));
    // 40 double-byte characters are 80 bytes; 32 fill the 64.
    QTest::newRow("double-byte") << kana.repeated(40) << kana.repeated(32);
    // One byte, then 31 double-byte characters make 63; the 32nd would be split.
    QTest::newRow("no half character")
        << QStringLiteral("a") + kana.repeated(40) << QStringLiteral("a") + kana.repeated(31);
}

void tst_tray::tipCutToSixtyFourBytes()
{
    QFETCH(QString, tip);
    QFETCH(QString, shown);
    Widget w;
    // Replaces the fixture's tip before the icon is added, so the cut has to show in the icon's
    // first tooltip, without a trayModify().
    w.program.tray().trayIcon.setTip(tip);
    w.program.tray().trayAdd();
    QCOMPARE(w.program.tray().notifyIcon()->toolTip(), shown);
}

void tst_tray::triggerRestoresTheWidget_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::newRow("left click") << QSystemTrayIcon::Trigger;
    // GNOME's AppIndicator tray opens the menu at a left click: its middle click restores.
    QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick;
}

void tst_tray::triggerRestoresTheWidget()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    Widget w;
    w.program.tray().trayAdd();
    // Leaves the widget both minimized and hidden: a restore that undid only one of the two would
    // fail a check below.
    w.form.show();
    w.form.showMinimized();
    w.form.hide();
    QVERIFY(w.form.isHidden());

    w.program.tray().trayActivated(reason);

    QVERIFY(w.form.isVisible());
    QVERIFY(!(w.form.windowState() & Qt::WindowMinimized));
    // Activation arrives from the window system later, so the test waits for it before it looks at
    // the focus widget.
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QCOMPARE(QApplication::focusWidget(), &w.form);
    QVERIFY(!w.menu()->isVisible());
}

void tst_tray::contextOpensTheMenu()
{
    Widget w;
    w.program.tray().trayAdd();
    // The icon was given no menu with traySetMenu(), so trayActivated() has to open it itself;
    // contextLeavesTheMenuToTheIcon() holds the opposite case.
    w.program.tray().trayActivated(QSystemTrayIcon::Context);
    QVERIFY(w.menu()->isVisible());
    // The widget stays where it was: hidden.
    QVERIFY(w.form.isHidden());
    w.menu()->hide();
}

void tst_tray::startUpGivesTheIconItsMenu()
{
    // StatusNotifierItem hosts ask for the icon's menu over D-Bus: without it they show none.
    Widget w;
    // The test calls neither trayAdd() nor traySetMenu(): Form_Load() has to do the work of both.
    w.program.Form_Load();
    QVERIFY(w.program.tray().notifyIcon());
    QCOMPARE(w.program.tray().notifyIcon()->contextMenu(), w.menu());
}

void tst_tray::contextLeavesTheMenuToTheIcon()
{
    // With its menu the icon opens it itself (XEmbed) or its host does: not a second time.
    Widget w;
    w.program.tray().trayAdd();
    w.program.tray().traySetMenu(w.menu());
    w.program.tray().trayActivated(QSystemTrayIcon::Context);
    QVERIFY(!w.menu()->isVisible());
    QVERIFY(w.form.isHidden());
}

void tst_tray::otherActivationsDoNothing_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::newRow("double click") << QSystemTrayIcon::DoubleClick;
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown;
}

void tst_tray::otherActivationsDoNothing()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    Widget w;
    w.program.tray().trayAdd();
    w.program.tray().trayActivated(reason);
    QVERIFY(w.form.isHidden());
    // The order matters: menu() goes through configForm(), so it is called only when the window is
    // already there.
    QVERIFY(!w.program.hasConfigForm() || !w.menu()->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_tray::keyHelp()
{
    Widget w;
    MessageBoxCatcher box;
    // Has to come before the trigger, because the checks read what the catcher recorded as soon as
    // trigger() returns, without waiting.
    box.arm();
    w.program.configForm()->viewHelp->trigger();
    QVERIFY(box.seen);
    QCOMPARE(box.objectName, QStringLiteral("keyHelpMessage"));
    QCOMPARE(box.title, QStringLiteral("トヴァリン - キーヘルプ"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.text, QStringLiteral("左クリック：ウィンドウをタスクトレイへしまう\r\n"
                                      "CTRL＋左クリック：デバッグウィンドウ表示\r\n"
                                      "ALT＋右クリック：基本設定\r\n"
                                      "SHIFT＋左クリック：終了"));
    // Full-width plus and colon throughout.
    QVERIFY(!box.text.contains(QLatin1Char('+')));
    QVERIFY(!box.text.contains(QLatin1Char(':')));
}

void tst_tray::removedAtShutdown()
{
    Widget w;
    w.program.tray().trayAdd();
    w.form.Form_Unload();
    // Shutdown must hide the icon but keep the object, since the pointer is still used after
    // Form_Unload().
    QVERIFY(!w.program.tray().notifyIcon()->isVisible());
}

void tst_tray::menuBeforeAndAfterTheSettingsWindow()
{
    Widget w;
    w.program.Form_Load();
    QVERIFY(!w.program.hasConfigForm());
    QMenu *menu = w.program.headerMenu();
    QCOMPARE(w.program.tray().notifyIcon()->contextMenu(), menu);
    // Keeps the QAction pointers in menu order: the steps below pick entries by position, 0 to 3,
    // and later expect the very same objects in the settings window.
    const QList<QAction *> entries = menu->actions();
    QStringList texts, names;
    for (QAction *entry : entries) {
        texts << entry->text();
        names << entry->objectName();
    }
    QCOMPARE(texts, (QStringList{"Configure", "Pomu Configure", "Help", "Exit"}));
    QCOMPARE(names, (QStringList{"configure_Menu", "viewPomuCon", "viewHelp", "exit_Menu"}));

    // Each entry but the first does its work without making the settings window.
    MessageBoxCatcher box;
    box.arm();
    entries.at(2)->trigger();
    QCOMPARE(box.objectName, QStringLiteral("keyHelpMessage"));
    // Taken as a baseline, so requests started earlier do not count. One trigger here must give
    // before + 1 and one more through the window before + 2; an entry connected a second time by
    // the window would give before + 3.
    const quint64 before = w.program.pomuEngine().requestsStarted();
    entries.at(1)->trigger();
    QVERIFY(w.program.hasPomuConfigForm() && w.program.pomuConfigForm()->isVisible());
    QCOMPARE(w.program.pomuEngine().requestsStarted(), before + 1);
    w.program.pomuConfigForm()->hide();
    QVERIFY(!w.program.hasConfigForm());

    entries.at(0)->trigger();
    QVERIFY(w.program.hasConfigForm());
    config_FORM *config = w.program.configForm();
    QVERIFY(config->isVisible());
    // The same menu, now the window's, its entries the window's named ones; each runs once.
    QCOMPARE(config->headerMenu, menu);
    // findChild() searches only below the window, so the menu must by now belong to it and carry
    // this object name.
    QCOMPARE(config->findChild<QMenu *>(QStringLiteral("headerMenu")), menu);
    QCOMPARE(menu->actions(), entries);
    QCOMPARE(config->configure_Menu, entries.at(0));
    QCOMPARE(config->viewPomuCon, entries.at(1));
    QCOMPARE(config->viewHelp, entries.at(2));
    QCOMPARE(config->exit_Menu, entries.at(3));
    QCOMPARE(w.program.tray().notifyIcon()->contextMenu(), menu);
    config->viewPomuCon->trigger();
    QCOMPARE(w.program.pomuEngine().requestsStarted(), before + 2);
    config->exit_Menu->trigger();
    QCOMPARE(w.ended, 1);
}

QTEST_MAIN(tst_tray)
#include "tst_tray.moc"
