#include "platform/Cp932Codec.h"

#include <QList>

#include <cerrno>
#include <iconv.h>

namespace {

// One conversion pass with iconv; on an invalid or unmappable sequence the callback
// writes a substitute and tells how many input bytes to skip.
template <typename OnInvalid>
QByteArray convert(const char *to, const char *from, const QByteArray &input, OnInvalid onInvalid)
{
    QByteArray out;
    if (input.isEmpty())
        return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    out.reserve(input.size() * 2);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, int(outPtr - buffer));
        if (rc != size_t(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a sequence cut off at the end): substitute and skip.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        size_t skip = onInvalid(out, in, inLeft);
        in += skip;
        inLeft -= skip;
    }
    {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, int(outPtr - buffer));
    }
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray Cp932Codec::encode(const QString &text)
{
    // Work from UTF-32 so that one unmappable character is exactly four input bytes,
    // surrogate pairs included.
    const QList<uint> ucs4 = text.toUcs4();
    QByteArray input(reinterpret_cast<const char *>(ucs4.constData()),
                     int(ucs4.size() * sizeof(uint)));
    return convert("CP932", "UTF-32LE", input, [](QByteArray &out, const char *, size_t left) {
        out.append('?');
        return left < 4 ? left : size_t(4);
    });
}

QString Cp932Codec::decode(const QByteArray &bytes)
{
    static const QByteArray replacement = QStringLiteral("\uFFFD").toUtf8();
    const QByteArray utf8 =
        convert("UTF-8", "CP932", bytes, [](QByteArray &out, const char *, size_t) {
            out.append(replacement);
            return size_t(1);
        });
    return QString::fromUtf8(utf8);
}
