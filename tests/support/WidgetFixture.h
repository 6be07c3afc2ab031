#pragma once

#include "FakePowerSource.h"
#include "ProgramFolderFixture.h"
#include "SpokenScripts.h"
#include "app/main_FORM.h"
#include "log/debug_FORM.h"
#include "power/PowerTracker.h"

// The widget over a fake power source and a program folder of the test's own. Ending the
// program only counts, so that the test goes on after it. Every script the power state hands
// over is recorded in order.
struct WidgetFixture {
    explicit WidgetFixture(PowerReadings readings = {1, 1, 100, 1}) : power(readings)
    {
        form.endProcess = [this] { ++ended; };
        QObject::connect(&form.powerTracker(), &PowerTracker::speak,
                         [this](const QString &script) { scripts.record(script); });
    }

    // The message table holds "<Key>" under every key, in the widget and in the folder, and
    // no sampling tick comes but the test's own.
    void useKeyedMessages()
    {
        form.batteryCheck_TMR.setEnabled(false);
        form.messageTable = SpokenScripts::keyedTable();
        dir.write(QStringLiteral("pomu_sstp.txt"), SpokenScripts::keyedFile());
    }

    QString spoken() { return scripts.spoken(); }
    QString log() { return form.debugForm()->logText(); }

    FakePowerSource power;
    ProgramFolderFixture dir;
    main_FORM form{power, dir.path()};
    int ended = 0;
    SpokenScripts scripts;
};
