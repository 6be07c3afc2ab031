#pragma once

#include <QByteArray>
#include <QString>

// Windows code page 932, the encoding of every file the program reads or writes and of
// everything on the SSTP wire.
//
// Bytes without a mapping decode to U+FFFD, one per offending byte; characters without a
// mapping encode to "?". Either way the rest of the text is kept.
class Cp932Codec
{
public:
    static QByteArray encode(const QString &text);
    static QString decode(const QByteArray &bytes);
};
