#pragma once

#include <QString>
#include <QtGlobal>

// How a battery status reading is taken as a charge state.
class ChargeState
{
public:
    struct Step {
        // False: a status that is none of charging, no battery or unknown; nothing is kept.
        bool handled = false;
        // The charge state kept as handled last: 8, 128 or 255.
        qint16 move = 0;
        // The caption for the status line; empty leaves it as it is.
        QString caption;
        // The message that would be spoken for this state.
        QString key;
    };

    // batteryStatus: the flags of the reading; osPlatform chooses the unknown-state message.
    static Step of(qint16 batteryStatus, qint16 osPlatform);
};
