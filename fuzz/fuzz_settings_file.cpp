// The settings file reader, and what it reads written back and read again.
#include "FuzzCheck.h"
#include "forms/Twips.h"
#include "settings/SettingsFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Arbitrary bytes are read as a settings file, and each entry is checked against the limits of its
// key and gathered into one set of values. Those values are composed into a new file, which is
// read again and compared with what was gathered. The loop over the first reading thus fills the
// state the second loop relies on: the values, the text last seen per key, and whether the texts
// can be compared at all.
bool writable(const QString &text)
{
    // Text that survives the code page unchanged; "?" stands for anything it lacks.
    return !text.contains(QChar(QChar::ReplacementCharacter));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const SettingsFile::Reading reading = SettingsFile::read(bytes);
    FUZZ_CHECK(reading.stoppedAtLine >= 0);

    Settings values;
    bool checkTexts = true;
    QString texts[SettingsFile::kKeyCount];
    for (int n = 0; n < reading.entries.size(); ++n) {
        const SettingsFile::Entry &e = reading.entries.at(n);
        FUZZ_CHECK(!e.text.contains(QLatin1Char('\r')) && !e.text.contains(QLatin1Char('\n')));
        // Only the last entry may be one that cannot be applied.
        FUZZ_CHECK(e.applicable || n == reading.entries.size() - 1);
        FUZZ_CHECK(std::isfinite(e.number));
        switch (e.key) {
        case SettingsFile::WindowPositionLeft:
        case SettingsFile::WindowPositionTop:
            FUZZ_CHECK(std::fabs(e.number) < 2147483648.0);
            // What Load_INI moves the window by must be a whole int after rounding.
            FUZZ_CHECK(std::fabs(std::round(e.number)) <= 2147483647.0);
            break;
        case SettingsFile::SamplingTime:
            if (e.applicable) {
                FUZZ_CHECK(e.number >= 0 && e.number <= 65535 && e.number == std::floor(e.number));
            } else {
                FUZZ_CHECK(reading.stoppedAtLine > 0);
            }
            break;
        case SettingsFile::AllwaysOnTop:
        case SettingsFile::PomuDesc:
        case SettingsFile::PomuTalk: {
            FUZZ_CHECK(e.number == 0 || e.number == 1 || e.number == 2);
            break;
        }
        default:
            break;
        }
        if (e.applicable) {
            // A sampling time the timer cannot take stays as typed, and stops the next
            // reading too: only what reads back is written back here.
            SettingsFile::apply(values, e);
            texts[e.key] = SettingsFile::isTextBox(e.key)
                               ? e.text.left(SettingsFile::kTextBoxMaxLength)
                               : e.text;
            checkTexts = checkTexts && writable(e.text);
        }
    }

    // Whatever was read, written again, reads back whole: fourteen lines, the same values.
    const QByteArray file = SettingsFile::compose(values);
    FUZZ_CHECK(file.count("\r\n") == SettingsFile::kKeyCount);
    const SettingsFile::Reading again = SettingsFile::read(file);
    FUZZ_CHECK(again.stoppedAtLine == 0);
    FUZZ_CHECK(again.entries.size() == SettingsFile::kKeyCount);
    for (int k = 0; k < again.entries.size(); ++k) {
        const SettingsFile::Entry &e = again.entries.at(k);
        FUZZ_CHECK(e.key == k);
        switch (e.key) {
        // The place is written as the single-precision number of its twips.
        case SettingsFile::WindowPositionLeft:
            FUZZ_CHECK(float(e.number) == float(values.place.x() * kTwipsPerPixel));
            break;
        case SettingsFile::WindowPositionTop:
            FUZZ_CHECK(float(e.number) == float(values.place.y() * kTwipsPerPixel));
            break;
        default:
            if (checkTexts && !texts[e.key].isNull() && e.key != SettingsFile::AllwaysOnTop &&
                e.key != SettingsFile::PomuDesc && e.key != SettingsFile::PomuTalk)
                FUZZ_CHECK(e.text == texts[e.key]);
            break;
        }
    }
    // Writing is stable: the same values give the same bytes.
    FUZZ_CHECK(SettingsFile::compose(values) == file);
    return 0;
}
