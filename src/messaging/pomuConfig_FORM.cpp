#include "messaging/pomuConfig_FORM.h"

#include "app/main_FORM.h"
#include "messaging/Pomu_Engine.h"
#include "platform/CheckBoxValue.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>

pomuConfig_FORM::pomuConfig_FORM(main_FORM &owner) : QWidget(nullptr, Qt::Dialog), m_owner(owner)
{
    setObjectName(QStringLiteral("pomuConfig_FORM"));
    pomu_WS = new QTcpSocket(this);
    pomuAddr_TXT = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    pomuPort_TXT = new QLineEdit(QStringLiteral("9821"), this);
    pomuSender_TXT = new QLineEdit(QStringLiteral("Tovarin"), this);
    pomuSenderPrint_CHK = new QCheckBox(this);
    pomuSenderPrint_CHK->setChecked(true);
    usePomu_CHK = new QCheckBox(this);
    usePomu_CHK->setChecked(true);
    socketReset_BTN = new QPushButton(this);
    close_BTN = new QPushButton(this);
    pomuStatus_LBL = new QLabel(QStringLiteral("Ready."), this);
}

void pomuConfig_FORM::Form_Load()
{
    m_owner.pomuEngine().talkState = qint16(checkValue(usePomu_CHK));
}
