#pragma once

#include "messaging/PomuSettings.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The messaging window: the SSTP settings and the status line. Its fields show the settings
// and every edit is emitted at once; so is what the user asks for.
class pomuConfig_FORM : public QWidget
{
    Q_OBJECT
public:
    pomuConfig_FORM();

    // The fields show settings; nothing is emitted.
    void showSettings(const PomuSettings &settings);
    // The fields as they stand.
    PomuSettings settings() const;
    // What the sender reports.
    void showStatus(const QString &text);
    void showResetAvailable(bool available);

    void close_BTN_Click();
    void usePomu_CHK_Click();
    void socketReset_BTN_Click();
    // F1 (whatever Shift, Ctrl and Alt) on one of the five setting fields speaks its help;
    // true when the key was taken.
    bool KeyDown(QObject *control, int key);

    // The spoken help of a setting field, by the field's name; empty for any other control.
    static QString helpScript(const QString &controlName);

    QGroupBox *Frame2 = nullptr;
    QLabel *Label1[3] = {nullptr, nullptr, nullptr};
    QLineEdit *pomuAddr_TXT = nullptr;
    QLineEdit *pomuPort_TXT = nullptr;
    QLineEdit *pomuSender_TXT = nullptr;
    QCheckBox *pomuSenderPrint_CHK = nullptr;
    QPushButton *socketReset_BTN = nullptr;
    QCheckBox *usePomu_CHK = nullptr;
    QPushButton *close_BTN = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *pomuStatus_LBL = nullptr;

signals:
    // A field was edited (typed, clicked or set from code): the settings it shows now.
    void settingsEdited(const PomuSettings &settings);
    // The close button: the settings are to be saved.
    void saveRequested();
    // The talk switch is to take usePomu_CHK's value (at every change).
    void talkSwitchChanged(qint16 value);
    // The reset button, with usePomu_CHK's value.
    void resetRequested(qint16 useSwitch);
    // A help script to be spoken.
    void helpRequested(const QString &script);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
