#include "power/LabelFit.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QLabel>
#include <QTextLayout>

namespace {
// Pattern keys kept at most; a counter needs a handful.
constexpr int kMostPatterns = 64;
const QString kOthers = QStringLiteral(":-%");
} // namespace

// "12:34:56" becomes "00:00:00"; one letter or space makes the result empty.
QString LabelFit::pattern(const QString &text)
{
    QString key = text;
    for (QChar &c : key) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QLatin1Char('0');
        else if (!kOthers.contains(c))
            return QString();
    }
    return key;
}

bool LabelFit::digitsAreTabular(const QFont &font)
{
    // Fractional advances: rounded ones would differ for a pair even without kerning.
    const QFontMetricsF metrics(font);
    const qreal digit = metrics.horizontalAdvance(QLatin1Char('0'));
    QString all = kOthers;
    for (char c = '0'; c <= '9'; ++c) {
        if (metrics.horizontalAdvance(QLatin1Char(c)) != digit)
            return false;
        all += QLatin1Char(c);
    }
    QHash<QChar, qreal> advance;
    for (const QChar c : std::as_const(all))
        advance.insert(c, metrics.horizontalAdvance(c));

    // Every pair side by side in one text, shaped once (shaping each pair alone costs more
    // than the rest of the widget's start): where each glyph stands one plain advance after
    // the one before it, no pair kerns.
    QString pairs;
    for (const QChar a : std::as_const(all)) {
        for (const QChar b : std::as_const(all))
            pairs += QString(a) + b;
    }
    QTextLayout layout(pairs, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (runs.size() == 1 && runs.first().positions().size() == pairs.size()) {
        const QList<QPointF> at = runs.first().positions();
        bool plain = true;
        for (qsizetype i = 1; i < at.size() && plain; ++i)
            plain = qFuzzyCompare(at[i].x() - at[i - 1].x(), advance.value(pairs.at(i - 1)));
        if (plain)
            return true;
    }
    // Glyphs merged, split over fonts, or moved: each pair measured alone decides.
    for (const QChar a : std::as_const(all)) {
        for (const QChar b : std::as_const(all)) {
            if (!qFuzzyCompare(metrics.horizontalAdvance(QString(a) + b),
                               advance.value(a) + advance.value(b)))
                return false;
        }
    }
    return true;
}

void LabelFit::fit(QLabel *label)
{
    // Sizes measured in another font no longer hold, so they go together with the old verdict.
    if (!m_known || label->font() != m_font) {
        m_font = label->font();
        m_tabular = digitsAreTabular(m_font);
        m_known = true;
        m_sizes.clear();
    }
    const QString key =
        m_tabular && label->textFormat() == Qt::PlainText ? pattern(label->text()) : QString();
    if (key.isEmpty()) {
        label->adjustSize();
        return;
    }
    const auto known = m_sizes.constFind(key);
    if (known != m_sizes.constEnd()) {
        label->resize(*known);
        return;
    }
    label->adjustSize();
    // The store is emptied whole when full, so the new pattern is then its only entry.
    if (m_sizes.size() >= kMostPatterns)
        m_sizes.clear();
    m_sizes.insert(key, label->size());
}
