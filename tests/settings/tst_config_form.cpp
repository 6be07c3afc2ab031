/*
 * Clicks, types and triggers its way through the settings window and checks what comes of it in
 * the main form, the saved settings, the log and the tray. Tests built on the Widget fixture have
 * a whole program around the window, so a click runs from the control to its real effect. The last
 * test builds config_FORM alone and records its signals, which separates what the window asks from
 * what the program does about it. A function ending in _data fills a table, and its namesake runs
 * once for each row with a newly built window.
 */
#include "support/MessageBoxCatcher.h"
#include "support/WidgetFixture.h"

#include "app/main_FORM.h"
#include "forms/CheckBoxValue.h"
#include "log/debug_FORM.h"
#include "platform/screen/NullWindowSystem.h"
#include "platform/screen/WindowPlacement.h"
#include "platform/screen/WindowSystem.h"
#include "settings/Settings.h"
#include "settings/config_FORM.h"
#include "skins/skinSelect_FORM.h"

#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

namespace {

struct Widget : WidgetFixture {
    // The base class is complete when this body runs, so program and dir can be used here. Setting
    // the path now, before a test body asks for the window, keeps reads and saves on a file in the
    // fixture's own directory.
    Widget() { program.IniFile = dir.file(QStringLiteral("tovarin.ini")); }
    // Tests call this again for each step, typing through one call and clicking through the next,
    // so they rely on getting the same window back.
    config_FORM *config() { return program.configForm(); }
    // Raw bytes, so that tests can check the CR LF line ends as well as the text.
    QByteArray saved() const { return dir.read(QStringLiteral("tovarin.ini")); }
};

} // namespace

class tst_config_form : public QObject
{
    Q_OBJECT
private slots:
    void optionButtonArrays_data();
    void optionButtonArrays();
    void everyControlInsideTheWindow();
    void tooltips();
    void positionButtons_data();
    void positionButtons();
    void samplingTimeGuard_data();
    void samplingTimeGuard();
    void closeButton_data();
    void closeButton();
    void allwaysOnTopAtTheClick();
    void defaultBack();
    void wallPaperOpensTheSkinChooser();
    void menuEntries();
    void exitEntryEndsTheProgram();
    void asksWithoutAWidget_data();
    void asksWithoutAWidget();
};

// The captions stand in index order, the order the window's button arrays use: "左" at 1 belongs to
// windowPositionRL_OPT[1], which positionButtons expects to move the form to the left edge.
void tst_config_form::optionButtonArrays_data()
{
    QTest::addColumn<QString>("array");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("left and right") << "windowPositionRL_OPT" << QStringList{"右", "左", "中央"};
    QTest::newRow("top and bottom") << "windowPositionTD_OPT" << QStringList{"上", "下", "中央"};
}

void tst_config_form::optionButtonArrays()
{
    QFETCH(QString, array);
    QFETCH(QStringList, captions);
    Widget w;
    const QList<QRadioButton *> buttons = w.config()->findChildren<QRadioButton *>(array);
    QCOMPARE(buttons.size(), 3);
    for (QRadioButton *button : buttons) {
        // The three buttons share one object name, so only the "index" property tells them apart.
        // A button without it would read as 0 and fail the caption check unless it really is the
        // first.
        const int index = button->property("index").toInt();
        QCOMPARE(button->text(), captions.at(index));
        // Nothing is chosen at creation.
        QVERIFY(!button->isChecked());
    }
    // Both option groups sit in frames of the same name, hence two matches.
    const QList<QGroupBox *> frames = w.config()->findChildren<QGroupBox *>("windowPosition_FRM");
    QCOMPARE(frames.size(), 2);
}

void tst_config_form::everyControlInsideTheWindow()
{
    Widget w;
    config_FORM *config = w.config();
    QCOMPARE(config->size(), QSize(378, 137));
    // findChildren goes down through all levels, but geometry() is relative to the direct parent.
    // Only direct children can be compared with the window's own rectangle, so controls nested in
    // a frame are skipped, as are the menu bar and child windows.
    for (QWidget *child : config->findChildren<QWidget *>()) {
        if (child->isWindow() || child == static_cast<QWidget *>(config->menuBar) ||
            child->parentWidget() != config)
            continue;
        QVERIFY2(config->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }
    QVERIFY(!config->batteryFull_TXT->isEnabled());
    QCOMPARE(config->samplingTime_TXT->text(), QStringLiteral("500"));
    QCOMPARE(checkValue(config->allwaysOnTop_CHK), 0);
}

void tst_config_form::tooltips()
{
    Widget w;
    config_FORM *config = w.config();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(config->windowPositionRL_OPT[i]->toolTip(),
                 QStringLiteral("左右，中央のどこに固定するかを決めます．"));
        QCOMPARE(config->windowPositionTD_OPT[i]->toolTip(),
                 QStringLiteral("上下，中央の何処に固定するかを決めます．"));
    }
    QCOMPARE(config->samplingTime_TXT->toolTip(),
             QStringLiteral("表示の更新時間を ms (ミリ秒) で指定します．1000ms = 1秒です．"));
    QCOMPARE(config->close_BTN->toolTip(),
             QStringLiteral("設定を保存してこのウィンドウを閉じます．"));
    QCOMPARE(config->allwaysOnTop_CHK->toolTip(),
             QStringLiteral("常にウィンドウの全面に表示します．"));
}

