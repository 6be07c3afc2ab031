#include "messaging/MessageTableReader.h"

#include "platform/files/Cp932Codec.h"
#include "platform/files/TextLines.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kPlaceholder = QStringLiteral("*BL*");
} // namespace

QString MessageTableReader::startLine()
{
    return QStringLiteral(">SSTP message file Load start.") + kCrLf;
}

QString MessageTableReader::endLine()
{
    return QStringLiteral(">SSTP message file Load successful.") + kCrLf + kCrLf;
}

QString MessageTableReader::failedLine(const QString &path, const QString &reason)
{
    return QStringLiteral(">SSTP message file Load failed: ") + path + QStringLiteral(" (") +
           reason + QStringLiteral("), no messages.") + kCrLf + kCrLf;
}

QString MessageTableReader::expand(const QString &raw, const PercentReading &percent)
{
    QString built;
    built.reserve(raw.size());
    const qsizetype length = raw.size();
    qsizetype i = 0;
    while (i < length) {
        if (QStringView(raw).mid(i, 4) == kPlaceholder) {
            built += QString::number(percent());
            i += 4;
        } else {
            built += raw.at(i);
            i += 1;
        }
    }
    return built;
}

MessageFileReading MessageTableReader::read(const QByteArray &file, const PercentReading &percent)
{
    MessageFileReading reading;
    QByteArray bytes = file;
    // An editor's mark, which would otherwise become part of the first key.
    if (TextLines::skipUtf8ByteOrderMark(bytes))
        reading.log << QStringLiteral("SSTP message file: a UTF-8 byte-order mark at the start "
                                      "was skipped") +
                           kCrLf;
    // Lead and trail bytes of code page 932 never take the values of CR or LF, so the text
    // can be split after decoding. Line ends are read as the settings file reads them.
    const QStringList lines = TextLines::split(Cp932Codec::decode(bytes));
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            reading.log << QStringLiteral("SSTP message skipped, no \"=\": ") + line + kCrLf;
            continue;
        }
        const QString key = line.left(equals);
        const QString value = expand(line.mid(equals + 1), percent);
        reading.log << QStringLiteral("SSTP message read: ") + key + QStringLiteral("->") + value +
                           kCrLf;
        reading.table.set(key, value);
    }
    reading.log << endLine();
    return reading;
}
