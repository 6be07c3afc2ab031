#include "settings/config_FORM.h"

#include "app/main_FORM.h"
#include "platform/Twips.h"
#include "platform/WindowSystem.h"
#include "settings/SettingsFile.h"
#include "skins/skinSelect_FORM.h"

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

namespace {

template <typename T>
T *place(QWidget *parent, const char *name, const QString &caption, int leftTw, int topTw,
         int widthTw, int heightTw)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (std::is_same_v<T, QGroupBox>)
        w->setTitle(caption);
    else
        w->setText(caption);
    w->setGeometry(px(leftTw), px(topTw), px(widthTw), px(heightTw));
    return w;
}

// A member of a control array: the array's name, and its index as a property.
template <typename T> T *indexed(T *control, int index)
{
    control->setProperty("index", index);
    return control;
}

} // namespace

config_FORM::config_FORM(main_FORM &owner)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_owner(owner)
{
    setObjectName(QStringLiteral("config_FORM"));
    setWindowTitle(QStringLiteral("設定"));
    layoutControls();
    buildMenu();

    connect(allwaysOnTop_CHK, &QCheckBox::stateChanged, this, &config_FORM::allwaysOnTop_CHK_Click);
    samplingTime_TXT->installEventFilter(this);
    connect(close_BTN, &QPushButton::clicked, this, &config_FORM::close_BTN_Click);
    connect(defaultBack_BTN, &QPushButton::clicked, this, &config_FORM::defaultBack_BTN_Click);
    connect(wallPaper_BTN, &QPushButton::clicked, this, &config_FORM::wallPaper_BTN_Click);
    for (int i = 0; i < 3; ++i) {
        connect(windowPositionRL_OPT[i], &QRadioButton::clicked, this,
                [this, i] { windowPositionRL_OPT_Click(i); });
        connect(windowPositionTD_OPT[i], &QRadioButton::clicked, this,
                [this, i] { windowPositionTD_OPT_Click(i); });
    }
}

void config_FORM::layoutControls()
{
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    setFixedSize(px(5670), px(2055));

    windowPosition_FRM[0] =
        indexed(place<QGroupBox>(this, "windowPosition_FRM", QStringLiteral("ウィンドウ位置(上下)"),
                                 0, 0, 1935, 615),
                0);
    windowPositionTD_OPT[0] =
        indexed(place<QRadioButton>(windowPosition_FRM[0], "windowPositionTD_OPT",
                                    QStringLiteral("上"), 120, 240, 495, 255),
                0);
    windowPositionTD_OPT[2] =
        indexed(place<QRadioButton>(windowPosition_FRM[0], "windowPositionTD_OPT",
                                    QStringLiteral("中央"), 600, 240, 735, 255),
                2);
    windowPositionTD_OPT[1] =
        indexed(place<QRadioButton>(windowPosition_FRM[0], "windowPositionTD_OPT",
                                    QStringLiteral("下"), 1320, 240, 495, 255),
                1);

    windowPosition_FRM[1] =
        indexed(place<QGroupBox>(this, "windowPosition_FRM", QStringLiteral("ウィンドウ位置(左右)"),
                                 2160, 0, 1935, 615),
                1);
    windowPositionRL_OPT[1] =
        indexed(place<QRadioButton>(windowPosition_FRM[1], "windowPositionRL_OPT",
                                    QStringLiteral("左"), 120, 240, 495, 255),
                1);
    windowPositionRL_OPT[2] =
        indexed(place<QRadioButton>(windowPosition_FRM[1], "windowPositionRL_OPT",
                                    QStringLiteral("中央"), 600, 240, 735, 255),
                2);
    windowPositionRL_OPT[0] =
        indexed(place<QRadioButton>(windowPosition_FRM[1], "windowPositionRL_OPT",
                                    QStringLiteral("右"), 1320, 240, 495, 255),
                0);

    samplingTime_FRM =
        place<QGroupBox>(this, "samplingTime_FRM", QStringLiteral("更新時間"), 4320, 0, 1335, 615);
    samplingTime_TXT = place<QLineEdit>(samplingTime_FRM, "samplingTime_TXT", QStringLiteral("500"),
                                        120, 240, 615, 270);
    caption_LBL[0] = indexed(
        place<QLabel>(samplingTime_FRM, "caption_LBL", QStringLiteral("ms"), 800, 285, 225, 180),
        0);

    cautionLevel_FRM = place<QGroupBox>(this, "cautionLevel_FRM",
                                        QStringLiteral("バッテリー警告レベル"), 0, 720, 1935, 1335);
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
    const Row rows[] = {
        {6, "よゆー：", 930, &batteryFull_TXT, "batteryFull_TXT", "100", 5, 240},
        {8, "ちょっと減：", 930, &batteryMedium_TXT, "batteryMedium_TXT", "50", 7, 480},
        {1, "ぎりぎり：", 930, &batteryLower_TXT, "batteryLower_TXT", "10", 3, 720},
        {2, "もうだめ：", 945, &batteryDone_TXT, "batteryDone_TXT", "2", 4, 960},
    };
    for (const Row &row : rows) {
        QLabel *caption = indexed(place<QLabel>(cautionLevel_FRM, "caption_LBL",
                                                QString::fromUtf8(row.captionText), 120,
                                                row.top + 45, row.captionWidth, 180),
                                  row.caption);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption_LBL[row.caption] = caption;
        *row.box = place<QLineEdit>(cautionLevel_FRM, row.boxName, QString::fromLatin1(row.design),
                                    1080, row.top, 495, 270);
        QLabel *percent = indexed(place<QLabel>(cautionLevel_FRM, "caption_LBL",
                                                QStringLiteral("%"), 1680, row.top + 45, 90, 180),
                                  row.percent);
        percent->adjustSize();
        caption_LBL[row.percent] = percent;
    }
    // The Full band starts at a full battery; the threshold is shown, not edited.
    batteryFull_TXT->setEnabled(false);

    etc_FRM = place<QGroupBox>(this, "etc_FRM", QStringLiteral("その他"), 2040, 720, 3615, 855);
    allwaysOnTop_CHK = place<QCheckBox>(etc_FRM, "allwaysOnTop_CHK",
                                        QStringLiteral("常に手前に表示する"), 120, 240, 1935, 255);
    allwaysOnTop_CHK->setToolTip(QStringLiteral("常にウィンドウの全面に表示します．"));

    defaultBack_BTN = place<QPushButton>(this, "defaultBack_BTN", QStringLiteral("背景を標準に"),
                                         2040, 1680, 1215, 345);
    wallPaper_BTN = place<QPushButton>(this, "wallPaper_BTN", QStringLiteral("背景変更"), 3240,
                                       1680, 1215, 345);
    close_BTN =
        place<QPushButton>(this, "close_BTN", QStringLiteral("閉じる"), 4440, 1680, 1215, 345);
}

