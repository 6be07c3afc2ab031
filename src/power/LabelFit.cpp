/*
 * Remembers label sizes by the shape of their text, for one font at a time. fit() checks a new
 * font once, makes a key of the text through pattern(), then reuses the stored size or lets the
 * label measure itself and stores the result. A text without a key is measured at every call.
 */
#include "power/LabelFit.h"

#include <QFontMetricsF>
#include <QLabel>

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
    // A pair whose advance differs from the sum of its two single advances is kerned, so its width
    // would depend on the digits.
    for (const QChar a : std::as_const(all)) {
        for (const QChar b : std::as_const(all)) {
            const QString pair = QString(a) + b;
            if (!qFuzzyCompare(metrics.horizontalAdvance(pair),
                               metrics.horizontalAdvance(a) + metrics.horizontalAdvance(b)))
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
