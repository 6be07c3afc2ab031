#include "app/main_FORM.h"

#include "forms/FormControl.h"
#include "log/debug_FORM.h"
#include "messaging/Pomu_Engine.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/PowerSource.h"
#include "platform/WindowPlacement.h"
#include "platform/WindowSystem.h"
#include "power/DisplayUpdate.h"
#include "power/PowerTracker.h"
#include "power/RunTimeText.h"
#include "settings/config_FORM.h"
#include "skins/skinSelect_FORM.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTime>

#include <cstdio>
#include <unistd.h>

main_FORM::main_FORM(PowerSource &power, const QString &appFolder, QWidget *parent)
    : main_FORM(power, ProgramLayout::inFolder(appFolder), parent)
{
}

main_FORM::main_FORM(PowerSource &power, const ProgramLayout &layout, QWidget *parent)
    // Not Qt::Tool: on X11 a frameless tool window with children loses track of its own
    // position after the window manager configures it, and a drag then jumps. The task-bar
    // button is kept away through the window state instead (showEvent).
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), SysInfo(power),
      batteryCheck_TMR(500, true, nullptr, IntervalTimer::Skipping), m_layout(layout)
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
    m_placement = new WindowPlacement(this);

    // The fields are read at each step of a request; the window is created on first use.
    m_engine = new Pomu_Engine([this] { return pomuConfigForm()->endpoint(); }, this);
    connect(m_engine, &Pomu_Engine::logEntry, this, &main_FORM::DebugOut);

    connect(&batteryCheck_TMR, &IntervalTimer::timeout, this, &main_FORM::batteryCheck_TMR_Timer);
    // The sampling tick runs only after one of its inputs changed. This connection comes
    // before the tracker's own, so that a tick due while the tracker lets pending events run
    // finds the new readings marked.
    connect(&SysInfo, &PowerSource::PowerStatusChanged, &batteryCheck_TMR,
            &IntervalTimer::markChanged);
    connect(&batteryCheck_TMR, &IntervalTimer::intervalChanged, this, [this](int intervalMs) {
        SysInfo.setSamplingInterval(intervalMs);
        batteryCheck_TMR.markChanged();
    });
    m_power = new PowerTracker(
        SysInfo, messageTable, [this] { return thresholds(); }, this);
    connect(m_power, &PowerTracker::acStatusRecorded, &batteryCheck_TMR,
            &IntervalTimer::markChanged);
    connect(m_power, &PowerTracker::batteryStatusShown, this, [this](const QString &caption) {
        DisplayUpdate::setText(batteryStatus_LBL, caption);
        markSamplingInput();
    });
    connect(m_power, &PowerTracker::batteryTimeShown, this, [this](const QString &text) {
        DisplayUpdate::setText(batteryTime_LBL, text, &m_runTimeFit);
    });
    connect(m_power, &PowerTracker::speak, m_engine,
            [this](const QString &script) { m_engine->SendScript(script, QString()); });
    connect(m_power, &PowerTracker::logEntry, this, &main_FORM::DebugOut);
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
    setFixedSize(px(2655), px(2295));

    // The widget's texts are small: the captions must fit their 12-pixel rows.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    bakBar_PCT = placePicture(this, "bakBar_PCT", {0, 2040, 1695, 255});
    bakBar_PCT->hide();

    base_PCT = placePicture(this, "base_PCT", {0, 0, 2250, 1380});
    base_PCT->setAutoFillBackground(false);
    base_PCT->setPixmap(QPixmap(QStringLiteral(":/images/face.bmp")));
    if (!base_PCT->pixmap().isNull())
        base_PCT->resize(base_PCT->pixmap().size());

    bar_PCT = placePicture(base_PCT, "bar_PCT", {120, 1050, 1695, 255});
    bar_PCT->setPixmap(QPixmap(QStringLiteral(":/images/bar.bmp")));
    barBase_PCT = placePicture(base_PCT, "barBase_PCT", {120, 1050, 2055, 255});
    barBase_PCT->setFrameShape(QFrame::Box);
    mask_LBL = placeControl<QLabel>(base_PCT, "mask_LBL", {0, 0, 1095, 855});
    barPercente100_LBL = autoSized(placeControl<QLabel>(
        base_PCT, "barPercente100_LBL", {1800, 840, 360, 180}, QStringLiteral("100%")));
    barPercente0_LBL = autoSized(placeControl<QLabel>(base_PCT, "barPercente0_LBL",
                                                      {120, 840, 180, 180}, QStringLiteral("0%")));
    batteryTimeCAP_LBL = placeControl<QLabel>(base_PCT, "batteryTimeCAP_LBL", {120, 600, 1005, 180},
                                              QStringLiteral("駆動時間："));
    batteryStatusCAP_LBL = placeControl<QLabel>(base_PCT, "batteryStatusCAP_LBL",
                                                {120, 360, 1005, 180}, QStringLiteral("状況："));
    powerSourceCAP_LBL = placeControl<QLabel>(base_PCT, "powerSourceCAP_LBL", {120, 120, 1005, 180},
                                              QStringLiteral("電源の種類："));
    for (QLabel *caption : {batteryTimeCAP_LBL, batteryStatusCAP_LBL, powerSourceCAP_LBL})
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    powerSource_LBL = autoSized(placeControl<QLabel>(
        base_PCT, "powerSource_LBL", {1170, 120, 540, 180}, QStringLiteral("調査中")));
    QPalette black = powerSource_LBL->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    black.setColor(QPalette::Text, Qt::black);
    powerSource_LBL->setPalette(black);
    batteryLifePercent_LBL = autoSized(placeControl<QLabel>(
        base_PCT, "batteryLifePercent_LBL", {840, 840, 540, 180}, QStringLiteral("調査中")));
    batteryLifePercent_LBL->setAlignment(Qt::AlignCenter);
    batteryStatus_LBL = autoSized(placeControl<QLabel>(
        base_PCT, "batteryStatus_LBL", {1170, 360, 540, 180}, QStringLiteral("未調査")));
    batteryTime_LBL = autoSized(placeControl<QLabel>(base_PCT, "batteryTime_LBL",
                                                     {1170, 600, 600, 180}, RunTimeText::none()));
    // Its texts are never rich text: no check for markup each second.
    batteryTime_LBL->setTextFormat(Qt::PlainText);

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
    DebugOut(m_layout.description());

    // A fixed size, said in the size hints too: tiling window managers float such windows.
    setFixedSize(base_PCT->size());
    mask_LBL->setGeometry(base_PCT->rect());

    Load_PomuSSTP();

    trayIcon.hIcon = windowIcon();

    ToolTipMessage();
    trayAdd();

    bakBar_PCT->setPixmap(bar_PCT->pixmap());

    IniFile = m_layout.settingsFile();

    m_power->BatteryType(0, -1);

    Load_INI();
    m_settingsUnread = false;

    mouseDownFlag = 0;
    m_power->PowerStatus = LevelBands::kNoStatusRecorded;
    m_skinFoldersBefore = m_layout.skinFolders();
    skinPath = m_skinFoldersBefore.takeLast();

    pomuConfigForm();
    debugForm();

    AOT_Check();

    configForm()->headerMenu->menuAction()->setVisible(false);
    traySetMenu(configForm()->headerMenu);

    if (!backPicture.isEmpty())
        SetObjectPosition(backPicture);

    m_power->BatteryRemainder(0);
    m_power->BatteryStat(0, 0);
    m_power->FirstBootMessage();

    batteryCheck_TMR.markChanged();
    showAtPlace();
}

