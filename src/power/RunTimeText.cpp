/*
 * Splits a count of seconds into padded hours, minutes and seconds: 3725 gives 01:02:05, and a
 * negative count gives 00:00:00.
 */
#include "power/RunTimeText.h"

QString RunTimeText::format(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 hours = seconds / 3600;
    const int minutes = int(seconds / 60 % 60);
    const int secs = int(seconds % 60);
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}
