/*
 * Turns one power reading into the texts and the bar length to show, without touching a widget.
 */
#include "power/PowerDisplay.h"

#include <QtMath>

PowerDisplay::Shown PowerDisplay::of(const PowerReadings &now, int barFullWidth)
{
    Shown shown;
    switch (now.acStatus) {
    case 0:
        shown.powerSource = QStringLiteral("内部電源");
        break;
    case 1:
        shown.powerSource = QStringLiteral("外部電源");
        break;
    case 255:
        shown.powerSource = QStringLiteral("不明");
        break;
    default:
        break;
    }

    // Tested first, since 255 taken as a percent would draw the bar at 2.55 times its frame.
    if (now.percent == 255) {
        shown.barWidth = barFullWidth;
        shown.percent = QStringLiteral("不明");
        shown.tip = QStringLiteral("バッテリー残量：不明");
    } else {
        const double width = double(now.percent) / 100.0 * double(barFullWidth);
        // Rounded to the nearest pixel: 37 percent of 54 is 19.98, so 20.
        shown.barWidth = qRound(width);
        shown.percent = QString::number(now.percent) + QStringLiteral("%");
        shown.tip = QStringLiteral("バッテリー残量：") + shown.percent;
    }
    return shown;
}
