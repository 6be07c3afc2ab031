#pragma once

#include "messaging/MessageTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Every script handed over for the mascot, in order. With the test's message table holding
// "<Key>" under every key, what was handed over names the keys that were chosen.
struct SpokenScripts {
    static QString script(const QString &key) { return QLatin1Char('<') + key + QLatin1Char('>'); }

    // "<Key>" under every key.
    static MessageTable keyedTable()
    {
        MessageTable table;
        for (const QString &key : MessageTable::keys())
            table.set(key, script(key));
        return table;
    }
    // The same table as a pomu_sstp.txt file.
    static QByteArray keyedFile()
    {
        QByteArray bytes;
        for (const QString &key : MessageTable::keys())
            bytes += (key + QLatin1Char('=') + script(key) + QStringLiteral("\r\n")).toLatin1();
        return bytes;
    }

    void record(const QString &text) { all << text; }

    // The keys (or scripts, for a text that names no key) handed over since the last call,
    // in order and joined by ", "; empty when none was.
    QString spoken()
    {
        QStringList keys;
        for (qsizetype i = taken; i < all.size(); ++i) {
            const QString &text = all.at(i);
            if (text.startsWith(QLatin1Char('<')) && text.endsWith(QLatin1Char('>')))
                keys << text.mid(1, text.size() - 2);
            else
                keys << text;
        }
        taken = all.size();
        return keys.join(QStringLiteral(", "));
    }

    QStringList all;
    qsizetype taken = 0;
};
