#include "messaging/SstpReply.h"

#include "platform/files/Cp932Codec.h"

#include <QList>

namespace {

// Where the line starting at `from` ends (the index of its LF, or the end) and where the
// next line starts.
qsizetype lineEnd(const QByteArray &bytes, qsizetype from, qsizetype *next)
{
    const qsizetype lf = bytes.indexOf('\n', from);
    if (lf < 0) {
        *next = bytes.size();
        return bytes.size();
    }
    *next = lf + 1;
    return lf > from && bytes.at(lf - 1) == '\r' ? lf - 1 : lf;
}

// Index just after the empty line that closes the header block, or -1 without one.
qsizetype afterHeaders(const QByteArray &reply)
{
    qsizetype from = 0;
    while (from < reply.size()) {
        qsizetype next = 0;
        const qsizetype end = lineEnd(reply, from, &next);
        if (end == from && next > from)
            return next;
        from = next;
    }
    return -1;
}

} // namespace

bool SstpReply::headerBlockComplete(const QByteArray &reply)
{
    return afterHeaders(reply) >= 0;
}

SstpReply::Charset SstpReply::charset(const QByteArray &reply)
{
    static const QList<QByteArray> utf8Names = {"utf-8", "utf8"};
    static const QList<QByteArray> sjisNames = {"shift_jis",   "shift-jis", "sjis",
                                                "x-sjis",      "ms_kanji",  "csshiftjis",
                                                "windows-31j", "cp932",     "ms932"};
    qsizetype from = 0;
    while (from < reply.size()) {
        qsizetype next = 0;
        const qsizetype end = lineEnd(reply, from, &next);
        if (end == from)
            break;
        const QByteArray line = reply.mid(from, end - from);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "charset") {
            const QByteArray name = line.mid(colon + 1).trimmed().toLower();
            if (utf8Names.contains(name))
                return Charset::Utf8;
            if (sjisNames.contains(name))
                return Charset::Cp932;
        }
        from = next;
    }
    return Charset::Cp932;
}

QString SstpReply::statusText(const QByteArray &reply)
{
    // A status line shows a line's worth: of a reply of megabytes only the start is shown,
    // and only that much is decoded.
    const bool cut = reply.size() > kMaxStatusBytes;
    QByteArray bytes = cut ? reply.left(kMaxStatusBytes) : reply;
    // Some servers put a NUL after the closing empty line; it is no part of the reply.
    const qsizetype body = afterHeaders(bytes);
    if (body >= 0) {
        qsizetype nuls = 0;
        while (body + nuls < bytes.size() && bytes.at(body + nuls) == '\0')
            ++nuls;
        bytes.remove(body, nuls);
    }
    QString text =
        charset(bytes) == Charset::Utf8 ? QString::fromUtf8(bytes) : Cp932Codec::decode(bytes);
    if (!cut && text.size() >= 4)
        text.chop(4);
    if (cut || text.size() > kMaxStatusLength) {
        text.truncate(kMaxStatusLength);
        text += QChar(0x2026); // "…"
    }
    return text;
}