void config_FORM::buildMenu()
{
    // The menu only ever appears as the tray's popup; the bar that carries it stays out of
    // the window so that it covers none of the controls.
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setNativeMenuBar(false);
    menuBar->hide();
    headerMenu = menuBar->addMenu(QStringLiteral("PopupMenu"));
    headerMenu->setObjectName(QStringLiteral("headerMenu"));
    configure_Menu = headerMenu->addAction(QStringLiteral("Configure"));
    configure_Menu->setObjectName(QStringLiteral("configure_Menu"));
    viewPomuCon = headerMenu->addAction(QStringLiteral("Pomu Configure"));
    viewPomuCon->setObjectName(QStringLiteral("viewPomuCon"));
    viewHelp = headerMenu->addAction(QStringLiteral("Help"));
    viewHelp->setObjectName(QStringLiteral("viewHelp"));
    exit_Menu = headerMenu->addAction(QStringLiteral("Exit"));
    exit_Menu->setObjectName(QStringLiteral("exit_Menu"));

    connect(configure_Menu, &QAction::triggered, this, &config_FORM::Call_Configure);
    connect(viewPomuCon, &QAction::triggered, this, [this] { m_owner.ViewPomuConfig(); });
    connect(viewHelp, &QAction::triggered, this, [this] { m_owner.showKeyHelp(); });
    connect(exit_Menu, &QAction::triggered, this, [this] { m_owner.exitProgram(); });
}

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

void config_FORM::Call_Configure()
{
    main_FORM::showCentred(this);
}

bool config_FORM::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == samplingTime_TXT && event->type() == QEvent::FocusOut)
        samplingTime_TXT_LostFocus();
    return QWidget::eventFilter(watched, event);
}

void config_FORM::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    WindowSystem::instance().setSkipTaskbar(this);
}

void config_FORM::allwaysOnTop_CHK_Click()
{
    m_owner.AOT_Check();
}

void config_FORM::samplingTime_TXT_LostFocus()
{
    const QString text = samplingTime_TXT->text();
    if (text.isEmpty() || text == QLatin1String("0"))
        samplingTime_TXT->setText(QStringLiteral("500"));
}

void config_FORM::close_BTN_Click()
{
    m_owner.Save_INI();
    // A text the timer cannot take leaves the sampling as it was; the text itself stays, and
    // was saved, as typed.
    const QString text = samplingTime_TXT->text();
    if (const std::optional<int> interval = SettingsFile::samplingInterval(text)) {
        m_owner.batteryCheck_TMR.setInterval(*interval);
    } else {
        m_owner.DebugOut(QStringLiteral("SamplingTime: \"%1\" is no interval from 0 to 65535 ms; "
                                        "sampling stays at %2 ms")
                             .arg(text)
                             .arg(m_owner.batteryCheck_TMR.interval()));
    }
    hide();
}

void config_FORM::defaultBack_BTN_Click()
{
    m_owner.backPicture.clear();
    m_owner.Save_INI();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Tovarin"),
                    QStringLiteral("アプリケーションを再起動してください．"), QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("restartMessage"));
    box.exec();
}

void config_FORM::wallPaper_BTN_Click()
{
    main_FORM::showCentred(m_owner.skinSelectForm());
}

void config_FORM::windowPositionRL_OPT_Click(int index)
{
    const int screenTw = twips(WindowSystem::screenSize().width());
    const int widgetTw = twips(m_owner.width());
    int leftTw;
    switch (index) {
    case 0:
        leftTw = screenTw - widgetTw;
        break;
    case 1:
        leftTw = 0;
        break;
    case 2:
        leftTw = (screenTw - widgetTw) / 2;
        break;
    default:
        return;
    }
    m_owner.move(px(leftTw), WindowSystem::instance().position(&m_owner).y());
}

void config_FORM::windowPositionTD_OPT_Click(int index)
{
    const int screenTw = twips(WindowSystem::screenSize().height());
    const int widgetTw = twips(m_owner.height());
    int topTw;
    switch (index) {
    case 0:
        topTw = 0;
        break;
    case 1:
        topTw = screenTw - widgetTw;
        break;
    case 2:
        topTw = (screenTw - widgetTw) / 2;
        break;
    default:
        return;
    }
    m_owner.move(WindowSystem::instance().position(&m_owner).x(), px(topTw));
}
