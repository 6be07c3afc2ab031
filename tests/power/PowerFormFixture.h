#pragma once

#include "app/main_FORM.h"
#include "log/debug_FORM.h"
#include "messaging/MessageTable.h"
#include "messaging/Pomu_Engine.h"
#include "support/FakePowerSource.h"
#include "support/ProgramFolderFixture.h"

#include <QRegularExpression>

// A widget on a fake power source whose message table holds "<Key>" under every key, with the
// talk switch on, so that what is handed to the sender names the key that was chosen.
struct PowerFormFixture {
    explicit PowerFormFixture(PowerReadings readings = {1, 1, 100, 1})
        : power(readings), form(power, dir.path())
    {
        form.endProcess = [] {};
        // Ticks come from the test alone.
        form.batteryCheck_TMR.setEnabled(false);
        QByteArray table;
        for (const QString &key : MessageTable::keys()) {
            form.messageTable.set(key, script(key));
            table += (key + QLatin1Char('=') + script(key) + QStringLiteral("\r\n")).toLatin1();
        }
        dir.write(QStringLiteral("pomu_sstp.txt"), table);
        form.pomuConfigForm();
        form.pomuEngine().talkState = 1;
        form.pomuEngine().sstpScript.clear();
    }

    static QString script(const QString &key) { return QLatin1Char('<') + key + QLatin1Char('>'); }

    // The key whose text was handed over since the last call; empty when none was.
    QString spoken()
    {
        QString text = form.pomuEngine().sstpScript;
        form.pomuEngine().sstpScript.clear();
        if (text.startsWith(QLatin1Char('<')) && text.endsWith(QLatin1Char('>')))
            return text.mid(1, text.size() - 2);
        return text;
    }

    QString log() { return form.debugForm()->logText(); }

    // The values of the "BatteryType:" lines, in order.
    QStringList batteryTypeLines()
    {
        QStringList values;
        static const QRegularExpression line(QStringLiteral("BatteryType:(-?\\d+)\\r\\n"));
        auto it = line.globalMatch(log());
        while (it.hasNext())
            values << it.next().captured(1);
        return values;
    }

    FakePowerSource power;
    ProgramFolderFixture dir;
    main_FORM form;
};