// Each row moves one axis and must leave the other at its starting value. With an 800 pixel
// screen, right is 800 - 150 = 650 and bottom is 800 - 92 = 708; the centres are half of those,
// 325 and 354.
void tst_config_form::positionButtons_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("index");
    QTest::addColumn<QPoint>("position");
    // A widget 150 x 92 pixels (2250 x 1380 twips) starting at 259, 120.
    QTest::newRow("right") << true << 0 << QPoint(650, 120);
    QTest::newRow("left") << true << 1 << QPoint(0, 120);
    QTest::newRow("horizontal centre") << true << 2 << QPoint(325, 120);
    QTest::newRow("top") << false << 0 << QPoint(259, 0);
    QTest::newRow("bottom") << false << 1 << QPoint(259, 708);
    QTest::newRow("vertical centre") << false << 2 << QPoint(259, 354);
}

void tst_config_form::positionButtons()
{
    QFETCH(bool, horizontal);
    QFETCH(int, index);
    QFETCH(QPoint, position);
    // The offscreen screen is 800 x 800 pixels (12000 x 12000 twips).
    QCOMPARE(WindowSystem::screenSize(), QSize(800, 800));
    Widget w;
    // The expected positions are worked out from this size, so it is fixed before the move and the
    // click.
    w.form.setFixedSize(150, 92);
    w.form.placement().moveTo(QPoint(259, 120));
    // Both windows stay hidden: the widget moves all the same.
    QRadioButton *button = horizontal ? w.config()->windowPositionRL_OPT[index]
                                      : w.config()->windowPositionTD_OPT[index];
    button->click();
    QCOMPARE(w.form.pos(), position);
    // Moving the form must not show it as a side effect.
    QVERIFY(w.form.isHidden());
}

// The guard compares text, not value: only an empty box and exactly "0" turn into "500". "00" and
// " 0" would also count as zero if read as numbers, yet they stay as typed, and so does "x".
void tst_config_form::samplingTimeGuard_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("empty") << ""
                           << "500";
    QTest::newRow("0") << "0"
                       << "500";
    QTest::newRow("00") << "00"
                        << "00";
    QTest::newRow("blank and 0") << " 0"
                                 << " 0";
    QTest::newRow("1000") << "1000"
                          << "1000";
    QTest::newRow("x") << "x"
                       << "x";
}

void tst_config_form::samplingTimeGuard()
{
    QFETCH(QString, typed);
    QFETCH(QString, after);
    Widget w;
    QLineEdit *box = w.config()->samplingTime_TXT;
    box->setText(typed);
    // The events are sent straight to the box and handled before sendEvent returns, so the window
    // needs neither to be shown nor to be active. Gaining focus must leave the text alone; the
    // replacement belongs to losing it.
    QFocusEvent focusIn(QEvent::FocusIn);
    QCoreApplication::sendEvent(box, &focusIn);
    QCOMPARE(box->text(), typed);
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(box, &focusOut);
    QCOMPARE(box->text(), after);
}

// The typed text and the timer interval are checked apart. A text that gives no interval from 0 to
// 65535 leaves the timer at 500 and is logged, but it still stays in the box and goes into the
// file as typed.
void tst_config_form::closeButton_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("logged");
    QTest::newRow("1000") << "1000" << 1000 << false;
    QTest::newRow("0 stops the sampling") << "0" << 0 << false;
    QTest::newRow("65535") << "65535" << 65535 << false;
    QTest::newRow("x keeps the interval") << "x" << 500 << true;
    QTest::newRow("-1 keeps the interval") << "-1" << 500 << true;
    QTest::newRow("70000 keeps the interval") << "70000" << 500 << true;
}

