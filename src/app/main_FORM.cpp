#include "app/main_FORM.h"

#include "log/debug_FORM.h"
#include "messaging/Pomu_Engine.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/PowerSource.h"
#include "platform/SwayPlacement.h"
#include "platform/Twips.h"
#include "platform/WindowSystem.h"
#include "platform/X11Placement.h"
#include "settings/config_FORM.h"
#include "skins/skinSelect_FORM.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTime>

#include <cstdio>
#include <unistd.h>

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, int leftTw, int topTw,
                  int widthTw, int heightTw)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(px(leftTw), px(topTw), px(widthTw), px(heightTw));
    return label;
}

// A label that sizes itself to its text keeps its top left corner and fits its text.
QLabel *makeAutoSizeLabel(QWidget *parent, const char *name, const QString &caption, int leftTw,
                          int topTw, int widthTw, int heightTw)
{
    QLabel *label = makeLabel(parent, name, caption, leftTw, topTw, widthTw, heightTw);
    label->setProperty("autoSize", true);
    label->adjustSize();
    return label;
}

QLabel *makePicture(QWidget *parent, const char *name, int leftTw, int topTw, int widthTw,
                    int heightTw)
{
    QLabel *picture = makeLabel(parent, name, QString(), leftTw, topTw, widthTw, heightTw);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setAutoFillBackground(true);
    picture->setBackgroundRole(QPalette::Base);
    picture->setForegroundRole(QPalette::Text);
    return picture;
}

} // namespace

