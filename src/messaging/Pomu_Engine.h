#pragma once

#include <QObject>
#include <QString>

#include <functional>

class pomuConfig_FORM;

// The one way anything is said: one "SEND SSTP/1.2" request per script, over the messaging
// window's socket.
class Pomu_Engine : public QObject
{
    Q_OBJECT
public:
    Pomu_Engine(std::function<pomuConfig_FORM *()> form, std::function<void(const QString &)> log,
                QObject *parent = nullptr);

    void SendScript(const QString &script, const QString &option);

    // The talk switch: requests are sent only while it is exactly 1.
    qint16 talkState = 0;
    QString sstpScript;
    QString sstpOption;

private:
    std::function<pomuConfig_FORM *()> m_form;
    std::function<void(const QString &)> m_log;
};
