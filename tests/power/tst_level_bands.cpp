/*
 * Checks how LevelBands turns a battery percent into a caption and, at times, a message key, and
 * how it reads the threshold texts behind that choice. In the judge table the caption comes from
 * the lowest threshold, in the order Done, Lower, Medium, Full, that the percent does not exceed.
 * An announcement needs more: the percent must equal that threshold, and a power status must have
 * been recorded. The threshold table then fixes which texts count as numbers, since a text that
 * does not is left out of the choice.
 */
#include "power/LevelBands.h"

#include <QtTest>

namespace {
// Four different captions, so a wrong band cannot pass by showing the same words.
const QString kFull = QStringLiteral("まだまだ！");
const QString kMedium = QStringLiteral("減ったね…");
const QString kLower = QStringLiteral("もうだめ");
const QString kDone = QStringLiteral("ない");

// Takes the limits from the lowest band upwards, the order in which the rows below list them.
LevelBands::Thresholds thresholds(const QString &done, const QString &lower, const QString &medium,
                                  const QString &full)
{
    LevelBands::Thresholds t;
    t.text[LevelBands::Done] = done;
    t.text[LevelBands::Lower] = lower;
    t.text[LevelBands::Medium] = medium;
    t.text[LevelBands::Full] = full;
    return t;
}

LevelBands::Thresholds defaults()
{
    return thresholds(QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("50"),
                      QStringLiteral("100"));
}
} // namespace

// Lets the struct travel through a QTest column; it has to stand outside any namespace and before
// the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(LevelBands::Thresholds)

class tst_level_bands : public QObject
{
    Q_OBJECT
private slots:
    void judge_data();
    void judge();
    void threshold_data();
    void threshold();
};

void tst_level_bands::judge_data()
{
    QTest::addColumn<LevelBands::Thresholds>("limits");
    QTest::addColumn<int>("beforeBLP");
    QTest::addColumn<int>("powerStatus");
    QTest::addColumn<int>("percent");
    // Empty caption: the percent changes nothing.
    QTest::addColumn<QString>("caption");
    // Empty key: nothing announced.
    QTest::addColumn<QString>("announced");

    // Falling from 100 on a running widget, beforeBLP holding the last announced percent.
    for (int percent = 100; percent >= 0; --percent) {
        // The percent announced last, before this one: at 50 it is still 100, and from 49 down to
        // 10 it is 50. Were it equal to the percent, the row would expect no action.
        int before = 2;
        if (percent == 100)
            before = 0;
        else if (percent >= 50)
            before = 100;
        else if (percent >= 10)
            before = 50;
        else if (percent >= 2)
            before = 10;
        // The bands include their upper limit: 50 is Medium and 51 is Full, 10 is Lower and 11 is
        // Medium.
        QString caption = kDone;
        if (percent >= 51)
            caption = kFull;
        else if (percent >= 11)
            caption = kMedium;
        else if (percent >= 3)
            caption = kLower;
        // Just the four exact hits speak; the other percents change the caption in silence.
        QString announced;
        if (percent == 100)
            announced = QStringLiteral("BatteryFull");
        else if (percent == 50)
            announced = QStringLiteral("BatteryMedium");
        else if (percent == 10)
            announced = QStringLiteral("BatteryFew");
        else if (percent == 2)
            announced = QStringLiteral("BatteryEmpty");
        QTest::addRow("falling %d", percent)
            << defaults() << before << 1 << percent << caption << announced;
    }

    // Going from 100 to 49 never lands on 50, so the Medium caption appears without its message.
    QTest::newRow("jump over a threshold") << defaults() << 100 << 0 << 49 << kMedium << QString();
    // The percent is exactly on Medium, and 999 alone holds the message back; the next row shows
    // that 255 does not.
    QTest::newRow("no status recorded yet") << defaults() << 0 << 999 << 50 << kMedium << QString();
    QTest::newRow("status 255 recorded")
        << defaults() << 0 << 255 << 50 << kMedium << QStringLiteral("BatteryMedium");
    // With Done at 2 and Lower at 1, a percent of 1 fits both. Done is taken first, and as 1 is
    // not 2, Lower's exact hit announces nothing.
    QTest::newRow("out of order: Done wins, silent")
        << thresholds("2", "1", "50", "100") << 0 << 0 << 1 << kDone << QString();
    // 10 is within 10.5 and gets the Lower caption, but no whole percent can equal 10.5, so this
    // threshold can never announce.
    QTest::newRow("fractional threshold chooses")
        << thresholds("2", "10.5", "50", "100") << 50 << 0 << 10 << kLower << QString();
    QTest::newRow("fractional threshold, just above")
        << thresholds("2", "10.5", "50", "100") << 50 << 0 << 11 << kMedium << QString();
    // Compared as numbers, not as text: "10.0" equals a percent of 10.
    QTest::newRow("decimal form of a whole threshold announces")
        << thresholds("2", "10.0", "50", "100") << 50 << 0 << 10 << kLower
        << QStringLiteral("BatteryFew");
    // 90 exceeds every threshold, so no band applies and nothing changes.
    QTest::newRow("Full below 100, above it")
        << thresholds("2", "10", "50", "80") << 0 << 0 << 90 << QString() << QString();
    QTest::newRow("Full below 100, on it") << thresholds("2", "10", "50", "80") << 0 << 0 << 80
                                           << kFull << QStringLiteral("BatteryFull");
    QTest::newRow("percent 255") << defaults() << 0 << 0 << 255 << QString() << QString();
    QTest::newRow("percent 255 under a Full of 300")
        << thresholds("2", "10", "50", "300") << 0 << 0 << 255 << kFull << QString();
    // A percent equal to beforeBLP is passed over before any band counts, though 0 would fit Done;
    // the next row differs just in beforeBLP and gets the caption.
    QTest::newRow("percent 0, beforeBLP 0") << defaults() << 0 << 0 << 0 << QString() << QString();
    QTest::newRow("percent 0, beforeBLP 2") << defaults() << 2 << 0 << 0 << kDone << QString();
    QTest::newRow("rising onto a threshold")
        << defaults() << 10 << 1 << 50 << kMedium << QStringLiteral("BatteryMedium");
    QTest::newRow("rising onto the last announced")
        << defaults() << 50 << 1 << 50 << QString() << QString();
    QTest::newRow("rising between thresholds")
        << defaults() << 10 << 1 << 30 << kMedium << QString();
    // Without Medium the choice falls through to Full, because 30 is above 10 and within 100.
    QTest::newRow("empty Medium left out")
        << thresholds("2", "10", "", "100") << 0 << 0 << 30 << kFull << QString();
    QTest::newRow("text Medium left out")
        << thresholds("2", "10", "half", "100") << 0 << 0 << 50 << kFull << QString();
    QTest::newRow("empty Done, percent on Lower") << thresholds("", "10", "50", "100") << 50 << 0
                                                  << 10 << kLower << QStringLiteral("BatteryFew");
    QTest::newRow("exponent form left out")
        << thresholds("2", "1e1", "50", "100") << 50 << 0 << 10 << kMedium << QString();
    QTest::newRow("no threshold a number")
        << thresholds("", "x", "5,0", "") << 50 << 0 << 1 << QString() << QString();
    // -1 is a valid number that a percent of 0 already exceeds, so Done is out of reach and Lower
    // takes over.
    QTest::newRow("negative threshold")
        << thresholds("-1", "10", "50", "100") << 50 << 0 << 0 << kLower << QString();
}