void tst_config_form::closeButton()
{
    QFETCH(QString, text);
    QFETCH(int, interval);
    QFETCH(bool, logged);
    Widget w;
    // The window has to be open first, or the isHidden() check after the click would pass for a
    // window that was never shown.
    w.config()->Call_Configure();
    QVERIFY(w.config()->isVisible());
    w.config()->samplingTime_TXT->setText(text);

    w.config()->close_BTN->click();

    QVERIFY(w.config()->isHidden());
    QCOMPARE(w.form.batteryCheck_TMR().interval(), interval);
    QCOMPARE(w.config()->samplingTime_TXT->text(), text);
    // The line ends on both sides tie the match to one whole line, so "0" cannot be found inside
    // "1000". This works because SamplingTime is not the first line of the file.
    QVERIFY(w.saved().contains("\r\nSamplingTime=" + text.toLatin1() + "\r\n"));
    // The searched text has an opening quote but no closing one, so it matches the beginning of
    // the logged value. Rows with an accepted interval require that no such entry exists.
    QCOMPARE(w.program.debugForm()->logText().contains(QStringLiteral("SamplingTime: \"") + text),
             logged);
}

void tst_config_form::allwaysOnTopAtTheClick()
{
    Widget w;
    QCheckBox *box = w.config()->allwaysOnTop_CHK;
    box->click();
    // The flag is read from the native window, not from the box, so this shows that the click took
    // effect at once without the close button. windowHandle() is asked again after the second
    // click instead of being kept, as a window may be recreated when its flags change.
    QVERIFY(w.form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    box->click();
    QVERIFY(!w.form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

void tst_config_form::defaultBack()
{
    Widget w;
    // Starts with a skin name set, so that the empty name at the end can only come from the click.
    w.program.settings().backPicture = QStringLiteral("night");
    w.config()->Call_Configure();
    MessageBoxCatcher box;
    // Armed before the click because the message box comes up during it; the checks below read
    // what the catcher noted.
    box.arm();

    w.config()->defaultBack_BTN->click();

    QVERIFY(box.seen);
    QCOMPARE(box.objectName, QStringLiteral("restartMessage"));
    QCOMPARE(box.title, QStringLiteral("Tovarin"));
    QCOMPARE(box.text, QStringLiteral("アプリケーションを再起動してください．"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(w.program.settings().backPicture.isEmpty());
    // The key is still written, with nothing after the equals sign, and the click alone saves the
    // file while the settings window stays open.
    QVERIFY(w.saved().contains("\r\nBackPicture=\r\n"));
    QVERIFY(w.config()->isVisible());
}

void tst_config_form::wallPaperOpensTheSkinChooser()
{
    Widget w;
    // hasSkinSelectForm() is asked before and after the click, and skinSelectForm() only
    // afterwards, so it must be the click that brought the chooser into being.
    QVERIFY(!w.program.hasSkinSelectForm());
    w.config()->wallPaper_BTN->click();
    QVERIFY(w.program.hasSkinSelectForm());
    QVERIFY(w.program.skinSelectForm()->isVisible());
}

void tst_config_form::menuEntries()
{
    Widget w;
    config_FORM *config = w.config();
    QMenu *menu = config->findChild<QMenu *>(QStringLiteral("headerMenu"));
    // Stops the test here if the name is not found, before the pointer is used.
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("PopupMenu"));
    const QList<QAction *> entries = menu->actions();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(0), config->configure_Menu);
    QCOMPARE(entries.at(0)->text(), QStringLiteral("Configure"));
    QCOMPARE(entries.at(1)->text(), QStringLiteral("Pomu Configure"));
    QCOMPARE(entries.at(2)->text(), QStringLiteral("Help"));
    QCOMPARE(entries.at(3)->text(), QStringLiteral("Exit"));

    // "Configure" shows the window centred on the whole screen.
    config->configure_Menu->trigger();
    QVERIFY(config->isVisible());
    // The size is read from the window itself. At 378 x 137 the position is 422 / 2 = 211 across
    // and 663 / 2 = 331 down, the half pixel being dropped by integer division.
    QCOMPARE(config->pos(), QPoint((800 - config->width()) / 2, (800 - config->height()) / 2));
}

void tst_config_form::exitEntryEndsTheProgram()
{
    Widget w;
    w.program.tray().trayIcon.hIcon = w.form.windowIcon();
    // The icon is put in the tray first, so that finding it gone after "Exit" means something.
    w.program.tray().trayAdd();
    w.config()->exit_Menu->trigger();
    QVERIFY(w.ended);
    QVERIFY(!w.program.tray().notifyIcon()->isVisible());
    // Leaving by the menu also saves: the file has fourteen lines, each closed by one CR LF.
    QCOMPARE(w.saved().count("\r\n"), 14);
}

// A control is given by its object name, followed by a blank and an index where it is one of an
// option button array. The second column lists the expected signals in order: the close button
// asks for the save before it reports the sampling time.
void tst_config_form::asksWithoutAWidget_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("close box") << "close_BTN"
                               << QStringList{"saveRequested", "samplingTimeChosen 750"};
    QTest::newRow("wallpaper") << "wallPaper_BTN" << QStringList{"skinChooserRequested"};
    QTest::newRow("topmost") << "allwaysOnTop_CHK" << QStringList{"topMostToggled"};
    QTest::newRow("right edge") << "windowPositionRL_OPT 0"
                                << QStringList{"horizontalPlaceRequested 0"};
    QTest::newRow("left edge") << "windowPositionRL_OPT 1"
                               << QStringList{"horizontalPlaceRequested 1"};
    QTest::newRow("top edge") << "windowPositionTD_OPT 0"
                              << QStringList{"verticalPlaceRequested 0"};
    QTest::newRow("vertical centre")
        << "windowPositionTD_OPT 2" << QStringList{"verticalPlaceRequested 2"};
    QTest::newRow("Pomu Configure") << "viewPomuCon" << QStringList{"pomuConfigureChosen"};
    QTest::newRow("Help") << "viewHelp" << QStringList{"helpRequested"};
    QTest::newRow("Exit") << "exit_Menu" << QStringList{"exitChosen"};
}

// The window on its own: each control says what the user asked for, and nothing more.
void tst_config_form::asksWithoutAWidget()
{
    QFETCH(QString, control);
    QFETCH(QStringList, asked);
    // The window is built from these two objects, so they are declared before it and, being
    // destroyed in reverse order, outlive it.
    Settings settings;
    NullWindowSystem windows;
    config_FORM config(settings, windows);
    config.Form_Load();
    // Typed after Form_Load so that loading cannot replace it, and different from the usual 500,
    // so the reported text must come from the box.
    config.samplingTime_TXT->setText(QStringLiteral("750"));
    // Filled by the lambdas below while the click or trigger is still running. Signals no row
    // expects are connected too, so that a stray one lengthens the list and fails the comparison.
    QStringList seen;
    connect(&config, &config_FORM::saveRequested, this, [&] { seen << "saveRequested"; });
    connect(&config, &config_FORM::samplingTimeChosen, this,
            [&](const QString &text) { seen << "samplingTimeChosen " + text; });
    connect(&config, &config_FORM::defaultFaceRequested, this,
            [&] { seen << "defaultFaceRequested"; });
    connect(&config, &config_FORM::skinChooserRequested, this,
            [&] { seen << "skinChooserRequested"; });
    connect(&config, &config_FORM::topMostToggled, this, [&] { seen << "topMostToggled"; });
    connect(&config, &config_FORM::horizontalPlaceRequested, this,
            [&](int index) { seen << "horizontalPlaceRequested " + QString::number(index); });
    connect(&config, &config_FORM::verticalPlaceRequested, this,
            [&](int index) { seen << "verticalPlaceRequested " + QString::number(index); });
    connect(&config, &config_FORM::pomuConfigureChosen, this,
            [&] { seen << "pomuConfigureChosen"; });
    connect(&config, &config_FORM::helpRequested, this, [&] { seen << "helpRequested"; });
    connect(&config, &config_FORM::exitChosen, this, [&] { seen << "exitChosen"; });

    // For "windowPositionRL_OPT 1" this gives the part before the blank; a control without a blank
    // comes back whole.
    const QString name = control.section(u' ', 0, 0);
    // Menu entries are actions and not buttons, so they are looked up first. Array buttons share a
    // name that would find just one of them, so they go by index, and what remains is a single
    // push button or check box, both reached through QAbstractButton.
    if (QAction *action = config.findChild<QAction *>(name)) {
        action->trigger();
    } else if (control.contains(u' ')) {
        const int index = control.section(u' ', 1).toInt();
        QRadioButton *button = name == QLatin1String("windowPositionRL_OPT")
                                   ? config.windowPositionRL_OPT[index]
                                   : config.windowPositionTD_OPT[index];
        button->click();
    } else {
        config.findChild<QAbstractButton *>(name)->click();
    }
    QCOMPARE(seen, asked);
}

QTEST_MAIN(tst_config_form)
#include "tst_config_form.moc"
