#pragma once

#include "power/IntervalTimer.h"
#include "power/LabelFit.h"
#include "power/PowerDisplay.h"
#include "skins/SkinFolder.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <functional>

class ClickDecision;
class QLabel;
class QMouseEvent;
class WindowPlacement;
class WindowSystem;

// The widget: its controls, its pointer gestures and its skin. What a gesture asks for
// beyond the widget itself is emitted; Program creates everything else and connects it.
class main_FORM : public QWidget
{
    Q_OBJECT
public:
    // windowSystem places the widget, keeps it on top and out of the task bar.
    explicit main_FORM(WindowSystem &windowSystem, QWidget *parent = nullptr);

    // ---- Sampling tick, shutdown (app/main_FORM.cpp) ----
    // The tick of batteryCheck_TMR: emits samplingTick.
    void batteryCheck_TMR_Timer();
    // Something a sampling tick reads was changed by another routine: the next boundary of
    // the sampling period runs a tick. Writes made by the tick itself do not count.
    void markSamplingInput();
    // Asks for the unload request, which runs the shutdown steps.
    void exitProgram();
    // The unload request: emits unloadRequested, whose handler runs the shutdown steps.
    void Form_Unload();
    QString makeTime() const;

    // The sampling timer; the tick runs batteryCheck_TMR_Timer.
    IntervalTimer &batteryCheck_TMR() { return m_batteryCheck; }
    const IntervalTimer &batteryCheck_TMR() const { return m_batteryCheck; }
    // 0 no button held on the mask, 1 pressed, 2 dragged since the press.
    qint16 mouseDownFlag() const { return m_mouseDownFlag; }
    // Start-up: no press is under way.
    void resetMouseDownFlag() { m_mouseDownFlag = 0; }

    // ---- The face (start-up) ----
    // The window and the mask take the face picture's size: a fixed size, said in the size
    // hints too (tiling window managers float such windows).
    void fitToFace();
    // The built-in bar is kept for skins without a bar picture of their own.
    void keepBuiltInBar();
    QPixmap builtInBar() const;
    // The width the bar has at 100 %.
    int barFullWidth() const;

    // ---- What the power state shows (app/main_FORM.cpp) ----
    // The source, the percent and the bar; each control changed only when it differs.
    void showReadings(const PowerDisplay::Shown &shown);
    void showBatteryStatus(const QString &caption);
    void showBatteryTime(const QString &text);

    // ---- Gestures and window (app/main_FORM_gestures.cpp) ----
    void setPosition(int X, int Y);
    void moveFormWindow(int X, int Y);
    // The release on mask_LBL: button as 1 left, 2 right, 4 middle; shift as 1 Shift,
    // 2 Ctrl, 4 Alt.
    void maskRelease(int button, int shift);
    // Into the topmost group for -1, out of it for any other flag.
    void SetTopMost(QWidget *window, qint16 flag);
    // The program's icon: every window's, and the tray's.
    static QIcon programIcon();
    // A picture of the program's own resources, in the format given.
    static QPixmap builtInPicture(const QString &path, const char *format);
    void showDebugWindow() { emit showLogRequested(); }
    void ViewPomuConfig() { emit pomuConfigRequested(); }
    void Call_Configure() { emit configureRequested(); }
    // To an edge or the centre of the screen: across, 0 right, 1 left; down, 0 top, 1 bottom;
    // 2 the centre.
    void placeAtEdge(Qt::Orientation orientation, int index);
    // The widget's place as the user chose it, and the path of every move (logical pixels).
    WindowPlacement &placement() { return *m_placement; }
    // Whether the tray shows the icon now: a plain left click hides the widget only then.
    void setTrayShown(std::function<bool()> trayShown) { m_trayShown = std::move(trayShown); }
    // Shown, in front and with the input focus (a left click on the tray icon).
    void restoreWidget();
    // Shown and raised for a later start, the focus left where it is.
    void bringIntoView();
    void WindowActive();
    // Shows the widget where it belongs, whatever the window manager does at a map.
    void showAtPlace();

    // ---- Skins (app/main_FORM_skins.cpp) ----
    // Lays the face out for a complete skin.
    void applySkin(const SkinFolder::Contents &skin);

signals:
    void samplingTick();
    void unloadRequested();
    void showLogRequested();
    void pomuConfigRequested();
    void configureRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutControls();
    QPoint maskPoint(const QMouseEvent *event) const;
    // The event's place on the window (the mask lies at its corner), unrounded.
    QPointF windowPoint(const QMouseEvent *event) const;
    // Runs a click's command once the keys held with it are known (app/ClickDecision.h).
    ClickDecision &clickDecision();

    // ---- Controls (each found by its objectName too) ----
    QLabel *bakBar_PCT = nullptr;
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
    IntervalTimer m_batteryCheck;

    // State fields of the gestures.
    qint16 m_mouseDownFlag = 0;
    qint32 formX = 0;
    qint32 formY = 0;
    std::function<bool()> m_trayShown = [] { return false; };

    WindowSystem &m_windowSystem;
    // The pointer of the last move or release on the mask, in device pixels.
    QPoint m_pointer;
    WindowPlacement *m_placement = nullptr;
    // True once a drag was handed to the window manager.
    bool m_dragByManager = false;
    ClickDecision *m_clickDecision = nullptr;
    // The last press asked the window system for the keyboard focus.
    bool m_focusAsked = false;
    bool m_sampling = false;
    // The counter's size, fitted without laying its text out again each second.
    LabelFit m_runTimeFit;
};
