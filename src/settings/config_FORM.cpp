/*
 * Builds the settings window in code and keeps the shared Settings in step with its controls.
 * Edits go straight from a control's change signal into the settings; whatever has to happen
 * elsewhere, such as saving, moving the widget or choosing a skin, leaves as a signal. The window
 * also carries the tray's popup menu, either one handed in or one it makes itself. Construction
 * has a fixed order: the controls are created, filled from the settings, and only then connected,
 * so the first filling is not taken for an edit.
 */
#include "settings/config_FORM.h"

#include "forms/CheckBoxValue.h"
#include "forms/FormControl.h"
#include "forms/ShowCentred.h"
#include "platform/screen/WindowSystem.h"
#include "settings/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

// The settings and the window system are held by reference and must outlive the window. The window
// hints leave a title bar without a close button, so close_BTN is the regular way out.
config_FORM::config_FORM(Settings &settings, WindowSystem &windowSystem, QMenu *headerMenu)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_settings(settings), m_windowSystem(windowSystem)
{
    setObjectName(QStringLiteral("config_FORM"));
    setWindowTitle(QStringLiteral("設定"));
    layoutControls();
    takeMenu(headerMenu);
    showSettings();
    followEdits();

    // The loss of focus is caught as an event in eventFilter(), which is what runs
    // samplingTime_TXT_LostFocus().
    samplingTime_TXT->installEventFilter(this);
    connect(close_BTN, &QPushButton::clicked, this, &config_FORM::close_BTN_Click);
    connect(defaultBack_BTN, &QPushButton::clicked, this, &config_FORM::defaultBack_BTN_Click);
    connect(wallPaper_BTN, &QPushButton::clicked, this, &config_FORM::wallPaper_BTN_Click);
    for (int i = 0; i < 3; ++i) {
        // clicked() fires for the user's click but not for setChecked() from code, so marking a
        // button in code requests no move. The index is captured by value because the loop
        // variable is gone when the click comes.
        connect(windowPositionRL_OPT[i], &QRadioButton::clicked, this,
                [this, i] { windowPositionRL_OPT_Click(i); });
        connect(windowPositionTD_OPT[i], &QRadioButton::clicked, this,
                [this, i] { windowPositionTD_OPT_Click(i); });
    }
}

// Can run again after followEdits(): the text boxes then write back the text they were just given,
// and the threshold handler sees an equal text and stays silent. The check box has no such
// comparison, hence the blocker.
void config_FORM::showSettings()
{
    // Showing is no edit: the check box's click reaction is the user's or the file's.
    const QSignalBlocker quiet(allwaysOnTop_CHK);
    samplingTime_TXT->setText(m_settings.samplingTime);
    setCheckValue(allwaysOnTop_CHK, m_settings.allwaysOnTop);
    batteryFull_TXT->setText(m_settings.batteryFull);
    batteryMedium_TXT->setText(m_settings.batteryMedium);
    batteryLower_TXT->setText(m_settings.batteryLower);
    batteryDone_TXT->setText(m_settings.batteryDone);
}

void config_FORM::followEdits()
{
    // Every change of a control is the setting's at once, typed or set from code: the
    // thresholds count at the next tick, before any save.
    connect(samplingTime_TXT, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_settings.samplingTime = text; });
    // The setting is written before the signal goes out. topMostToggled() carries no value, so a
    // listener that reads the setting must already find the new one.
    connect(allwaysOnTop_CHK, &QCheckBox::stateChanged, this, [this] {
        m_settings.allwaysOnTop = checkValue(allwaysOnTop_CHK);
        allwaysOnTop_CHK_Click();
    });
    // Pairs of a box and the Settings member it edits, so that one handler serves all four
    // thresholds.
    const std::pair<QLineEdit *, QString Settings::*> thresholds[] = {
        {batteryFull_TXT, &Settings::batteryFull},
        {batteryMedium_TXT, &Settings::batteryMedium},
        {batteryLower_TXT, &Settings::batteryLower},
        {batteryDone_TXT, &Settings::batteryDone},
    };
    for (const auto &[box, setting] : thresholds) {
        // The member pointer is copied into the lambda, which outlives the loop and its bindings.
        connect(box, &QLineEdit::textChanged, this, [this, setting = setting](const QString &text) {
            // Stops a refill by showSettings() from counting as an edit. Typing does count at each
            // change: replacing "10" by "25" key by key can announce the intermediate "2" as well.
            if (m_settings.*setting == text)
                return;
            m_settings.*setting = text;
            emit thresholdsEdited();
        });
    }
}

