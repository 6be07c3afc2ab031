// The code page 932 codec both ways: any bytes decode, the text encodes, and what it encodes
// to decodes to the same text again.
#include "FuzzCheck.h"
#include "platform/files/Cp932Codec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Bytes → text → bytes → text. Undecodable bytes became U+FFFD, which the code page
    // lacks and writes as "?"; apart from that the text must come back as it was.
    const QString text = Cp932Codec::decode(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());
    FUZZ_CHECK(bytes.isEmpty() == text.isEmpty());
    const QByteArray encoded = Cp932Codec::encode(text);
    const QString again = Cp932Codec::decode(encoded);
    QString expected = text;
    expected.replace(QChar(QChar::ReplacementCharacter), QLatin1Char('?'));
    FUZZ_CHECK(again == expected);
    // From there on it is stable: the bytes are a fixed point.
    FUZZ_CHECK(Cp932Codec::encode(again) == encoded);
    // CR and LF stay where they were: every reader splits lines on them.
    FUZZ_CHECK(text.count(QLatin1Char('\n')) == bytes.count('\n'));
    FUZZ_CHECK(text.count(QLatin1Char('\r')) == bytes.count('\r'));

    // Text → bytes → text, for the same bytes read as UTF-16 (what a text box may hold,
    // lone surrogates included): each character is kept or becomes "?", one for one.
    const QString utf16(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    const QString back = Cp932Codec::decode(Cp932Codec::encode(utf16));
    FUZZ_CHECK(back.size() <= utf16.size());
    FUZZ_CHECK(!back.contains(QChar(QChar::ReplacementCharacter)));
    FUZZ_CHECK(Cp932Codec::decode(Cp932Codec::encode(back)) == back);
    return 0;
}
