#pragma once

#include <QWidget>

class main_FORM;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTcpSocket;

// The messaging window: the SSTP settings, the status line and the socket. Its fields are
// the settings themselves, read at every request.
class pomuConfig_FORM : public QWidget
{
    Q_OBJECT
public:
    explicit pomuConfig_FORM(main_FORM &owner);

    // The load reaction: the talk switch takes the value of usePomu_CHK.
    void Form_Load();

    void close_BTN_Click();
    void usePomu_CHK_Click();
    void socketReset_BTN_Click();
    // F1 (whatever Shift, Ctrl and Alt) on one of the five setting fields speaks its help;
    // true when the key was taken.
    bool KeyDown(QObject *control, int key);

    // The spoken help of a setting field, by the field's name; empty for any other control.
    static QString helpScript(const QString &controlName);

    QTcpSocket *pomu_WS = nullptr;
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    main_FORM &m_owner;
};
