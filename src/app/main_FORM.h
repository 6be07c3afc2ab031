#pragma once

#include "app/TrayIconRecord.h"
#include "messaging/MessageTable.h"
#include "platform/ProgramLayout.h"
#include "power/IntervalTimer.h"
#include "power/LabelFit.h"
#include "power/LevelBands.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>

class PowerSource;
class QLabel;
class QMenu;
class QMouseEvent;
class TrayWatcher;
class Pomu_Engine;
class WindowPlacement;
class PowerTracker;
class config_FORM;
class debug_FORM;
class pomuConfig_FORM;
class skinSelect_FORM;

// The widget: the program's start-up window and the owner of its state. It creates the other
// windows (configForm() and the other accessors, in main_FORM.cpp), its PowerTracker and its
// Pomu_Engine, and makes every connection between them and itself there.
class main_FORM : public QWidget
{
    Q_OBJECT
public:
    // power: the source of the power readings; layout: where the settings file, the
    // message table and the skins lie.
    main_FORM(PowerSource &power, const ProgramLayout &layout, QWidget *parent = nullptr);
    // The program folder appFolder holds them all.
    main_FORM(PowerSource &power, const QString &appFolder, QWidget *parent = nullptr);
    ~main_FORM() override;

    // ---- Start-up, sampling tick, shutdown (app/main_FORM.cpp) ----
    // The load handler: the start-up sequence, then the widget is shown.
    void Form_Load();
    void batteryCheck_TMR_Timer();
    // Something a sampling tick reads was changed by another routine: the next boundary of
    // the sampling period runs a tick. Writes made by the tick itself do not count.
    void markSamplingInput();
    // Asks for the unload request, which runs the shutdown steps.
    void exitProgram();
    // Shutdown steps: tray icon removed, settings saved, process ended.
    void Form_Unload();
    QString makeTime() const;
    // The last shutdown step; ends the process at once. Tests replace it.
    std::function<void()> endProcess;

    const ProgramLayout &programLayout() const { return m_layout; }
    PowerSource &SysInfo;

    // State fields.
    QString IniFile;
    qint16 mouseDownFlag = 0;
    qint32 formX = 0;
    qint32 formY = 0;
    TrayIconRecord trayIcon;

    // Program-wide variables. skinPath holds the shipped skins; an installed program's user
    // skins come before them (skinFolders()).
    QString skinPath;
    QString backPicture;

    MessageTable messageTable;

    // ---- Controls ----
    QLabel *bakBar_PCT = nullptr;
    IntervalTimer batteryCheck_TMR;
    QLabel *base_PCT = nullptr;
    QLabel *bar_PCT = nullptr;
    QLabel *barBase_PCT = nullptr;
    QLabel *mask_LBL = nullptr;
    QLabel *barPercente100_LBL = nullptr;
    QLabel *barPercente0_LBL = nullptr;
    QLabel *batteryTimeCAP_LBL = nullptr;
    QLabel *batteryStatusCAP_LBL = nullptr;
    QLabel *powerSourceCAP_LBL = nullptr;
    QLabel *powerSource_LBL = nullptr;
    QLabel *batteryLifePercent_LBL = nullptr;
    QLabel *batteryStatus_LBL = nullptr;
    QLabel *batteryTime_LBL = nullptr;

    // ---- Secondary windows: created hidden on first touch, load reaction run ----
    config_FORM *configForm();
    pomuConfig_FORM *pomuConfigForm();
    // Re-created after its close box destroyed it.
    debug_FORM *debugForm();
    // Created on demand, destroyed by its close box.
    skinSelect_FORM *skinSelectForm();
    bool hasConfigForm() const { return !m_config.isNull(); }
    bool hasPomuConfigForm() const { return !m_pomuConfig.isNull(); }
    bool hasDebugForm() const { return !m_debug.isNull(); }
    bool hasSkinSelectForm() const { return !m_skinSelect.isNull(); }

    Pomu_Engine &pomuEngine() { return *m_engine; }
    // The widget's place as the user chose it, and the path of every move (logical pixels).
    WindowPlacement &placement() { return *m_placement; }
    PowerTracker &powerTracker() { return *m_power; }
    // One log entry (the log window's DebugOut).
    void DebugOut(const QString &MSG);

