#pragma once

#include "messaging/Pomu_Engine.h"

#include <QStringList>

// The sender on its own, over an endpoint the test edits, with the talk switch on as a
// loaded messaging window leaves it. What it reports is kept: every status text in order,
// whether a reset is offered, and the log.
struct EngineFixture {
    explicit EngineFixture(quint16 port = 0)
    {
        endpoint.host = QStringLiteral("127.0.0.1");
        endpoint.port = port != 0 ? QString::number(port) : QStringLiteral("9821");
        endpoint.sender = QStringLiteral("Tovarin");
        engine.talkState = 1;
        QObject::connect(&engine, &Pomu_Engine::statusChanged,
                         [this](const QString &text) { statuses << text; });
        QObject::connect(&engine, &Pomu_Engine::resetAvailable,
                         [this](bool available) { resetAvailable = available; });
        QObject::connect(&engine, &Pomu_Engine::logEntry,
                         [this](const QString &entry) { log += entry; });
    }

    QString status() const
    {
        return statuses.isEmpty() ? QStringLiteral("Ready.") : statuses.last();
    }
    void say(const QString &script, const QString &option = QString())
    {
        engine.SendScript(script, option);
    }

    SstpEndpoint endpoint;
    Pomu_Engine engine{[this] { return endpoint; }};
    QStringList statuses;
    bool resetAvailable = false;
    QString log;
};
