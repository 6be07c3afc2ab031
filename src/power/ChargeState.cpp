/*
 * Sorts a battery status into charging, no battery, unknown or unhandled, and keeps nothing
 * between calls.
 */
#include "power/ChargeState.h"

ChargeState::Step ChargeState::of(qint16 batteryStatus, qint16 osPlatform)
{
    Step step;
    // The whole range is kept as 8, so a status of 9 gives move 8; 0 to 7 stay unhandled.
    if (batteryStatus >= 8 && batteryStatus <= 127) {
        step.handled = true;
        step.move = 8;
        step.caption = QStringLiteral("充電中");
        step.key = QStringLiteral("BatteryCharging");
    } else if (batteryStatus == 128) {
        step.handled = true;
        step.move = 128;
        step.key = QStringLiteral("BatteryNone");
    } else if (batteryStatus == 255) {
        step.handled = true;
        step.move = 255;
        step.caption = QStringLiteral("わからん");
        step.key = osPlatform == 2 ? QStringLiteral("BatteryUnknownNt")
                                   : QStringLiteral("BatteryUnknownEtc");
    }
    return step;
}
