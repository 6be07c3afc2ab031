#pragma once

#include <QtGlobal>

// The four readings the program takes of the power state, in the value sets of the
// Windows system power status record that the rest of the program is written against.
struct PowerReadings {
    // 0 on battery, 1 on mains, 255 unknown.
    qint16 acStatus = 255;
    // Flags: 1 high, 2 low, 4 critical, 8 charging (added to a level flag),
    // 128 no battery, 255 unknown, 0 when none applies.
    qint16 batteryStatus = 255;
    // 0..100, 255 unknown.
    qint16 percent = 255;
    // 2 would mean the Windows NT family; never 2 here.
    qint16 osPlatform = 1;

    friend bool operator==(const PowerReadings &a, const PowerReadings &b)
    {
        return a.acStatus == b.acStatus && a.batteryStatus == b.batteryStatus &&
               a.percent == b.percent && a.osPlatform == b.osPlatform;
    }
    friend bool operator!=(const PowerReadings &a, const PowerReadings &b) { return !(a == b); }
};