// Places the controls at fixed coordinates given in twips: at 15 to the pixel, the width of 5670
// is 378 pixels. The texts given to the boxes are placeholders that showSettings() replaces during
// construction.
void config_FORM::layoutControls()
{
    QFont small = font();
    // A size in pixels rather than points keeps the text in proportion to the fixed layout.
    small.setPixelSize(11);
    setFont(small);
    setFixedSize(px(5670), px(2055));

    windowPosition_FRM[0] =
        indexed(placeControl<QGroupBox>(this, "windowPosition_FRM", {0, 0, 1935, 615},
                                        QStringLiteral("ウィンドウ位置(上下)")),
                0);
    // The first number is the button's index, which is not its order on screen: 0 is top, 1 is
    // bottom and 2 is the centre. The click handler sends this index on, so renumbering changes
    // what is requested.
    const ControlRow topDown[] = {{0, "上", {120, 240, 495, 255}},
                                  {2, "中央", {600, 240, 735, 255}},
                                  {1, "下", {1320, 240, 495, 255}}};
    placeControlArray(windowPosition_FRM[0], "windowPositionTD_OPT", topDown, windowPositionTD_OPT);

    windowPosition_FRM[1] =
        indexed(placeControl<QGroupBox>(this, "windowPosition_FRM", {2160, 0, 1935, 615},
                                        QStringLiteral("ウィンドウ位置(左右)")),
                1);
    // Here 0 is right, 1 is left and 2 is the centre, although left is drawn first.
    const ControlRow rightLeft[] = {{1, "左", {120, 240, 495, 255}},
                                    {2, "中央", {600, 240, 735, 255}},
                                    {0, "右", {1320, 240, 495, 255}}};
    placeControlArray(windowPosition_FRM[1], "windowPositionRL_OPT", rightLeft,
                      windowPositionRL_OPT);

    samplingTime_FRM = placeControl<QGroupBox>(this, "samplingTime_FRM", {4320, 0, 1335, 615},
                                               QStringLiteral("更新時間"));
    samplingTime_TXT = placeControl<QLineEdit>(samplingTime_FRM, "samplingTime_TXT",
                                               {120, 240, 615, 270}, QStringLiteral("500"));
    caption_LBL[0] = indexed(placeControl<QLabel>(samplingTime_FRM, "caption_LBL",
                                                  {800, 285, 225, 180}, QStringLiteral("ms")),
                             0);

    cautionLevel_FRM = placeControl<QGroupBox>(this, "cautionLevel_FRM", {0, 720, 1935, 1335},
                                               QStringLiteral("バッテリー警告レベル"));
    // One threshold line: caption and percent are indices into caption_LBL, and box points to the
    // member that receives the new text box.
    struct Row {
        int caption;
        const char *captionText;
        int captionWidth;
        QLineEdit **box;
        const char *boxName;
        const char *design;
        int percent;
        int top;
    };
    // Together with the "ms" label at 0, the caption and percent numbers use each index from 0 to
    // 8 once; a repeated number would overwrite another label's pointer. Labels sit 45 twips below
    // the top of their box, so the line at 720 has its labels at 765.
    const Row rows[] = {
        {6, "よゆー：", 930, &batteryFull_TXT, "batteryFull_TXT", "100", 5, 240},
        {8, "ちょっと減：", 930, &batteryMedium_TXT, "batteryMedium_TXT", "50", 7, 480},
        {1, "ぎりぎり：", 930, &batteryLower_TXT, "batteryLower_TXT", "10", 3, 720},
        {2, "もうだめ：", 945, &batteryDone_TXT, "batteryDone_TXT", "2", 4, 960},
    };
    for (const Row &row : rows) {
        QLabel *caption = indexed(placeControl<QLabel>(cautionLevel_FRM, "caption_LBL",
                                                       {120, row.top + 45, row.captionWidth, 180},
                                                       QString::fromUtf8(row.captionText)),
                                  row.caption);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption_LBL[row.caption] = caption;
        *row.box = placeControl<QLineEdit>(cautionLevel_FRM, row.boxName, {1080, row.top, 495, 270},
                                           QString::fromLatin1(row.design));
        QLabel *percent =
            indexed(placeControl<QLabel>(cautionLevel_FRM, "caption_LBL",
                                         {1680, row.top + 45, 90, 180}, QStringLiteral("%")),
                    row.percent);
        // The design width of 90 twips is only 6 pixels, so the label is resized to what its text
        // needs.
        percent->adjustSize();
        caption_LBL[row.percent] = percent;
    }
    // The Full band starts at a full battery; the threshold is shown, not edited.
    batteryFull_TXT->setEnabled(false);

    etc_FRM =
        placeControl<QGroupBox>(this, "etc_FRM", {2040, 720, 3615, 855}, QStringLiteral("その他"));
    allwaysOnTop_CHK = placeControl<QCheckBox>(etc_FRM, "allwaysOnTop_CHK", {120, 240, 1935, 255},
                                               QStringLiteral("常に手前に表示する"));
    allwaysOnTop_CHK->setToolTip(QStringLiteral("常にウィンドウの全面に表示します．"));

    defaultBack_BTN = placeControl<QPushButton>(this, "defaultBack_BTN", {2040, 1680, 1215, 345},
                                                QStringLiteral("背景を標準に"));
    wallPaper_BTN = placeControl<QPushButton>(this, "wallPaper_BTN", {3240, 1680, 1215, 345},
                                              QStringLiteral("背景変更"));
    close_BTN = placeControl<QPushButton>(this, "close_BTN", {4440, 1680, 1215, 345},
                                          QStringLiteral("閉じる"));
}