    // ---- Gestures and window (app/main_FORM_gestures.cpp) ----
    void setPosition(int X, int Y);
    void moveFormWindow(int X, int Y);
    // The release on mask_LBL: button as 1 left, 2 right, 4 middle; shift as 1 Shift,
    // 2 Ctrl, 4 Alt.
    void maskRelease(int button, int shift);
    void AOT_Check();
    // Into the topmost group for -1, out of it for any other flag.
    static void SetTopMost(QWidget *window, qint16 flag);
    void showDebugWindow();
    // Centre a window on the whole screen and show it without waiting for it.
    static void showCentred(QWidget *window);
    // To an edge or the centre of the screen: across, 0 right, 1 left; down, 0 top, 1 bottom;
    // 2 the centre.
    void placeAtEdge(Qt::Orientation orientation, int index);

    // ---- Tray (app/main_FORM_tray.cpp) ----
    void trayAdd();
    void trayRemove();
    // Hands the record's current tip to the tray (after ToolTipMessage changed it).
    void trayModify();
    // Makes the icon that start-up asked for once a tray has started (TrayWatcher).
    void trayLate();
    // The popup menu the icon offers; start-up hands it config_FORM's headerMenu.
    void traySetMenu(QMenu *menu);
    // Whether an icon is in a tray that exists now: without one, nothing could bring a
    // hidden widget back.
    bool trayShown() const;
    void trayActivated(QSystemTrayIcon::ActivationReason reason);
    void restoreWidget();
    void WindowActive();
    void Call_Configure();
    void showKeyHelp();
    QSystemTrayIcon *notifyIcon() const { return m_tray; }

    // ---- Power display (app/main_FORM.cpp) ----
    void ToolTipMessage();

    // ---- Messaging (app/main_FORM_messaging.cpp) ----
    void Load_PomuSSTP();
    void ViewPomuConfig();

    // ---- Settings file (app/main_FORM_settings.cpp) ----
    void Load_INI();
    void Save_INI();
    // The sampling time typed in the settings window, applied when the timer can take it.
    void applySamplingTime(const QString &text);

    // ---- Skins (app/main_FORM_skins.cpp) ----
    // Applies a skin when it is complete; false (and one log line) leaves the widget as it was.
    bool SetObjectPosition(const QString &pictureFilePath);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutControls();
    // Shows the widget where it belongs, whatever the window manager does at a map.
    void showAtPlace();
    QPoint maskPoint(const QMouseEvent *event) const;
    // The settings window's four threshold texts as they stand now.
    LevelBands::Thresholds thresholds();

    // Where skins are looked for, in order: the layout's folders before skinPath, then
    // skinPath.
    QStringList skinFolders() const;

    ProgramLayout m_layout;
    QStringList m_skinFoldersBefore;
    Pomu_Engine *m_engine = nullptr;
    PowerTracker *m_power = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QPointer<QMenu> m_trayMenu;
    TrayWatcher *m_trayWatcher = nullptr;
    // Between trayAdd and trayRemove.
    bool m_trayWanted = false;
    // The icon went to a StatusNotifierItem host rather than to an XEmbed tray.
    bool m_trayOnBus = false;
    QPointer<config_FORM> m_config;
    QPointer<pomuConfig_FORM> m_pomuConfig;
    QPointer<debug_FORM> m_debug;
    QPointer<skinSelect_FORM> m_skinSelect;
    WindowPlacement *m_placement = nullptr;
    // The window's place on the screen during a drag: taken from the window system at the
    // press, then moved along with the pointer.
    QPoint m_dragPlace;
    // True once a drag was handed to the window manager.
    bool m_dragByManager = false;
    bool m_unloading = false;
    bool m_sampling = false;
    // The counter's size, fitted without laying its text out again each second.
    LabelFit m_runTimeFit;
    // True while start-up has not read the settings file yet: the controls then hold only
    // design values, and an unload must not save them over the user's settings.
    bool m_settingsUnread = false;
};
