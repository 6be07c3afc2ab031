#pragma once

#include "messaging/SstpEndpoint.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QTcpSocket;

// The one way anything is said: one "SEND SSTP/1.2" request per script, over its own socket,
// with progress and reply reported as status text.
class Pomu_Engine : public QObject
{
    Q_OBJECT
public:
    // endpoint: the address, port, sender and sender switch as they stand, read at each
    // step of a request that needs one of them.
    explicit Pomu_Engine(std::function<SstpEndpoint()> endpoint, QObject *parent = nullptr);

    // Returns at once; the exchange goes on through the socket's events. Whatever the
    // socket was doing is dropped: only the latest script is sent.
    void SendScript(const QString &script, const QString &option);

    // The socket's events.
    void pomu_WS_Connect();
    // Gathers the reply until it is whole: its header block ended by the empty line,
    // kMaxReplyBytes come, the server closed, or replyWaitMs passed since its first data.
    // Then the status line shows it and the connection is closed.
    void pomu_WS_DataArrival();
    void pomu_WS_Error(const QString &description);

    static constexpr qsizetype kMaxReplyBytes = 2048;
    // Servers write their reply in several pieces; one that never ends it is given up this
    // long after its first data.
    int replyWaitMs = 2000;

    // The reset asked for: the talk switch, turned off by a failure, is on again when the
    // user's switch (useSwitch) is on.
    void rearm(qint16 useSwitch);
    // The user's switch (usePomu_CHK) set the talk switch: whatever silence there is now is
    // the user's own.
    void setTalkSwitch(qint16 value);
    // True while the mascot is silent because a request failed, not because the user
    // switched it off: until a re-arm or the user's switch sets the talk switch again.
    bool silencedByError() const { return m_silencedByError && talkState != 1; }
    // How many requests SendScript has started: the failure that silences the mascot
    // belongs to the latest.
    quint64 requestsStarted() const { return m_requests; }

    const QString &statusText() const { return m_status; }
    // Whether the last failure turned the talk switch off and no reply or reset came since.
    bool resetIsAvailable() const { return m_resetAvailable; }

    // The talk switch: requests are sent only while it is exactly 1.
    qint16 talkState = 0;
    QString sstpScript;
    QString sstpOption;
    QTcpSocket *pomu_WS = nullptr;

signals:
    void statusChanged(const QString &text);
    // True after a failure turned the talk switch off; false once a reply came.
    void resetAvailable(bool available);
    void logEntry(const QString &entry);
    // The latest request failed and the talk switch went off with it.
    void silencedForError();

private:
    void status(const QString &text);
    void closeSocket();
    void fail(const QString &description);
    // The reply gathered so far is the answer: shown, and the exchange ends.
    void replyEnded();

    std::function<SstpEndpoint()> m_endpoint;
    QString m_status = QStringLiteral("Ready.");
    bool m_resetAvailable = false;
    // True from a connection attempt until the socket is closed: events that come while no
    // exchange is open belong to a connection already given up and are ignored.
    bool m_exchangeOpen = false;
    bool m_silencedByError = false;
    quint64 m_requests = 0;
    QByteArray m_reply;
    QTimer m_replyWait;
};
