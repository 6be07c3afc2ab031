/*
 * Chooses the level band for a battery percent from the user's threshold texts. judge() reads each
 * text through threshold(), takes the first band whose limit reaches the percent and fills in its
 * caption and message key. Nothing is kept here: the caller passes in the percent last announced
 * and stores the new one when the verdict says to announce.
 */
#include "power/LevelBands.h"

#include <QLocale>

std::optional<double> LevelBands::threshold(const QString &text)
{
    // A plain decimal: an optional sign, digits, at most one "." and a digit somewhere. Read at
    // every sampling tick, so scanned by hand rather than through a regular expression.
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return std::nullopt;
    }
    // A lone "-" or "." passes the scan but holds no digit.
    if (!digit)
        return std::nullopt;
    bool ok = false;
    // The C locale reads "." as the decimal point whatever the user's locale is.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString LevelBands::caption(Band band)
{
    switch (band) {
    case Done:
        return QStringLiteral("ない");
    case Lower:
        return QStringLiteral("もうだめ");
    case Medium:
        return QStringLiteral("減ったね…");
    case Full:
        return QStringLiteral("まだまだ！");
    case BandCount:
        break;
    }
    return QString();
}

QString LevelBands::key(Band band)
{
    switch (band) {
    case Done:
        return QStringLiteral("BatteryEmpty");
    case Lower:
        return QStringLiteral("BatteryFew");
    case Medium:
        return QStringLiteral("BatteryMedium");
    case Full:
        return QStringLiteral("BatteryFull");
    case BandCount:
        break;
    }
    return QString();
}

LevelBands::Verdict LevelBands::judge(qint16 percent, qint16 beforeBLP, int powerStatus,
                                      const Thresholds &thresholds)
{
    Verdict verdict;
    if (percent == beforeBLP)
        return verdict;
    const double value = percent;
    // Order decides: with limits 0, 20, 50 and 100, a percent of 35 passes over the first two and
    // lands in Medium. If Done were set to 30 and Lower to 20, 15 would be Done.
    for (int i = Done; i < BandCount; ++i) {
        const std::optional<double> limit = threshold(thresholds.text[i]);
        if (!limit || !(*limit >= value))
            continue;
        const Band band = Band(i);
        verdict.acts = true;
        verdict.band = band;
        verdict.caption = caption(band);
        verdict.key = key(band);
        // Only an exact hit announces: against a limit of 50, 35 changes the caption alone, while
        // 50 also speaks once a power status is recorded.
        verdict.announce = *limit == value && powerStatus != kNoStatusRecorded;
        return verdict;
    }
    return verdict;
}