QMenu *config_FORM::makeHeaderMenu()
{
    auto *menu = new QMenu(QStringLiteral("PopupMenu"));
    menu->setObjectName(QStringLiteral("headerMenu"));
    // The order matters: takeMenu() picks the entries by position, not by object name.
    const char *const entries[][2] = {{"configure_Menu", "Configure"},
                                      {"viewPomuCon", "Pomu Configure"},
                                      {"viewHelp", "Help"},
                                      {"exit_Menu", "Exit"}};
    for (const auto &[name, text] : entries)
        menu->addAction(QString::fromLatin1(text))->setObjectName(QString::fromLatin1(name));
    // Its entry in the window's menu bar is never shown.
    menu->menuAction()->setVisible(false);
    return menu;
}

// A menu handed in must hold at least four actions in the order makeHeaderMenu() uses, since they
// are fetched by index without a check. Either kind of menu ends up as a child of the menu bar and
// is deleted with the window.
void config_FORM::takeMenu(QMenu *menu)
{
    // The menu only ever appears as the tray's popup; the bar that carries it stays out of
    // the window so that it covers none of the controls.
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setNativeMenuBar(false);
    menuBar->hide();
    const bool own = !menu;
    headerMenu = own ? makeHeaderMenu() : menu;
    // Still a popup of its own, now the window's for as long as the window lives. A new
    // parent hides a widget: a menu open on the screen is opened again where it was.
    const bool open = headerMenu->isVisible();
    // Visibility and position are read before the new parent is set, because that call hides the
    // menu.
    const QPoint at = headerMenu->pos();
    // The flags are passed on because setParent() without them would turn the popup into an
    // ordinary child inside the hidden bar.
    headerMenu->setParent(menuBar, headerMenu->windowFlags());
    if (open)
        headerMenu->popup(at);
    menuBar->addMenu(headerMenu);
    const QList<QAction *> entries = headerMenu->actions();
    configure_Menu = entries.at(0);
    viewPomuCon = entries.at(1);
    viewHelp = entries.at(2);
    exit_Menu = entries.at(3);
    // The entries of a menu handed in are not connected here; their reactions are left to whoever
    // supplied it.
    if (!own)
        return;
    connect(configure_Menu, &QAction::triggered, this, &config_FORM::Call_Configure);
    connect(viewPomuCon, &QAction::triggered, this, &config_FORM::pomuConfigureChosen);
    connect(viewHelp, &QAction::triggered, this, &config_FORM::helpRequested);
    connect(exit_Menu, &QAction::triggered, this, &config_FORM::exitChosen);
}

