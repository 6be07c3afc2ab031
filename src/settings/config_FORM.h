#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class WindowSystem;
struct Settings;

// The settings window: its controls show the settings and change them as the user edits
// them; what the user asks of the widget goes out as signals.
class config_FORM : public QWidget
{
    Q_OBJECT
public:
    // settings: what the controls show and change; windowSystem keeps the window out of the
    // task bar. headerMenu: the tray's popup menu made before the window (makeHeaderMenu()),
    // which the window takes in with the handlers its maker gave its entries; without one the
    // window makes its own, whose entries it tells as signals.
    config_FORM(Settings &settings, WindowSystem &windowSystem, QMenu *headerMenu = nullptr);

    // The tray's popup menu with its four entries and no handlers, owned by the caller until
    // a window takes it in.
    static QMenu *makeHeaderMenu();

    // The controls show the settings as they stand (after something else changed them).
    void showSettings();

    // The load reaction, run once right after creation.
    void Form_Load();
    void Call_Configure();

    // ---- Reactions ----
    void allwaysOnTop_CHK_Click();
    void samplingTime_TXT_LostFocus();
    void close_BTN_Click();
    void defaultBack_BTN_Click();
    void wallPaper_BTN_Click();
    // Index 0 right edge, 1 left edge, 2 centre.
    void windowPositionRL_OPT_Click(int index);
    // Index 0 top edge, 1 bottom edge, 2 centre.
    void windowPositionTD_OPT_Click(int index);

    QGroupBox *windowPosition_FRM[2] = {nullptr, nullptr};
    QGroupBox *samplingTime_FRM = nullptr;
    QGroupBox *cautionLevel_FRM = nullptr;
    QGroupBox *etc_FRM = nullptr;
    QLabel *caption_LBL[9] = {};

    QLineEdit *samplingTime_TXT = nullptr;
    QLineEdit *batteryFull_TXT = nullptr;
    QLineEdit *batteryMedium_TXT = nullptr;
    QLineEdit *batteryLower_TXT = nullptr;
    QLineEdit *batteryDone_TXT = nullptr;
    QCheckBox *allwaysOnTop_CHK = nullptr;
    QRadioButton *windowPositionTD_OPT[3] = {nullptr, nullptr, nullptr};
    QRadioButton *windowPositionRL_OPT[3] = {nullptr, nullptr, nullptr};
    QPushButton *defaultBack_BTN = nullptr;
    QPushButton *wallPaper_BTN = nullptr;
    QPushButton *close_BTN = nullptr;

    // The tray's popup menu lives here once the window is made; its entry in the menu bar is
    // hidden.
    QMenuBar *menuBar = nullptr;
    QMenu *headerMenu = nullptr;
    QAction *configure_Menu = nullptr;
    QAction *viewPomuCon = nullptr;
    QAction *viewHelp = nullptr;
    QAction *exit_Menu = nullptr;

signals:
    // The close box: the settings are to be saved, then the sampling time typed is to apply.
    void saveRequested();
    void samplingTimeChosen(const QString &text);
    // The built-in face asked for: the skin is to be forgotten and the settings saved.
    void defaultFaceRequested();
    void skinChooserRequested();
    void topMostToggled();
    // A level threshold was edited: it counts at the next sampling tick.
    void thresholdsEdited();
    // The widget to the edge or the centre given by a radio button's index.
    void horizontalPlaceRequested(int index);
    void verticalPlaceRequested(int index);
    // Entries of the tray's popup menu (Configure opens this window).
    void pomuConfigureChosen();
    void helpRequested();
    void exitChosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutControls();
    void takeMenu(QMenu *menu);
    void followEdits();

    Settings &m_settings;
    WindowSystem &m_windowSystem;
};
