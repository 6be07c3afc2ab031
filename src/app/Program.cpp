#include "app/Program.h"

#include "forms/ShowCentred.h"
#include "log/debug_FORM.h"
#include "messaging/MessageTableReader.h"
#include "messaging/Pomu_Engine.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/files/RegularFile.h"
#include "platform/powersource/PowerSource.h"
#include "platform/screen/WindowPlacement.h"
#include "platform/screen/WindowSystem.h"
#include "platform/session/DesktopNotifier.h"
#include "power/PowerDisplay.h"
#include "power/PowerTracker.h"
#include "settings/config_FORM.h"
#include "skins/SkinFolder.h"
#include "skins/SkinFolderList.h"
#include "skins/skinSelect_FORM.h"

#include <QAction>
#include <QCursor>
#include <QDBusConnection>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <cstdio>
#include <unistd.h>

Program::Program(PowerSource &power, const QString &appFolder, QObject *parent)
    : Program(power, ProgramLayout::inFolder(appFolder), parent)
{
}

Program::Program(PowerSource &power, const ProgramLayout &layout, QObject *parent)
    : Program(power, WindowSystem::create(), nullptr, layout, parent)
{
}

Program::Program(PowerSource &power, WindowSystem &windowSystem, const QString &appFolder,
                 QObject *parent)
    : Program(power, nullptr, &windowSystem, ProgramLayout::inFolder(appFolder), parent)
{
}

Program::Program(PowerSource &power, std::unique_ptr<WindowSystem> ownWindowSystem,
                 WindowSystem *windowSystem, const ProgramLayout &layout, QObject *parent)
    : QObject(parent), SysInfo(power), m_ownWindowSystem(std::move(ownWindowSystem)),
      m_windowSystem(windowSystem ? *windowSystem : *m_ownWindowSystem), m_layout(layout),
      m_widget(m_windowSystem), m_tray(m_windowSystem)
{
    endProcess = [] {
        std::fflush(nullptr);
        ::_exit(0);
    };
    main_FORM &w = m_widget;
    // The user's place is a setting: the design place until the file or the user moves it.
    m_settings.place = w.placement().userPlace();
    connect(&w.placement(), &WindowPlacement::userPlaceChanged, this,
            [this](const QPointF &place) { m_settings.place = place; });

    // The settings are read at each step of a request that needs them.
    m_engine = new Pomu_Engine(
        [this] {
            SstpEndpoint endpoint;
            endpoint.host = m_settings.pomuIP;
            endpoint.port = m_settings.pomuPort;
            endpoint.sender = m_settings.pomuSender;
            endpoint.showSender = m_settings.pomuDesc != 0;
            return endpoint;
        },
        this);
    connect(m_engine, &Pomu_Engine::logEntry, this, &Program::DebugOut);

    connect(&w, &main_FORM::samplingTick, this, &Program::samplingTick);
    // The sampling tick runs only after one of its inputs changed. This connection comes
    // before the tracker's own (made when the tracker is created, below), so that a tick due
    // while the tracker lets pending events run finds the new readings marked.
    connect(&SysInfo, &PowerSource::PowerStatusChanged, &w.batteryCheck_TMR(),
            &IntervalTimer::markChanged);
    connect(&w.batteryCheck_TMR(), &IntervalTimer::intervalChanged, this,
            [this] { m_widget.batteryCheck_TMR().markChanged(); });
    m_power = new PowerTracker(
        SysInfo, [this](const QString &key) { return messageTable.text(key); },
        [this] { return thresholds(); }, this);
    connect(m_power, &PowerTracker::acStatusRecorded, &w.batteryCheck_TMR(),
            &IntervalTimer::markChanged);
    connect(m_power, &PowerTracker::batteryStatusShown, &w, &main_FORM::showBatteryStatus);
    connect(m_power, &PowerTracker::batteryTimeShown, &w, &main_FORM::showBatteryTime);
    connect(m_power, &PowerTracker::speak, this, &Program::speakOrNotify);
    // The message whose request failed is the first the mascot could not say.
    connect(m_engine, &Pomu_Engine::silencedForError, this, [this] {
        DebugOut(QStringLiteral("The mascot is silent after an error: changes of the power "
                                "source and levels reached are shown as desktop notifications "
                                "until the messaging window is re-armed\r\n"));
        const std::optional<PowerNotice::Notice> notice = std::move(m_handedNotice);
        m_handedNotice.reset();
        if (notice && m_engine->requestsStarted() == m_handedRequest)
            showNotice(*notice);
    });
    connect(m_power, &PowerTracker::logEntry, this, &Program::DebugOut);

    // The secondary windows open on the widget's monitor.
    centreOnMonitorOf(&w);
    // The widget's gestures and the tray's clicks.
    connect(&w, &main_FORM::showLogRequested, this, &Program::showDebugWindow);
    connect(&w, &main_FORM::pomuConfigRequested, this, &Program::ViewPomuConfig);
    connect(&w, &main_FORM::configureRequested, this, &Program::Call_Configure);
    connect(&w, &main_FORM::unloadRequested, this, &Program::Form_Unload);
    // A click hides the widget only into a tray that holds the icon now.
    w.setTrayShown([this] {
        if (m_tray.trayShown()) {
            m_noTraySaid = false;
            return true;
        }
        sayNoTray();
        return false;
    });
    connect(&m_tray, &TrayIcon::noTray, this, &Program::sayNoTray);
    connect(&m_tray, &TrayIcon::restoreRequested, &w, &main_FORM::restoreWidget);
    connect(&m_tray, &TrayIcon::trayGone, this, [this] {
        if (m_unloading || m_widget.isVisible())
            return;
        DebugOut(QStringLiteral("The tray went away: the widget is shown again\r\n"));
        m_widget.showAtPlace();
    });
    connect(&m_tray, &TrayIcon::menuRequested, this,
            [this] { headerMenu()->popup(QCursor::pos()); });
}

