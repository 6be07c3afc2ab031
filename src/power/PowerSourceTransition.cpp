/*
 * Decides what an AC status does to the record, the counter and the message;
 * PowerTracker::BatteryType() carries the step out.
 */
#include "power/PowerSourceTransition.h"

PowerSourceTransition::Step PowerSourceTransition::next(qint16 acStatus, int powerStatus,
                                                        qint16 pomuTalkFlag, qint16 ForciblyFlag)
{
    Step step;
    if (ForciblyFlag != -1 && int(acStatus) == powerStatus)
        return step;
    step.record = true;
    switch (acStatus) {
    case 0:
        step.counter = Run;
        step.key = QStringLiteral("InPowerSource");
        break;
    case 1:
        step.counter = Reset;
        step.key = QStringLiteral("OutPowerSource");
        break;
    // Such a status is still recorded, but leaves the counter alone and has no message.
    default:
        return step;
    }
    // Forcing with -1 gets past the same-source test above but keeps the step silent.
    step.speak = pomuTalkFlag == -1 && ForciblyFlag == 0;
    return step;
}

QString PowerSourceTransition::greetingKey(qint16 acStatus)
{
    switch (acStatus) {
    case 1:
        return QStringLiteral("OutPowerSourceStart");
    case 0:
        return QStringLiteral("InPowerSourceStart");
    default:
        return QStringLiteral("UnknownPowerSourceStart");
    }
}
