#pragma once

#include <QByteArray>
#include <QString>

// Windows code page 932, the encoding of every file the program reads or writes and of
// everything on the SSTP wire. Unlike JIS Shift_JIS it keeps 5C as the backslash that every
// script tag starts with, and it takes the wave dash U+301C that input methods type as 81 60.
//
// Bytes without a mapping decode to U+FFFD, one per offending byte (a lead byte cut off at
// the end included); characters without a mapping encode to "?". Either way the rest of the
// text is kept.
class Cp932Codec
{
public:
    static QByteArray encode(const QString &text);
    static QString decode(const QByteArray &bytes);
};
