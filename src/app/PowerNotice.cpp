/*
 * Maps a message key to a notice: the two power source keys are tried first, then each level
 * band's key, and a key that matches none gives nullopt.
 */
#include "app/PowerNotice.h"

#include "messaging/ScriptPlainText.h"
#include "power/LevelBands.h"
#include "power/PowerDisplay.h"

std::optional<PowerNotice::Notice> PowerNotice::of(const QString &key, const QString &script,
                                                   qint16 percent)
{
    Notice notice;
    notice.body = ScriptPlainText::of(script);
    if (key == QLatin1String("InPowerSource") || key == QLatin1String("OutPowerSource")) {
        PowerReadings now;
        // The source named follows from the key, not from a new reading, so the summary always
        // agrees with the message.
        now.acStatus = key == QLatin1String("InPowerSource") ? 0 : 1;
        now.percent = percent;
        notice.summary = QStringLiteral("電源の種類：") + PowerDisplay::of(now, 0).powerSource;
        return notice;
    }
    for (int b = 0; b < LevelBands::BandCount; ++b) {
        const auto band = LevelBands::Band(b);
        if (key != LevelBands::key(band))
            continue;
        // 255 is the unknown percent and shows as a word; 20 shows as "20%".
        const QString shown =
            percent == 255 ? QStringLiteral("不明") : QString::number(percent) + QLatin1Char('%');
        notice.summary =
            LevelBands::caption(band) + QStringLiteral("（") + shown + QStringLiteral("）");
        notice.critical = band == LevelBands::Done || band == LevelBands::Lower;
        return notice;
    }
    return std::nullopt;
}
