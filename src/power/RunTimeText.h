#pragma once

#include <QString>
#include <QtGlobal>

// The run time on battery as the widget shows it.
class RunTimeText
{
public:
    // "hh:nn:ss"; the hours take more digits once they pass 99 (100:00:00).
    static QString format(qint64 seconds);
    static QString none() { return QStringLiteral("--:--:--"); }
};
