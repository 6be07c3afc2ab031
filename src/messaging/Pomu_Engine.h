#pragma once

#include <QObject>
#include <QString>

#include <functional>

class pomuConfig_FORM;
class QTcpSocket;

// The one way anything is said: one "SEND SSTP/1.2" request per script, over the messaging
// window's socket, with progress and reply on its status line.
class Pomu_Engine : public QObject
{
    Q_OBJECT
public:
    // form: the messaging window (created on first use); log: one log entry.
    Pomu_Engine(std::function<pomuConfig_FORM *()> form, std::function<void(const QString &)> log,
                QObject *parent = nullptr);

    // Returns at once; the exchange goes on through the socket's events. Whatever the
    // socket was doing is dropped: only the latest script is sent.
    void SendScript(const QString &script, const QString &option);

    // The socket's events, wired by the messaging window.
    void pomu_WS_Connect();
    void pomu_WS_DataArrival();
    void pomu_WS_Error(const QString &description);

    // The talk switch: requests are sent only while it is exactly 1.
    qint16 talkState = 0;
    QString sstpScript;
    QString sstpOption;

private:
    void status(pomuConfig_FORM *form, const QString &text);
    void closeSocket(pomuConfig_FORM *form);
    void fail(pomuConfig_FORM *form, const QString &description);

    std::function<pomuConfig_FORM *()> m_form;
    std::function<void(const QString &)> m_log;
    // True from a connection attempt until the socket is closed: events that come while no
    // exchange is open belong to a connection already given up and are ignored.
    bool m_exchangeOpen = false;
};
