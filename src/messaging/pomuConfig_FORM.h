#pragma once

#include <QWidget>

class main_FORM;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTcpSocket;

// The messaging window: the SSTP settings, the status line and the socket.
class pomuConfig_FORM : public QWidget
{
    Q_OBJECT
public:
    explicit pomuConfig_FORM(main_FORM &owner);

    // The load reaction: the talk switch takes the value of usePomu_CHK.
    void Form_Load();

    QTcpSocket *pomu_WS = nullptr;
    QLineEdit *pomuAddr_TXT = nullptr;
    QLineEdit *pomuPort_TXT = nullptr;
    QLineEdit *pomuSender_TXT = nullptr;
    QCheckBox *pomuSenderPrint_CHK = nullptr;
    QPushButton *socketReset_BTN = nullptr;
    QCheckBox *usePomu_CHK = nullptr;
    QPushButton *close_BTN = nullptr;
    QLabel *pomuStatus_LBL = nullptr;

private:
    main_FORM &m_owner;
};