Program::~Program()
{
    delete m_skinSelect.data();
    delete m_debug.data();
    delete m_pomuConfig.data();
    delete m_config.data();
    delete m_headerMenu.data();
}

void Program::Form_Load()
{
    main_FORM &w = m_widget;
    m_settingsUnread = true;
    const QString rule = QStringLiteral("---------------------");
    DebugOut(rule + QStringLiteral("\r\n開始時刻：") + w.makeTime() + QStringLiteral("\r\n") +
             rule + QStringLiteral("\r\n"));
    DebugOut(m_layout.description());

    w.fitToFace();

    Load_PomuSSTP();

    m_tray.trayIcon.hIcon = w.windowIcon();

    ToolTipMessage();
    m_tray.trayAdd();

    // Skins without a bar picture of their own take this one.
    w.keepBuiltInBar();

    IniFile = m_layout.settingsFile();

    // On battery this lets pending events run, tray input among them: the icon is there.
    m_power->BatteryType(0, -1);

    // Makes no window: the settings live in the program, and a window made later shows them.
    Load_INI();
    m_settingsUnread = false;

    w.resetMouseDownFlag();
    // The level messages stay silent until an AC status is recorded again.
    m_power->PowerStatus = LevelBands::kNoStatusRecorded;
    m_skinFoldersBefore = m_layout.skinFolders();
    skinPath = m_skinFoldersBefore.takeLast();

    // The talk switch takes the user's setting before the greeting (the messaging window's
    // load reaction, without making the window).
    m_engine->setTalkSwitch(qint16(m_settings.pomuTalk));

    AOT_Check();

    m_tray.traySetMenu(headerMenu());

    // Needs skinPath and the built-in bar in bakBar_PCT.
    if (!m_settings.backPicture.isEmpty())
        SetObjectPosition(m_settings.backPicture);

    // Silent: PowerStatus is kNoStatusRecorded.
    m_power->BatteryRemainder(0);
    m_power->BatteryStat(0, 0);
    m_power->FirstBootMessage();

    w.batteryCheck_TMR().markChanged();
    // Shown only once the greeting is handed over.
    w.showAtPlace();
}

void Program::sayNoTray()
{
    // Once until a tray holds the icon again.
    if (m_noTraySaid)
        return;
    m_noTraySaid = true;
    const QString notice = TrayIcon::noTrayNotice();
    std::fprintf(stderr, "%s\n", qPrintable(notice));
    std::fflush(stderr);
    DebugOut(notice + QStringLiteral("\r\n"));
}

void Program::samplingTick()
{
    ToolTipMessage();
    m_power->BatteryRemainder(-1);
}

void Program::speakOrNotify(const QString &script, const QString &key)
{
    std::optional<PowerNotice::Notice> notice =
        PowerNotice::of(key, script, SysInfo.BatteryLifePercent());
    if (m_engine->silencedByError()) {
        if (notice)
            showNotice(*notice);
        return;
    }
    m_handedNotice = std::move(notice);
    m_handedRequest = m_engine->requestsStarted() + 1;
    m_engine->SendScript(script, QString());
    // Not sent (the user's silence), or already failed and shown.
    if (m_engine->requestsStarted() != m_handedRequest)
        m_handedNotice.reset();
}

