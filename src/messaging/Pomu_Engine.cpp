#include "messaging/Pomu_Engine.h"

#include "forms/CheckBoxValue.h"
#include "messaging/SstpReply.h"
#include "messaging/SstpRequest.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/Cp932Codec.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTcpSocket>

namespace {

// A port text is a whole decimal number from 1 to 65535; 0 for anything else.
quint16 portNumber(const QString &text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 5)
        return 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    const int port = digits.toInt();
    return port >= 1 && port <= 65535 ? quint16(port) : 0;
}

} // namespace

Pomu_Engine::Pomu_Engine(std::function<pomuConfig_FORM *()> form,
                         std::function<void(const QString &)> log, QObject *parent)
    : QObject(parent), m_form(std::move(form)), m_log(std::move(log))
{
}

void Pomu_Engine::SendScript(const QString &script, const QString &option)
{
    if (talkState != 1)
        return;
    pomuConfig_FORM *form = m_form();
    status(form, QStringLiteral("Setup the message."));
    sstpScript = script;
    sstpOption = option;

    status(form, QStringLiteral("Socket closing..."));
    closeSocket(form);

    status(form, QStringLiteral("RemoteHost setup..."));
    const QString host = form->pomuAddr_TXT->text();

    status(form, QStringLiteral("RemotePort setup..."));
    const QString portText = form->pomuPort_TXT->text();
    const quint16 port = portNumber(portText);
    if (port == 0) {
        fail(
            form,
            QStringLiteral("The port \"%1\" is not a whole number from 1 to 65535.").arg(portText));
        return;
    }

    status(form, QStringLiteral("Now connecting..."));
    m_exchangeOpen = true;
    QTcpSocket *socket = form->pomu_WS;
    socket->connectToHost(host, port);
    // An address the socket turns down without starting an attempt raises no event.
    if (m_exchangeOpen && socket->state() == QAbstractSocket::UnconnectedState) {
        const QString reason =
            socket->error() == QAbstractSocket::UnknownSocketError
                ? QStringLiteral("The address \"%1\" was not accepted.").arg(host)
                : socket->errorString();
        fail(form, reason);
    }
}

void Pomu_Engine::pomu_WS_Connect()
{
    if (!m_exchangeOpen)
        return;
    pomuConfig_FORM *form = m_form();
    const QString request = SstpRequest::build(form->pomuSender_TXT->text(), sstpScript, sstpOption,
                                               checkValue(form->pomuSenderPrint_CHK) != 0);
    const QByteArray bytes = Cp932Codec::encode(request);
    // The log shows what went on the wire, so a character the code page lacks shows as "?".
    m_log(QStringLiteral("SSTPメッセージ：\r\n") + Cp932Codec::decode(bytes));
    form->pomu_WS->write(bytes);
    sstpOption.clear();
}

void Pomu_Engine::pomu_WS_DataArrival()
{
    if (!m_exchangeOpen)
        return;
    pomuConfig_FORM *form = m_form();
    const QByteArray reply = form->pomu_WS->readAll();
    status(form, SstpReply::statusText(reply));
    closeSocket(form);
    form->socketReset_BTN->setEnabled(false);
}

void Pomu_Engine::pomu_WS_Error(const QString &description)
{
    if (!m_exchangeOpen)
        return;
    fail(m_form(), description);
}

void Pomu_Engine::status(pomuConfig_FORM *form, const QString &text)
{
    form->pomuStatus_LBL->setText(text);
}

void Pomu_Engine::closeSocket(pomuConfig_FORM *form)
{
    m_exchangeOpen = false;
    // abort() ends an attempt or a connection at once and drops unsent data; what the
    // socket says while it does so concerns the exchange being given up.
    const QSignalBlocker quiet(form->pomu_WS);
    form->pomu_WS->abort();
}

void Pomu_Engine::fail(pomuConfig_FORM *form, const QString &description)
{
    status(form, QStringLiteral("ERR：") + description);
    closeSocket(form);
    talkState = 0;
    form->socketReset_BTN->setEnabled(true);
}
