#pragma once

#include <QWidget>

class main_FORM;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;

// The settings window. Its controls are the settings themselves.
class config_FORM : public QWidget
{
    Q_OBJECT
public:
    explicit config_FORM(main_FORM &owner);

    // The load reaction, run once right after creation.
    void Form_Load();
    void Call_Configure();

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

    // The tray's popup menu lives here; its entry in the menu bar is hidden at start-up.
    QMenuBar *menuBar = nullptr;
    QMenu *headerMenu = nullptr;
    QAction *configure_Menu = nullptr;
    QAction *viewPomuCon = nullptr;
    QAction *viewHelp = nullptr;
    QAction *exit_Menu = nullptr;

private:
    main_FORM &m_owner;
};