void Program::showNotice(const PowerNotice::Notice &notice)
{
    if (!m_notifier) {
        m_notifier = new DesktopNotifier(QDBusConnection::sessionBus(), QStringLiteral("Tovarin"),
                                         QStringLiteral("tovarin"),
                                         QImage(QStringLiteral(":/images/icon.png")), this);
        connect(m_notifier, &DesktopNotifier::logEntry, this, &Program::DebugOut);
    }
    m_notifier->notify(notice.summary, notice.body,
                       notice.critical ? DesktopNotifier::Critical : DesktopNotifier::Normal);
}

void Program::ToolTipMessage()
{
    const PowerDisplay::Shown shown = PowerDisplay::of(SysInfo.readings(), m_widget.barFullWidth());
    m_widget.showReadings(shown);
    if (m_tray.trayIcon.setTip(shown.tip))
        m_tray.trayModify();
}

LevelBands::Thresholds Program::thresholds() const
{
    LevelBands::Thresholds thresholds;
    thresholds.text[LevelBands::Done] = m_settings.batteryDone;
    thresholds.text[LevelBands::Lower] = m_settings.batteryLower;
    thresholds.text[LevelBands::Medium] = m_settings.batteryMedium;
    thresholds.text[LevelBands::Full] = m_settings.batteryFull;
    return thresholds;
}

PomuSettings Program::pomuSettings() const
{
    PomuSettings shown;
    shown.pomuIP = m_settings.pomuIP;
    shown.pomuPort = m_settings.pomuPort;
    shown.pomuSender = m_settings.pomuSender;
    shown.pomuDesc = m_settings.pomuDesc;
    shown.pomuTalk = m_settings.pomuTalk;
    return shown;
}

void Program::takePomuSettings(const PomuSettings &edited)
{
    m_settings.pomuIP = edited.pomuIP;
    m_settings.pomuPort = edited.pomuPort;
    m_settings.pomuSender = edited.pomuSender;
    m_settings.pomuDesc = edited.pomuDesc;
    m_settings.pomuTalk = edited.pomuTalk;
}

void Program::Form_Unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    m_tray.trayRemove();
    // On battery, start-up lets pending events run before it reads the settings file: an
    // unload asked for then (SIGTERM, a log-off) keeps the file as it is.
    if (m_settingsUnread)
        DebugOut(QStringLiteral("Form_Unload: ended before the settings were read; %1 is kept\r\n")
                     .arg(IniFile));
    else
        Save_INI();
    m_windowSystem.flush();
    endProcess();
}

void Program::AOT_Check()
{
    m_widget.SetTopMost(&m_widget, m_settings.allwaysOnTop == 1 ? -1 : 0);
}

void Program::Call_Configure()
{
    configForm()->Call_Configure();
}

void Program::showDebugWindow()
{
    showCentred(debugForm());
}

void Program::ViewPomuConfig()
{
    pomuEngine().SendScript(
        QStringLiteral("\\h\\s0%selfnameに関係する設定をします。\\n"
                       "\\u\\s0ヘルプは%selfnameが居とったらF1キーで教えてくれるで。\\n\\e"),
        QString());
    showCentred(pomuConfigForm());
}

void Program::Load_PomuSSTP()
{
    DebugOut(MessageTableReader::startLine());
    const QString path = m_layout.messageTableFile();
    const RegularFile::Reading file = RegularFile::read(path, MessageTableReader::kMaxFileBytes);
    if (!file.ok()) {
        // Start-up goes on with every text empty.
        messageTable = MessageTable();
        DebugOut(MessageTableReader::failedLine(path, file.problem));
        return;
    }
    const MessageFileReading reading =
        MessageTableReader::read(file.bytes, [this] { return int(SysInfo.BatteryLifePercent()); });
    for (const QString &entry : reading.log)
        DebugOut(entry);
    messageTable = reading.table;
}

bool Program::SetObjectPosition(const QString &pictureFilePath)
{
    // Everything is read and checked before the widget changes, so that a broken skin
    // leaves the current face as it is.
    const SkinFolder::Contents skin =
        SkinFolder::read(SkinFolderList::folderOf(skinFolders(), pictureFilePath), pictureFilePath);
    if (!skin.complete) {
        DebugOut(QStringLiteral("SetObjectPosition: skin \"%1\" not applied: %2\r\n")
                     .arg(pictureFilePath, skin.problem));
        return false;
    }
    m_widget.applySkin(skin);
    return true;
}