void tst_level_bands::judge()
{
    QFETCH(LevelBands::Thresholds, limits);
    QFETCH(int, beforeBLP);
    QFETCH(int, powerStatus);
    QFETCH(int, percent);
    QFETCH(QString, caption);
    QFETCH(QString, announced);

    const LevelBands::Verdict verdict =
        LevelBands::judge(qint16(percent), qint16(beforeBLP), powerStatus, limits);
    // An empty caption in the row means that no action is expected; the remaining fields are then
    // not looked at.
    QCOMPARE(verdict.acts, !caption.isEmpty());
    if (!verdict.acts)
        return;
    QCOMPARE(verdict.caption, caption);
    QCOMPARE(verdict.announce, !announced.isEmpty());
    // The key is compared just when there is something to announce, so its content is left open
    // otherwise.
    if (verdict.announce)
        QCOMPARE(verdict.key, announced);
}

// The accepted form is an optional sign and ASCII digits with at most one point, which may lead or
// trail. At least one digit is required, and surrounding spaces are not trimmed.
void tst_level_bands::threshold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");

    QTest::newRow("whole") << "10" << true << 10.0;
    QTest::newRow("fraction") << "10.5" << true << 10.5;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("signed") << "+3" << true << 3.0;
    QTest::newRow("negative") << "-2.25" << true << -2.25;
    QTest::newRow("leading zeros") << "007" << true << 7.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("word") << "abc" << false << 0.0;
    QTest::newRow("comma") << "10,5" << false << 0.0;
    QTest::newRow("exponent") << "1e3" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("space before") << " 10" << false << 0.0;
    QTest::newRow("space after") << "10 " << false << 0.0;
    QTest::newRow("point alone") << "." << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("full-width digits") << QStringLiteral("１０") << false << 0.0;
}

void tst_level_bands::threshold()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);

    const std::optional<double> number = LevelBands::threshold(text);
    QCOMPARE(number.has_value(), isNumber);
    // Rows that are not numbers carry 0.0 as a filler, which is never compared.
    if (number)
        QCOMPARE(*number, value);
}

// Runs without an application object, as the tests just call functions on the values passed in.
QTEST_APPLESS_MAIN(tst_level_bands)
#include "tst_level_bands.moc"
