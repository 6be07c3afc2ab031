/*
 * Cuts text into lines in one forward pass, and strips a byte-order mark from raw bytes in place.
 */
#include "platform/files/TextLines.h"

QStringList TextLines::split(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // Takes CR LF as one end, so "a\r\nb" gives two lines, not three.
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = ++i;
            continue;
        }
        ++i;
    }
    // False after a final line end: "a\n" gives one line, empty text none.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

bool TextLines::skipUtf8ByteOrderMark(QByteArray &bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return false;
    bytes.remove(0, 3);
    return true;
}
