#pragma once

#include <QString>
#include <QtGlobal>

// What a reading of the AC status does to the recorded power source, the run-time counter
// and the mascot.
class PowerSourceTransition
{
public:
    enum Counter {
        // Unknown source: timer, counter and label stay as they are.
        Keep,
        // Internal power: the run-time timer runs on from the current count.
        Run,
        // External power: timer off, count 0, label "--:--:--".
        Reset,
    };

    struct Step {
        // False: nothing at all happens (same source, and not forced).
        bool record = false;
        Counter counter = Keep;
        // The message for the new source; empty when there is none.
        QString key;
        bool speak = false;
    };

    // acStatus: the reading; powerStatus: the recorded AC status (999 when none is);
    // the flags are -1 for true and 0 for false.
    static Step next(qint16 acStatus, int powerStatus, qint16 pomuTalkFlag, qint16 ForciblyFlag);

    // The start-up greeting's key for an AC status.
    static QString greetingKey(qint16 acStatus);
};
