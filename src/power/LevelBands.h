#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The four level bands and the announcement rule: which verdict a percent earns against
// the user's thresholds, and whether the mascot announces that band now.
class LevelBands
{
public:
    enum Band { Done, Lower, Medium, Full, BandCount };

    // The threshold texts as the settings window holds them, indexed by Band.
    struct Thresholds {
        QString text[BandCount];
    };

    struct Verdict {
        // False: the percent changes nothing (already announced, or above every threshold).
        bool acts = false;
        Band band = Full;
        QString caption;
        QString key;
        // Hand the band's message over and remember the percent as announced.
        bool announce = false;
    };

    static constexpr int kNoStatusRecorded = 999;

    // A threshold text as a number: plain decimals with "." only ("10", "10.5", ".5", "-2");
    // anything else, empty included, is no number and leaves its band out of the choice.
    static std::optional<double> threshold(const QString &text);

    static QString caption(Band band);
    static QString key(Band band);

    // percent: the battery life percent; beforeBLP: the percent last announced;
    // powerStatus: the recorded AC status, kNoStatusRecorded holding every message back.
    static Verdict judge(qint16 percent, qint16 beforeBLP, int powerStatus,
                         const Thresholds &thresholds);
};
