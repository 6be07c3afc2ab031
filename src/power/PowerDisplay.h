#pragma once

#include "platform/powersource/PowerReadings.h"

#include <QString>

// What the widget and the tray show for one reading of the power source: the source's
// caption, the percent, the bar's length and the tray's tip.
class PowerDisplay
{
public:
    struct Shown {
        // Empty for an AC status that is none of 0, 1 and 255: the caption stays as it is.
        QString powerSource;
        QString percent;
        // In pixels of the face, out of the frame's full length.
        int barWidth = 0;
        QString tip;
    };

    // barFullWidth: the length of the bar's frame (barBase_PCT), which an unknown percent
    // fills.
    static Shown of(const PowerReadings &now, int barFullWidth);
};
