#include "messaging/Pomu_Engine.h"

Pomu_Engine::Pomu_Engine(std::function<pomuConfig_FORM *()> form,
                         std::function<void(const QString &)> log, QObject *parent)
    : QObject(parent), m_form(std::move(form)), m_log(std::move(log))
{
}

void Pomu_Engine::SendScript(const QString &script, const QString &option)
{
    if (talkState != 1)
        return;
    sstpScript = script;
    sstpOption = option;
}