// Only sets tool tips, so it can be repeated without harm. The constructor does not call it.
void config_FORM::Form_Load()
{
    for (int i = 0; i < 3; ++i) {
        windowPositionRL_OPT[i]->setToolTip(
            QStringLiteral("左右，中央のどこに固定するかを決めます．"));
        windowPositionTD_OPT[i]->setToolTip(
            QStringLiteral("上下，中央の何処に固定するかを決めます．"));
    }
    samplingTime_TXT->setToolTip(
        QStringLiteral("表示の更新時間を ms (ミリ秒) で指定します．1000ms = 1秒です．"));
    close_BTN->setToolTip(QStringLiteral("設定を保存してこのウィンドウを閉じます．"));
}

// Shows the controls as they stand, without reloading. Settings changed elsewhere appear only
// after showSettings().
void config_FORM::Call_Configure()
{
    showCentred(this);
}

bool config_FORM::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class's result is returned so that the text box still
    // handles its own loss of focus.
    if (watched == samplingTime_TXT && event->type() == QEvent::FocusOut)
        samplingTime_TXT_LostFocus();
    return QWidget::eventFilter(watched, event);
}

void config_FORM::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done at each show, when the native window exists.
    m_windowSystem.setSkipTaskbar(this);
}

void config_FORM::allwaysOnTop_CHK_Click()
{
    emit topMostToggled();
}

// Compares the text, not a number: empty and exactly "0" become "500", anything else stays as
// typed. setText() fires textChanged, so the setting follows the box.
void config_FORM::samplingTime_TXT_LostFocus()
{
    const QString text = samplingTime_TXT->text();
    if (text.isEmpty() || text == QLatin1String("0"))
        samplingTime_TXT->setText(QStringLiteral("500"));
}

void config_FORM::close_BTN_Click()
{
    // Saving is requested first, then the interval is passed on as text for the receiver to
    // convert. The window is hidden rather than destroyed, because it also owns the tray's menu.
    emit saveRequested();
    emit samplingTimeChosen(m_settings.samplingTime);
    hide();
}

void config_FORM::defaultBack_BTN_Click()
{
    // Sent before the message opens, since exec() returns only once the box is closed. Timers and
    // other events keep running meanwhile.
    emit defaultFaceRequested();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Tovarin"),
                    QStringLiteral("アプリケーションを再起動してください．"), QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("restartMessage"));
    box.exec();
}

void config_FORM::wallPaper_BTN_Click()
{
    emit skinChooserRequested();
}

void config_FORM::windowPositionRL_OPT_Click(int index)
{
    // The index is the button's own: 0 right, 1 left, 2 centre. No setting is written here; the
    // new place is up to the receiver.
    emit horizontalPlaceRequested(index);
}

void config_FORM::windowPositionTD_OPT_Click(int index)
{
    // Here 0 is top, 1 is bottom and 2 is the centre.
    emit verticalPlaceRequested(index);
}
