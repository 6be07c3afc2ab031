#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The line rules every text file of the program shares.
class TextLines
{
public:
    // CR LF, a lone LF and a lone CR each end a line; a last line without an end is a line.
    static QStringList split(const QString &text);
    // Removes a leading UTF-8 byte-order mark; true when there was one.
    static bool skipUtf8ByteOrderMark(QByteArray &bytes);
};