void main_FORM::batteryCheck_TMR_Timer()
{
    // What the tick itself writes is no input of the next one.
    m_sampling = true;
    ToolTipMessage();
    m_power->BatteryRemainder(-1);
    m_sampling = false;
}

void main_FORM::markSamplingInput()
{
    if (!m_sampling)
        batteryCheck_TMR.markChanged();
}

void main_FORM::ToolTipMessage()
{
    const PowerReadings now = SysInfo.readings();
    switch (now.acStatus) {
    case 0:
        DisplayUpdate::setText(powerSource_LBL, QStringLiteral("内部電源"));
        break;
    case 1:
        DisplayUpdate::setText(powerSource_LBL, QStringLiteral("外部電源"));
        break;
    case 255:
        DisplayUpdate::setText(powerSource_LBL, QStringLiteral("不明"));
        break;
    default:
        break;
    }

    QString tip;
    if (now.percent == 255) {
        DisplayUpdate::setWidth(bar_PCT, barBase_PCT->width());
        DisplayUpdate::setText(batteryLifePercent_LBL, QStringLiteral("不明"));
        tip = QStringLiteral("バッテリー残量：不明");
    } else {
        const double width = double(now.percent) / 100.0 * double(barBase_PCT->width());
        DisplayUpdate::setWidth(bar_PCT, qRound(width));
        const QString percent = QString::number(now.percent) + QStringLiteral("%");
        DisplayUpdate::setText(batteryLifePercent_LBL, percent);
        tip = QStringLiteral("バッテリー残量：") + percent;
    }
    if (trayIcon.setTip(tip))
        trayModify();
}

