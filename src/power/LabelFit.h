#pragma once

#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>

class QLabel;

// Sizes a label to its text as QWidget::adjustSize() does, without laying the text out again
// when only its digits changed: in a font whose digits share one width and kern with nothing
// here, a text takes the size of the same text with every digit a 0. The run-time counter
// changes every second and only in its digits.
class LabelFit
{
public:
    void fit(QLabel *label);

    // The text whose size stands for text's, or an empty one when the font gives no such
    // guarantee.
    static QString pattern(const QString &text);
    // Whether every digit has one width in font and no pair of digits, colon, hyphen and
    // percent sign kerns.
    static bool digitsAreTabular(const QFont &font);

private:
    QFont m_font;
    bool m_known = false;
    bool m_tabular = false;
    QHash<QString, QSize> m_sizes;
};