main_FORM::main_FORM(PowerSource &power, const QString &appFolder, QWidget *parent)
    // Not Qt::Tool: on X11 a frameless tool window with children loses track of its own
    // position after the window manager configures it, and a drag then jumps. The task-bar
    // button is kept away through the window state instead (showEvent).
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), SysInfo(power),
      battery_TMR(1000, false), batteryCheck_TMR(500, true), m_appFolder(appFolder)
{
    setObjectName(QStringLiteral("main_FORM"));
    setWindowTitle(QStringLiteral("Tovarin"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
    setAttribute(Qt::WA_QuitOnClose, false);
    endProcess = [] {
        std::fflush(nullptr);
        ::_exit(0);
    };

    layoutControls();

    m_engine = new Pomu_Engine([this] { return pomuConfigForm(); },
                               [this](const QString &msg) { DebugOut(msg); }, this);

    connect(&batteryCheck_TMR, &IntervalTimer::timeout, this, &main_FORM::batteryCheck_TMR_Timer);
    connect(&battery_TMR, &IntervalTimer::timeout, this, &main_FORM::battery_TMR_Timer);
    connect(&SysInfo, &PowerSource::PowerStatusChanged, this,
            &main_FORM::SysInfo_PowerStatusChanged);
}

main_FORM::~main_FORM()
{
    delete m_skinSelect.data();
    delete m_debug.data();
    delete m_pomuConfig.data();
    delete m_config.data();
}

void main_FORM::layoutControls()
{
    move(px(3885), px(1800));
    resize(px(2655), px(2295));

    // The widget's texts are small: the captions must fit their 12-pixel rows.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    bakBar_PCT = makePicture(this, "bakBar_PCT", 0, 2040, 1695, 255);
    bakBar_PCT->hide();

    base_PCT = makePicture(this, "base_PCT", 0, 0, 2250, 1380);
    base_PCT->setAutoFillBackground(false);
    base_PCT->setPixmap(QPixmap(QStringLiteral(":/images/face.bmp")));
    if (!base_PCT->pixmap().isNull())
        base_PCT->resize(base_PCT->pixmap().size());

    bar_PCT = makePicture(base_PCT, "bar_PCT", 120, 1050, 1695, 255);
    bar_PCT->setPixmap(QPixmap(QStringLiteral(":/images/bar.bmp")));
    barBase_PCT = makePicture(base_PCT, "barBase_PCT", 120, 1050, 2055, 255);
    barBase_PCT->setFrameShape(QFrame::Box);
    mask_LBL = makeLabel(base_PCT, "mask_LBL", QString(), 0, 0, 1095, 855);
    barPercente100_LBL = makeAutoSizeLabel(base_PCT, "barPercente100_LBL", QStringLiteral("100%"),
                                           1800, 840, 360, 180);
    barPercente0_LBL =
        makeAutoSizeLabel(base_PCT, "barPercente0_LBL", QStringLiteral("0%"), 120, 840, 180, 180);
    batteryTimeCAP_LBL = makeLabel(base_PCT, "batteryTimeCAP_LBL", QStringLiteral("駆動時間："),
                                   120, 600, 1005, 180);
    batteryStatusCAP_LBL =
        makeLabel(base_PCT, "batteryStatusCAP_LBL", QStringLiteral("状況："), 120, 360, 1005, 180);
    powerSourceCAP_LBL = makeLabel(base_PCT, "powerSourceCAP_LBL", QStringLiteral("電源の種類："),
                                   120, 120, 1005, 180);
    for (QLabel *caption : {batteryTimeCAP_LBL, batteryStatusCAP_LBL, powerSourceCAP_LBL})
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    powerSource_LBL = makeAutoSizeLabel(base_PCT, "powerSource_LBL", QStringLiteral("調査中"), 1170,
                                        120, 540, 180);
    QPalette black = powerSource_LBL->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    black.setColor(QPalette::Text, Qt::black);
    powerSource_LBL->setPalette(black);
    batteryLifePercent_LBL = makeAutoSizeLabel(base_PCT, "batteryLifePercent_LBL",
                                               QStringLiteral("調査中"), 840, 840, 540, 180);
    batteryLifePercent_LBL->setAlignment(Qt::AlignCenter);
    batteryStatus_LBL = makeAutoSizeLabel(base_PCT, "batteryStatus_LBL", QStringLiteral("未調査"),
                                          1170, 360, 540, 180);
    batteryTime_LBL = makeAutoSizeLabel(base_PCT, "batteryTime_LBL", QStringLiteral("--:--:--"),
                                        1170, 600, 600, 180);

    // The scale's right end sits on the frame's right edge, whatever width the font gives it.
    barPercente100_LBL->move(barBase_PCT->geometry().right() + 1 - barPercente100_LBL->width(),
                             barPercente100_LBL->y());

    // Front to back: the picture boxes, then the mask over every other label.
    const QList<QWidget *> frontToBack = {bar_PCT,
                                          barBase_PCT,
                                          mask_LBL,
                                          barPercente100_LBL,
                                          barPercente0_LBL,
                                          batteryTimeCAP_LBL,
                                          batteryStatusCAP_LBL,
                                          powerSourceCAP_LBL,
                                          powerSource_LBL,
                                          batteryLifePercent_LBL,
                                          batteryStatus_LBL,
                                          batteryTime_LBL};
    for (auto it = frontToBack.crbegin(); it != frontToBack.crend(); ++it)
        (*it)->raise();

    mask_LBL->installEventFilter(this);
}

void main_FORM::Form_Load()
{
    m_settingsUnread = true;
    const QString rule = QStringLiteral("---------------------");
    DebugOut(rule + QStringLiteral("\r\n開始時刻：") + makeTime() + QStringLiteral("\r\n") + rule +
             QStringLiteral("\r\n"));

    resize(base_PCT->size());
    mask_LBL->setGeometry(base_PCT->rect());

    Load_PomuSSTP();

    trayIcon.cbSize = 88;
    trayIcon.hWnd = quintptr(winId());
    trayIcon.uID = 1;
    trayIcon.uFlags = 7;
    trayIcon.uCallbackMessage = 512;
    trayIcon.hIcon = windowIcon();

    ToolTipMessage();
    trayAdd();

    bakBar_PCT->setPixmap(bar_PCT->pixmap());

    IniFile = QDir(m_appFolder).filePath(QStringLiteral("tovarin.ini"));

    BatteryType(0, -1);

    Load_INI();
    m_settingsUnread = false;

    mouseDownFlag = 0;
    PowerStatus = 999;
    skinPath = QDir(m_appFolder).filePath(QStringLiteral("skin"));

    pomuConfigForm();
    debugForm();

    AOT_Check();

    configForm()->headerMenu->menuAction()->setVisible(false);

    if (!backPicture.isEmpty())
        SetObjectPosition(backPicture);

    BatteryRemainder(0);
    BatteryStat(0, 0);
    FirstBootMessage();

    X11Placement::placeUnmapped(this, pos());
    show();
}

void main_FORM::batteryCheck_TMR_Timer()
{
    ToolTipMessage();
    BatteryRemainder(-1);
}

void main_FORM::exitProgram()
{
    close();
}

void main_FORM::closeEvent(QCloseEvent *event)
{
    // The unload request never cancels: every end of the program saves the settings.
    event->accept();
    Form_Unload();
}

void main_FORM::Form_Unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    trayRemove();
    // On battery, start-up lets pending events run before it reads the settings file: an
    // unload asked for then (SIGTERM, a log-off) keeps the file as it is.
    if (m_settingsUnread)
        DebugOut(QStringLiteral("Form_Unload: ended before the settings were read; %1 is kept\r\n")
                     .arg(IniFile));
    else
        Save_INI();
    WindowSystem::flush();
    endProcess();
}

QString main_FORM::makeTime() const
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

void main_FORM::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window manager forgets the state when the window is withdrawn: give it again at
    // every show.
    WindowSystem::setSkipTaskbar(this);
    // Likewise sway forgets the place and centres the window.
    SwayPlacement::place(this, pos());
}

config_FORM *main_FORM::configForm()
{
    if (!m_config) {
        m_config = new config_FORM(*this);
        m_config->Form_Load();
    }
    return m_config;
}

pomuConfig_FORM *main_FORM::pomuConfigForm()
{
    if (!m_pomuConfig) {
        m_pomuConfig = new pomuConfig_FORM(*this);
        m_pomuConfig->Form_Load();
    }
    return m_pomuConfig;
}

debug_FORM *main_FORM::debugForm()
{
    if (!m_debug)
        m_debug = new debug_FORM();
    return m_debug;
}

skinSelect_FORM *main_FORM::skinSelectForm()
{
    if (!m_skinSelect) {
        m_skinSelect = new skinSelect_FORM(*this);
        m_skinSelect->Form_Load();
    }
    return m_skinSelect;
}

void main_FORM::DebugOut(const QString &MSG)
{
    debugForm()->DebugOut(MSG);
}
