#include "platform/files/Cp932Codec.h"

#include <QList>

#include <cerrno>
#include <iconv.h>

namespace {

const char kReplacementUtf8[] = "\xEF\xBF\xBD"; // U+FFFD

// One conversion pass with iconv. On a sequence without a mapping (or one cut off at the
// end) the callback writes a substitute and tells how many input bytes to skip, so the
// rest of the text is always converted. False if iconv has no such conversion at all.
// The two conversions are opened once and kept: opening one loads iconv's module for the code
// page, and closing the last one unloads it again.
const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

iconv_t toCp932()
{
    static const iconv_t cd = iconv_open("CP932", "UTF-32LE");
    return cd;
}

iconv_t fromCp932()
{
    static const iconv_t cd = iconv_open("UTF-8", "CP932");
    return cd;
}

template <typename OnInvalid>
bool convert(iconv_t cd, const QByteArray &input, QByteArray &out, OnInvalid onInvalid)
{
    out.clear();
    if (cd == kNoConversion)
        return false;
    // A kept conversion starts from its initial state each time.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(input.size() * 2);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(buffer, outPtr - buffer);
        if (rc != size_t(-1) || error == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut off at the end: substitute and skip.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t skip = onInvalid(out, inLeft);
        in += skip;
        inLeft -= skip;
    }
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    return true;
}

} // namespace

QByteArray Cp932Codec::encode(const QString &text)
{
    QByteArray out;
    if (text.isEmpty())
        return out;
    // Work from UTF-32 so that one character is exactly four input bytes, surrogate pairs
    // included (a lone surrogate arrives as U+FFFD and becomes "?" like any other).
    const QList<uint> ucs4 = text.toUcs4();
    const QByteArray input(reinterpret_cast<const char *>(ucs4.constData()),
                           qsizetype(ucs4.size() * sizeof(uint)));
    const bool done = convert(toCp932(), input, out, [](QByteArray &o, size_t left) {
        o.append('?');
        return left < 4 ? left : size_t(4);
    });
    if (done)
        return out;
    // Without the conversion module only ASCII can be written faithfully.
    for (const uint c : ucs4)
        out.append(c < 0x80 ? char(c) : '?');
    return out;
}

QString Cp932Codec::decode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    QByteArray utf8;
    const bool done = convert(fromCp932(), bytes, utf8, [](QByteArray &o, size_t) {
        o.append(kReplacementUtf8);
        return size_t(1);
    });
    if (done)
        return QString::fromUtf8(utf8);
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes)
        text.append(uchar(c) < 0x80 ? QChar(uchar(c)) : QChar(QChar::ReplacementCharacter));
    return text;
}