config_FORM *Program::configForm()
{
    if (!m_config) {
        m_config = new config_FORM(m_settings, m_windowSystem, headerMenu());
        main_FORM *w = &m_widget;
        connect(m_config, &config_FORM::saveRequested, this, &Program::Save_INI);
        connect(m_config, &config_FORM::samplingTimeChosen, this, &Program::applySamplingTime);
        connect(m_config, &config_FORM::defaultFaceRequested, this, [this] {
            m_settings.backPicture.clear();
            Save_INI();
        });
        connect(m_config, &config_FORM::skinChooserRequested, this,
                [this] { showCentred(skinSelectForm()); });
        connect(m_config, &config_FORM::topMostToggled, this, &Program::AOT_Check);
        connect(m_config, &config_FORM::horizontalPlaceRequested, w,
                [w](int index) { w->placeAtEdge(Qt::Horizontal, index); });
        connect(m_config, &config_FORM::verticalPlaceRequested, w,
                [w](int index) { w->placeAtEdge(Qt::Vertical, index); });
        // The thresholds are read by every sampling tick.
        connect(m_config, &config_FORM::thresholdsEdited, w, &main_FORM::markSamplingInput);
        m_config->Form_Load();
    }
    return m_config;
}

QMenu *Program::headerMenu()
{
    if (!m_headerMenu) {
        // Its entries work before the settings window is made; "Configure" makes it.
        m_headerMenu = config_FORM::makeHeaderMenu();
        const QList<QAction *> entries = m_headerMenu->actions();
        connect(entries.at(0), &QAction::triggered, this, &Program::Call_Configure);
        connect(entries.at(1), &QAction::triggered, this, &Program::ViewPomuConfig);
        connect(entries.at(2), &QAction::triggered, this, &TrayIcon::showKeyHelp);
        connect(entries.at(3), &QAction::triggered, &m_widget, &main_FORM::exitProgram);
    }
    return m_headerMenu;
}

pomuConfig_FORM *Program::pomuConfigForm()
{
    if (!m_pomuConfig) {
        m_pomuConfig = new pomuConfig_FORM();
        pomuConfig_FORM *form = m_pomuConfig;
        // Made on first use: it shows the settings and the sender's state as they stand.
        form->showSettings(pomuSettings());
        form->showStatus(m_engine->statusText());
        form->showResetAvailable(m_engine->resetIsAvailable());
        connect(form, &pomuConfig_FORM::settingsEdited, this, &Program::takePomuSettings);
        connect(m_engine, &Pomu_Engine::statusChanged, form, &pomuConfig_FORM::showStatus);
        connect(m_engine, &Pomu_Engine::resetAvailable, form, &pomuConfig_FORM::showResetAvailable);
        connect(form, &pomuConfig_FORM::saveRequested, this, &Program::Save_INI);
        connect(form, &pomuConfig_FORM::talkSwitchChanged, m_engine, &Pomu_Engine::setTalkSwitch);
        connect(form, &pomuConfig_FORM::resetRequested, m_engine, &Pomu_Engine::rearm);
        connect(form, &pomuConfig_FORM::helpRequested, m_engine,
                [this](const QString &script) { m_engine->SendScript(script, QString()); });
    }
    return m_pomuConfig;
}

debug_FORM *Program::debugForm()
{
    if (!m_debug) {
        m_debug = new debug_FORM();
        if (!m_logKept.isEmpty()) {
            m_debug->DebugOut(m_logKept);
            m_logKept = QString();
        }
    }
    return m_debug;
}

skinSelect_FORM *Program::skinSelectForm()
{
    if (!m_skinSelect) {
        m_skinSelect = new skinSelect_FORM(m_windowSystem);
        m_skinSelect->setPreviewSource(skinFolders(), m_widget.builtInBar());
        connect(m_skinSelect, &skinSelect_FORM::logEntry, this, &Program::DebugOut);
        // Only a skin that was applied becomes the chosen one.
        connect(m_skinSelect, &skinSelect_FORM::skinChosen, this, [this](const QString &name) {
            if (SetObjectPosition(name))
                m_settings.backPicture = name;
        });
        m_skinSelect->Form_Load(skinFolders());
    }
    return m_skinSelect;
}

QStringList Program::skinFolders() const
{
    return m_skinFoldersBefore + QStringList{skinPath};
}

void Program::DebugOut(const QString &MSG)
{
    // Until the log window is first shown its text is only kept: laying out every entry in a
    // hidden text box cost more than the rest of start-up.
    if (m_debug)
        m_debug->DebugOut(MSG);
    else
        m_logKept += MSG;
}
