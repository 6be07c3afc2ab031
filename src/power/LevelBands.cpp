#include "power/LevelBands.h"

#include <QLocale>
#include <QRegularExpression>

std::optional<double> LevelBands::threshold(const QString &text)
{
    static const QRegularExpression plainDecimal(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!plainDecimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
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
    for (int i = Done; i < BandCount; ++i) {
        const std::optional<double> limit = threshold(thresholds.text[i]);
        if (!limit || !(*limit >= value))
            continue;
        const Band band = Band(i);
        verdict.acts = true;
        verdict.band = band;
        verdict.caption = caption(band);
        verdict.key = key(band);
        verdict.announce = *limit == value && powerStatus != kNoStatusRecorded;
        return verdict;
    }
    return verdict;
}
