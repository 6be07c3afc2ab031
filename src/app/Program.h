#pragma once

#include "app/PowerNotice.h"
#include "app/TrayIcon.h"
#include "app/main_FORM.h"
#include "messaging/MessageTable.h"
#include "platform/files/ProgramLayout.h"
#include "power/LevelBands.h"
#include "settings/Settings.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class DesktopNotifier;
class PowerSource;
class Pomu_Engine;
class PowerTracker;
class QMenu;
class config_FORM;
class debug_FORM;
class pomuConfig_FORM;
class skinSelect_FORM;
class WindowSystem;
struct PomuSettings;

// The program: it owns the settings, the window system, the power tracker, the SSTP engine,
// the message table, the widget, the other windows (created hidden on first touch; the log's
// when first shown) and the tray icon, and makes every connection between them here. The
// start-up sequence, the sampling tick and the shutdown steps are its routines; the widget is
// one window among the others.
class Program : public QObject
{
    Q_OBJECT
public:
    // power: the source of the power readings; layout: where the settings file, the
    // message table and the skins lie. The window system is the display's (WindowSystem::
    // create()).
    Program(PowerSource &power, const ProgramLayout &layout, QObject *parent = nullptr);
    // The program folder appFolder holds them all.
    Program(PowerSource &power, const QString &appFolder, QObject *parent = nullptr);
    // With a window system of the caller's, which outlives the program.
    Program(PowerSource &power, WindowSystem &windowSystem, const QString &appFolder,
            QObject *parent = nullptr);
    ~Program() override;

    main_FORM &widget() { return m_widget; }
    TrayIcon &tray() { return m_tray; }
    const TrayIcon &tray() const { return m_tray; }
    Pomu_Engine &pomuEngine() { return *m_engine; }
    PowerTracker &powerTracker() { return *m_power; }
    const ProgramLayout &programLayout() const { return m_layout; }
    WindowSystem &windowSystem() { return m_windowSystem; }
    // What tovarin.ini holds, as the windows and the user left it.
    Settings &settings() { return m_settings; }
    const Settings &settings() const { return m_settings; }
    PowerSource &SysInfo;

    // ---- Start-up, sampling tick, shutdown (app/Program.cpp) ----
    // The widget's load handler: the start-up sequence, then the widget is shown.
    void Form_Load();
    // What each tick of the widget's batteryCheck_TMR runs.
    void samplingTick();
    // The no-tray line on stderr and in the log, once until a tray holds the icon again.
    void sayNoTray();
    // Shutdown steps: tray icon removed, settings saved, process ended.
    void Form_Unload();
    // The last shutdown step; ends the process at once. Tests replace it.
    std::function<void()> endProcess;

    // The settings file's path.
    QString IniFile;
    // skinPath holds the shipped skins; an installed program's user skins come before them
    // (skinFolders()). The chosen skin, backPicture, is one of the settings.
    QString skinPath;

    MessageTable messageTable;

    // ---- Secondary windows: created hidden on first touch, load reaction run ----
    // Made when first shown or touched; it then carries the tray's menu.
    config_FORM *configForm();
    // The tray's popup menu, made on first touch (start-up gives it to the tray); the
    // settings window's headerMenu once that window is made.
    QMenu *headerMenu();
    pomuConfig_FORM *pomuConfigForm();
    // Created when first shown (or asked for), holding every entry written before; re-created
    // after its close box destroyed it together with the text.
    debug_FORM *debugForm();
    // Created on demand, destroyed by its close box.
    skinSelect_FORM *skinSelectForm();
    bool hasConfigForm() const { return !m_config.isNull(); }
    bool hasPomuConfigForm() const { return !m_pomuConfig.isNull(); }
    bool hasDebugForm() const { return !m_debug.isNull(); }
    bool hasSkinSelectForm() const { return !m_skinSelect.isNull(); }

    // One log entry: the log window's DebugOut, or kept for the window until it is made.
    void DebugOut(const QString &MSG);

    // ---- What the widget asks for ----
    void AOT_Check();
    void ToolTipMessage();
    void Call_Configure();
    void showDebugWindow();
    void ViewPomuConfig();

    // ---- Message table (app/Program.cpp) ----
    void Load_PomuSSTP();

    // ---- Settings file (app/Program_settings.cpp) ----
    void Load_INI();
    void Save_INI();
    // The sampling time typed in the settings window, applied when the timer can take it.
    void applySamplingTime(const QString &text);

    // ---- Skins (app/Program.cpp) ----
    // Applies a skin when it is complete; false (and one log line) leaves the widget as it was.
    bool SetObjectPosition(const QString &pictureFilePath);

private:
    Program(PowerSource &power, std::unique_ptr<WindowSystem> ownWindowSystem,
            WindowSystem *windowSystem, const ProgramLayout &layout, QObject *parent);
    // What the power state has to say: to the mascot, or, while the mascot is silent after a
    // failed request, a change of source or a level reached as a desktop notification.
    void speakOrNotify(const QString &script, const QString &key);
    void showNotice(const PowerNotice::Notice &notice);
    // The four threshold texts of the settings as they stand now.
    LevelBands::Thresholds thresholds() const;
    // The messaging window's part of the settings, and an edit of it taken back.
    PomuSettings pomuSettings() const;
    void takePomuSettings(const PomuSettings &edited);
    // Where skins are looked for, in order: the layout's folders before skinPath, then
    // skinPath.
    QStringList skinFolders() const;

    std::unique_ptr<WindowSystem> m_ownWindowSystem;
    WindowSystem &m_windowSystem;
    ProgramLayout m_layout;
    QStringList m_skinFoldersBefore;
    Settings m_settings;
    main_FORM m_widget;
    TrayIcon m_tray;
    Pomu_Engine *m_engine = nullptr;
    PowerTracker *m_power = nullptr;
    // Made on the first notice.
    DesktopNotifier *m_notifier = nullptr;
    // The notice for the request last handed to the mascot (its number), shown if that
    // request fails.
    std::optional<PowerNotice::Notice> m_handedNotice;
    quint64 m_handedRequest = 0;
    QPointer<config_FORM> m_config;
    QPointer<QMenu> m_headerMenu;
    QPointer<pomuConfig_FORM> m_pomuConfig;
    QPointer<debug_FORM> m_debug;
    QPointer<skinSelect_FORM> m_skinSelect;
    // The entries written while no log window exists, in order, CR LF as written.
    QString m_logKept;
    bool m_unloading = false;
    // True while start-up has not read the settings file yet: the controls then hold only
    // design values, and an unload must not save them over the user's settings.
    bool m_settingsUnread = false;
    // The no-tray line was written since a tray last held the icon.
    bool m_noTraySaid = false;
    // Why the settings file at start was there but not read; empty when it was read or absent.
    QString m_settingsRefused;
};
