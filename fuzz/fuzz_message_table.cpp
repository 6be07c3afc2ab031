// The message table file: lines, comments, keys and the "*BL*" placeholder scan; and its
// scripts as plain words, as a notification shows them.
#include "FuzzCheck.h"
#include "messaging/MessageTableReader.h"
#include "messaging/ScriptPlainText.h"

#include <cstddef>
#include <cstdint>

namespace {

// The placeholders one left-to-right pass replaces, counted independently of the reader.
int placeholders(const QString &raw)
{
    int count = 0;
    for (qsizetype i = 0; i < raw.size();) {
        if (QStringView(raw).mid(i, 4) == QLatin1String("*BL*")) {
            ++count;
            i += 4;
        } else {
            ++i;
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    int readings = 0;
    // The percent a platform may report, the unknown 255 included.
    const int percent = size > 0 ? (data[0] % 2 ? 255 : data[0] % 101) : 85;
    const MessageFileReading reading = MessageTableReader::read(bytes, [&] {
        ++readings;
        return percent;
    });
    FUZZ_CHECK(!reading.log.isEmpty());
    FUZZ_CHECK(reading.log.constLast() == MessageTableReader::endLine());
    for (const QString &key : MessageTable::keys()) {
        const QString &script = reading.table.text(key);
        FUZZ_CHECK(!script.contains(QLatin1Char('\n')));
        // The words never grow: every tag goes, a character code gives at most two units.
        const QString words = ScriptPlainText::of(script);
        FUZZ_CHECK(words.size() <= script.size() + 1);
        FUZZ_CHECK(!words.startsWith(QLatin1Char('\n')) && !words.endsWith(QLatin1Char('\n')));
    }

    // The scan on the whole text as one value: one reading per placeholder, and a text
    // without placeholders comes back unchanged.
    const QString raw = QString::fromLatin1(bytes);
    readings = 0;
    const QString built = MessageTableReader::expand(raw, [&] {
        ++readings;
        return percent;
    });
    const int expected = placeholders(raw);
    FUZZ_CHECK(readings == expected);
    if (expected == 0)
        FUZZ_CHECK(built == raw);
    const qsizetype digits = QString::number(percent).size();
    FUZZ_CHECK(built.size() == raw.size() - expected * (4 - digits));
    return 0;
}
