#pragma once

#include "messaging/Pomu_Engine.h"
#include "messaging/pomuConfig_FORM.h"
#include "support/WidgetFixture.h"

#include <QLabel>
#include <QLineEdit>

// The widget with its messaging window loaded, as start-up leaves it, pointed at a port.
struct ProgramUnderTest : WidgetFixture {
    pomuConfig_FORM *window = nullptr;

    explicit ProgramUnderTest(quint16 port = 0)
    {
        window = program.pomuConfigForm();
        // Start-up gives the talk switch the setting, checked by design.
        engine().talkState = qint16(program.settings().pomuTalk);
        if (port != 0)
            window->pomuPort_TXT->setText(QString::number(port));
    }

    Pomu_Engine &engine() { return program.pomuEngine(); }
    QString status() const { return window->pomuStatus_LBL->text(); }
    void say(const QString &script, const QString &option = QString())
    {
        engine().SendScript(script, option);
    }
};
