/*
 * Checks LabelFit against QLabel::adjustSize(), which serves as the reference for size. The first
 * test covers pattern(), which gives texts that differ just in their digits one common form; the
 * second feeds two labels the same font and texts, sizes one with fit() and the other with
 * adjustSize(), and compares them after each text.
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
};

void tst_label_fit::pattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("run time") << "09:06:07"
                              << "00:00:00";
    // No digit to replace, yet this is a pattern of its own and not the empty result that
    // unsuitable texts give.
    QTest::newRow("no run time") << "--:--:--"
                                 << "--:--:--";
    QTest::newRow("percent") << "57%"
                             << "00%";
    // Anything else is laid out as it is.
    QTest::newRow("letters") << "12 h" << QString();
    QTest::newRow("Japanese") << QStringLiteral("不明") << QString();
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
    // Leaves the label at its default text format, where Qt decides from the text itself whether
    // it is rich.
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
    // One object serves all the texts, so anything it keeps from an earlier call is put to the
    // test too.
    LabelFit fit;
    // Forms repeat, alternate and change length: going from "100%" to "1%" must shrink the label,
    // and the last run time returns to a form met before.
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
    fitted.setFont(font);
    adjusted.setFont(font);
    fitted.setText(QStringLiteral("00:00:04"));
    fit.fit(&fitted);
    adjusted.setText(QStringLiteral("00:00:04"));
    adjusted.adjustSize();
    QCOMPARE(fitted.size(), adjusted.size());
}

QTEST_MAIN(tst_label_fit)
#include "tst_label_fit.moc"
