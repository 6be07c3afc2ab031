#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What a desktop notification says in place of the mascot: for a change of power source the
// source now, for a level reached the verdict and the percent, with the message's words as
// the body. The greeting and everything else the mascot is told is no warning.
class PowerNotice
{
public:
    struct Notice {
        QString summary;
        QString body;
        // The two lowest bands.
        bool critical = false;
    };

    // key: the message key the script came from; percent: the battery's percent now.
    static std::optional<Notice> of(const QString &key, const QString &script, qint16 percent);
};