LevelBands::Thresholds main_FORM::thresholds()
{
    config_FORM *config = configForm();
    LevelBands::Thresholds thresholds;
    thresholds.text[LevelBands::Done] = config->batteryDone_TXT->text();
    thresholds.text[LevelBands::Lower] = config->batteryLower_TXT->text();
    thresholds.text[LevelBands::Medium] = config->batteryMedium_TXT->text();
    thresholds.text[LevelBands::Full] = config->batteryFull_TXT->text();
    return thresholds;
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
    WindowSystem::instance().flush();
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
    WindowSystem::instance().setSkipTaskbar(this);
}

void main_FORM::showAtPlace()
{
    // Some window managers forget the place at every withdrawal, or never take it from Qt.
    m_placement->prepareShow();
    show();
}

config_FORM *main_FORM::configForm()
{
    if (!m_config) {
        m_config = new config_FORM();
        connect(m_config, &config_FORM::saveRequested, this, &main_FORM::Save_INI);
        connect(m_config, &config_FORM::samplingTimeChosen, this, &main_FORM::applySamplingTime);
        connect(m_config, &config_FORM::defaultFaceRequested, this, [this] {
            backPicture.clear();
            Save_INI();
        });
        connect(m_config, &config_FORM::skinChooserRequested, this,
                [this] { showCentred(skinSelectForm()); });
        connect(m_config, &config_FORM::topMostToggled, this, &main_FORM::AOT_Check);
        connect(m_config, &config_FORM::horizontalPlaceRequested, this,
                [this](int index) { placeAtEdge(Qt::Horizontal, index); });
        connect(m_config, &config_FORM::verticalPlaceRequested, this,
                [this](int index) { placeAtEdge(Qt::Vertical, index); });
        connect(m_config, &config_FORM::pomuConfigureChosen, this, &main_FORM::ViewPomuConfig);
        connect(m_config, &config_FORM::helpRequested, this, &main_FORM::showKeyHelp);
        connect(m_config, &config_FORM::exitChosen, this, &main_FORM::exitProgram);
        m_config->Form_Load();
        // The thresholds are read by every sampling tick.
        for (QLineEdit *threshold : {m_config->batteryDone_TXT, m_config->batteryLower_TXT,
                                     m_config->batteryMedium_TXT, m_config->batteryFull_TXT})
            connect(threshold, &QLineEdit::textChanged, this, &main_FORM::markSamplingInput);
        markSamplingInput();
    }
    return m_config;
}

pomuConfig_FORM *main_FORM::pomuConfigForm()
{
    if (!m_pomuConfig) {
        m_pomuConfig = new pomuConfig_FORM();
        pomuConfig_FORM *form = m_pomuConfig;
        connect(m_engine, &Pomu_Engine::statusChanged, form, &pomuConfig_FORM::showStatus);
        connect(m_engine, &Pomu_Engine::resetAvailable, form, &pomuConfig_FORM::showResetAvailable);
        connect(form, &pomuConfig_FORM::saveRequested, this, &main_FORM::Save_INI);
        connect(form, &pomuConfig_FORM::talkSwitchChanged, m_engine,
                [this](qint16 value) { m_engine->talkState = value; });
        connect(form, &pomuConfig_FORM::resetRequested, m_engine, &Pomu_Engine::rearm);
        connect(form, &pomuConfig_FORM::helpRequested, m_engine,
                [this](const QString &script) { m_engine->SendScript(script, QString()); });
        form->Form_Load();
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
        m_skinSelect = new skinSelect_FORM();
        m_skinSelect->setPreviewSource(skinFolders(), bakBar_PCT->pixmap());
        connect(m_skinSelect, &skinSelect_FORM::logEntry, this, &main_FORM::DebugOut);
        // Only a skin that was applied becomes the chosen one.
        connect(m_skinSelect, &skinSelect_FORM::skinChosen, this, [this](const QString &name) {
            if (SetObjectPosition(name))
                backPicture = name;
        });
        m_skinSelect->Form_Load(skinFolders());
    }
    return m_skinSelect;
}

QStringList main_FORM::skinFolders() const
{
    return m_skinFoldersBefore + QStringList{skinPath};
}

void main_FORM::DebugOut(const QString &MSG)
{
    debugForm()->DebugOut(MSG);
}
