/*
 * Checks LabelFit, which gives a label the size adjustSize() would give it while being able to
 * treat texts of the same shape alike. pattern() reduces a text to its shape, digitsAreTabular()
 * tells whether a font permits that, and fit() resizes the label. Each is compared with the plain,
 * slow way of getting the same answer.
 */
#include "power/LabelFit.h"

#include <QLabel>
#include <QtTest>

class tst_label_fit : public QObject
{
    Q_OBJECT
private slots:
    void pattern_data();
    void pattern();
    void sameSizeAsAdjustSize_data();
    void sameSizeAsAdjustSize();
    void tabularAsEveryPairMeasured_data();
    void tabularAsEveryPairMeasured();
};

// Digits become 0 and the characters ":", "-" and "%" stay, so "09:06:07" and "11:11:11" share the
// pattern "00:00:00". An empty result means that the text has no pattern.
void tst_label_fit::pattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("run time") << "09:06:07"
                              << "00:00:00";
    QTest::newRow("no run time") << "--:--:--"
                                 << "--:--:--";
    QTest::newRow("percent") << "57%"
                             << "00%";
    // Anything else is laid out as it is.
    QTest::newRow("letters") << "12 h" << QString();
    QTest::newRow("Japanese") << QStringLiteral("不明") << QString();
    // These are full-width digits. They count as digits in Unicode but may be wider than ASCII
    // ones, so they must not be folded to 0.
    QTest::newRow("other digits") << QStringLiteral("１２") << QString();
}

void tst_label_fit::pattern()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LabelFit::pattern(text), expected);
}

void tst_label_fit::sameSizeAsAdjustSize_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("plain");
    QTest::newRow("the widget's font") << 11 << true;
    QTest::newRow("large") << 40 << true;
    QTest::newRow("rich text allowed") << 11 << false;
}

void tst_label_fit::sameSizeAsAdjustSize()
{
    QFETCH(int, pixelSize);
    QFETCH(bool, plain);
    QFont font;
    font.setPixelSize(pixelSize);
    QLabel fitted, adjusted;
    for (QLabel *label : {&fitted, &adjusted}) {
        label->setFont(font);
        if (plain)
            label->setTextFormat(Qt::PlainText);
    }
    // One LabelFit serves the whole sequence, so anything it remembers from an earlier text can
    // show up as a wrong size later.
    LabelFit fit;
    // The order mixes repeated shapes, runs of the narrow digit 1, changes of length and a return
    // to "--:--:--", so that both new and already seen patterns are met.
    const QStringList texts = {"--:--:--", "00:00:01", "00:00:02", "00:01:11",
                               "09:06:07", "11:11:11", "--:--:--", "100%",
                               "1%",       "88%",      "00:00:03"};
    for (const QString &text : texts) {
        fitted.setText(text);
        fit.fit(&fitted);
        adjusted.setText(text);
        adjusted.adjustSize();
        QCOMPARE(fitted.size(), adjusted.size());
    }
    // A new font is measured again.
    font.setPixelSize(pixelSize * 2);
    // The font changes on the same label and the same LabelFit: a size kept for the old font would
    // be wrong for "00:00:04", whose pattern was seen before.
    fitted.setFont(font);
    adjusted.setFont(font);
    fitted.setText(QStringLiteral("00:00:04"));
    fit.fit(&fitted);
    adjusted.setText(QStringLiteral("00:00:04"));
    adjusted.adjustSize();
    QCOMPARE(fitted.size(), adjusted.size());
}

void tst_label_fit::tabularAsEveryPairMeasured_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("kerning");
    // Proportional and fixed faces, Japanese among them, with and without kerning.
    for (const char *family : {"IPAPGothic", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}) {
        QTest::addRow("%s", family) << QString::fromLatin1(family) << true;
        QTest::addRow("%s, no kerning", family) << QString::fromLatin1(family) << false;
    }
}

// Works the answer out by brute force over all 169 ordered pairs of the 13 characters. The
// expected value is computed from the font in use, so the test holds whether or not the named
// family is installed.
void tst_label_fit::tabularAsEveryPairMeasured()
{
    QFETCH(QString, family);
    QFETCH(bool, kerning);
    QFont font(family);
    font.setPixelSize(13);
    font.setKerning(kerning);
    const QFontMetricsF metrics(font);
    const QString all = QStringLiteral(":-%0123456789");
    bool tabular = true;
    for (const QChar a : all) {
        // Every digit must be as wide as 0, or replacing it by 0 would change the width of the
        // text.
        if (a.isDigit() &&
            metrics.horizontalAdvance(a) != metrics.horizontalAdvance(QLatin1Char('0')))
            tabular = false;
        for (const QChar b : all) {
            // A pair must be as wide as its two characters apart; kerning between them breaks this
            // even where all digits are equally wide.
            if (!qFuzzyCompare(metrics.horizontalAdvance(QString(a) + b),
                               metrics.horizontalAdvance(a) + metrics.horizontalAdvance(b)))
                tabular = false;
        }
    }
    QCOMPARE(LabelFit::digitsAreTabular(font), tabular);
}

QTEST_MAIN(tst_label_fit)
#include "tst_label_fit.moc"
