#include "messaging/Pomu_Engine.h"

#include "messaging/SstpReply.h"
#include "messaging/SstpRequest.h"
#include "platform/files/Cp932Codec.h"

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

Pomu_Engine::Pomu_Engine(std::function<SstpEndpoint()> endpoint, QObject *parent)
    : QObject(parent), m_endpoint(std::move(endpoint))
{
    pomu_WS = new QTcpSocket(this);
    pomu_WS->setObjectName(QStringLiteral("pomu_WS"));
    connect(pomu_WS, &QTcpSocket::connected, this, &Pomu_Engine::pomu_WS_Connect);
    connect(pomu_WS, &QTcpSocket::readyRead, this, &Pomu_Engine::pomu_WS_DataArrival);
    connect(pomu_WS, &QTcpSocket::errorOccurred, this,
            [this] { pomu_WS_Error(pomu_WS->errorString()); });
    m_replyWait.setSingleShot(true);
    connect(&m_replyWait, &QTimer::timeout, this, [this] {
        if (m_exchangeOpen)
            replyEnded();
    });
}

void Pomu_Engine::SendScript(const QString &script, const QString &option)
{
    if (talkState != 1)
        return;
    ++m_requests;
    status(QStringLiteral("Setup the message."));
    sstpScript = script;
    sstpOption = option;

    status(QStringLiteral("Socket closing..."));
    closeSocket();

    status(QStringLiteral("RemoteHost setup..."));
    const QString host = m_endpoint().host;

    status(QStringLiteral("RemotePort setup..."));
    const QString portText = m_endpoint().port;
    const quint16 port = portNumber(portText);
    if (port == 0) {
        fail(
            QStringLiteral("The port \"%1\" is not a whole number from 1 to 65535.").arg(portText));
        return;
    }

    status(QStringLiteral("Now connecting..."));
    m_exchangeOpen = true;
    pomu_WS->connectToHost(host, port);
    // An address the socket turns down without starting an attempt raises no event.
    if (m_exchangeOpen && pomu_WS->state() == QAbstractSocket::UnconnectedState) {
        const QString reason =
            pomu_WS->error() == QAbstractSocket::UnknownSocketError
                ? QStringLiteral("The address \"%1\" was not accepted.").arg(host)
                : pomu_WS->errorString();
        fail(reason);
    }
}

void Pomu_Engine::pomu_WS_Connect()
{
    if (!m_exchangeOpen)
        return;
    const SstpEndpoint endpoint = m_endpoint();
    const QString request =
        SstpRequest::build(endpoint.sender, sstpScript, sstpOption, endpoint.showSender);
    const QByteArray bytes = Cp932Codec::encode(request);
    // The log shows what went on the wire, so a character the code page lacks shows as "?".
    emit logEntry(QStringLiteral("SSTPメッセージ：\r\n") + Cp932Codec::decode(bytes));
    pomu_WS->write(bytes);
    sstpOption.clear();
}

void Pomu_Engine::pomu_WS_DataArrival()
{
    if (!m_exchangeOpen)
        return;
    const bool first = m_reply.isEmpty();
    // Beyond the bound nothing is kept: the status line shows the start of a reply only.
    m_reply += pomu_WS->read(kMaxReplyBytes - m_reply.size());
    if (m_reply.isEmpty())
        return;
    if (SstpReply::headerBlockComplete(m_reply) || m_reply.size() >= kMaxReplyBytes) {
        replyEnded();
        return;
    }
    if (first)
        m_replyWait.start(replyWaitMs);
}

void Pomu_Engine::pomu_WS_Error(const QString &description)
{
    if (!m_exchangeOpen)
        return;
    // A server that closes after some of its reply has answered: that is the reply.
    if (pomu_WS->error() == QAbstractSocket::RemoteHostClosedError) {
        m_reply += pomu_WS->read(kMaxReplyBytes - m_reply.size());
        if (!m_reply.isEmpty()) {
            replyEnded();
            return;
        }
    }
    fail(description);
}

void Pomu_Engine::replyEnded()
{
    status(SstpReply::statusText(m_reply));
    closeSocket();
    m_resetAvailable = false;
    emit resetAvailable(false);
}

void Pomu_Engine::rearm(qint16 useSwitch)
{
    // The reset was used up, whatever the switch.
    m_resetAvailable = false;
    if (talkState == 0 && useSwitch == 1) {
        talkState = 1;
        m_silencedByError = false;
    }
}

void Pomu_Engine::setTalkSwitch(qint16 value)
{
    talkState = value;
    m_silencedByError = false;
}

void Pomu_Engine::status(const QString &text)
{
    m_status = text;
    emit statusChanged(text);
}

void Pomu_Engine::closeSocket()
{
    m_exchangeOpen = false;
    m_reply.clear();
    m_replyWait.stop();
    // abort() ends an attempt or a connection at once and drops unsent data; what the
    // socket says while it does so concerns the exchange being given up.
    const QSignalBlocker quiet(pomu_WS);
    pomu_WS->abort();
}

void Pomu_Engine::fail(const QString &description)
{
    status(QStringLiteral("ERR：") + description);
    closeSocket();
    // A failure that comes after the user switched the mascot off leaves it the user's
    // silence.
    const bool silenced = talkState == 1;
    talkState = 0;
    m_resetAvailable = true;
    emit resetAvailable(true);
    if (silenced) {
        m_silencedByError = true;
        emit silencedForError();
    }
}
