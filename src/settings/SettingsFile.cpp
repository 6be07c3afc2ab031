/*
 * Turns the settings into the bytes of the ini file and back, working on values in memory.
 * compose() writes one line per key; read() decodes and splits the bytes into a list of entries,
 * and apply() puts one entry at a time into the settings. Both directions rest on the order of
 * Key: the field table and the value list in compose() are indexed by it, so a new key needs its
 * place in the enum, a row in both arrays and a case in apply(). The numeric kinds share one
 * conversion helper, so they agree on what counts as a number.
 */
#include "settings/SettingsFile.h"

#include "forms/Twips.h"
#include "platform/files/Cp932Codec.h"
#include "platform/files/TextLines.h"

#include <QStringList>

#include <charconv>
#include <cmath>

namespace {

// A row is found by using a Key as the index, without a check, so rows in another order would give
// a key the wrong name and kind.
struct Field {
    const char *name;
    SettingsFile::Kind kind;
};

// Every key once: its name in the file and how its value reads.
const Field kFields[SettingsFile::kKeyCount] = {
    {"WindowPositionLeft", SettingsFile::Kind::Position},
    {"WindowPositionTop", SettingsFile::Kind::Position},
    {"SamplingTime", SettingsFile::Kind::Interval},
    {"AllwaysOnTop", SettingsFile::Kind::CheckBox},
    {"BatteryFull", SettingsFile::Kind::Text},
    {"BatteryMedium", SettingsFile::Kind::Text},
    {"BatteryLower", SettingsFile::Kind::Text},
    {"BatteryDone", SettingsFile::Kind::Text},
    {"BackPicture", SettingsFile::Kind::Text},
    {"PomuIP", SettingsFile::Kind::Text},
    {"PomuPort", SettingsFile::Kind::Text},
    {"PomuSender", SettingsFile::Kind::Text},
    {"PomuDesc", SettingsFile::Kind::CheckBox},
    {"PomuTalk", SettingsFile::Kind::CheckBox},
};

// A text converted to a number: plain decimal with "." as the separator, blanks around it
// allowed. Infinities and NaN are no numbers here.
std::optional<double> toNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Rounding to an integer the way the settings always have: half to even.
double roundHalfEven(double value)
{
    // nearbyint() follows the current rounding mode, which by default takes ties to the even
    // neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2.
    return std::nearbyint(value);
}

} // namespace

QString SettingsFile::keyName(Key key)
{
    return QString::fromLatin1(kFields[key].name);
}

SettingsFile::Kind SettingsFile::kind(Key key)
{
    return kFields[key].kind;
}

// SamplingTime is of Kind::Interval but is kept as typed, so it has to be named apart from the
// Text keys.
bool SettingsFile::isTextBox(Key key)
{
    // The skin's name is held in a variable, not in a box.
    return key == SamplingTime || (kind(key) == Kind::Text && key != BackPicture);
}

// The match is exact, case and blanks included: for "SamplingTime =500" the name looked up is
// "SamplingTime " with its blank, which is not found, so read() passes the line over.
std::optional<SettingsFile::Key> SettingsFile::keyFromName(const QString &name)
{
    for (int k = 0; k < kKeyCount; ++k) {
        if (name == QLatin1String(kFields[k].name))
            return Key(k);
    }
    return std::nullopt;
}

QString SettingsFile::formatPosition(float twips)
{
    char buffer[64];
    // to_chars() ignores the locale and writes no terminator, hence the explicit length below. It
    // picks exponent form where that is shorter: 157.5 gives "157.5" but 100000 gives "1e+05", and
    // parsePosition() reads both.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, twips);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

std::optional<float> SettingsFile::parsePosition(const QString &text)
{
    const std::optional<double> number = toNumber(text);
    if (!number)
        return std::nullopt;
    // Narrowed before the range check, so that the check sees the value that is kept: 2147483647
    // becomes 2147483648 as a float and is refused.
    const float twips = float(*number);
    // A window is placed in whole pixels of a 32-bit coordinate; anything beyond is no place.
    if (!std::isfinite(twips) || std::fabs(twips) >= 2147483648.0f)
        return std::nullopt;
    return twips;
}

std::optional<int> SettingsFile::samplingInterval(const QString &text)
{
    const std::optional<double> number = toNumber(text);
    if (!number)
        return std::nullopt;
    const double rounded = roundHalfEven(*number);
    // The range is tested after rounding: "65535.4" gives 65535 and passes, "65535.5" goes to the
    // even 65536 and yields no interval.
    if (rounded < 0 || rounded > 65535)
        return std::nullopt;
    return int(rounded);
}

std::optional<int> SettingsFile::checkBoxValue(const QString &text)
{
    const std::optional<double> number = toNumber(text);
    if (!number)
        return std::nullopt;
    const double rounded = roundHalfEven(*number);
    // Also tested after rounding: "2.5" becomes 2 and is taken, "2.6" becomes 3 and is refused.
    if (rounded < 0 || rounded > 2)
        return std::nullopt;
    return int(rounded);
}

QByteArray SettingsFile::compose(const Settings &v)
{
    // Indexed by Key like the field table. Positions go out in twips: an x of 10.5 pixels, at 15
    // twips each, is written as 157.5.
    const QString values[kKeyCount] = {
        formatPosition(float(v.place.x() * kTwipsPerPixel)),
        formatPosition(float(v.place.y() * kTwipsPerPixel)),
        v.samplingTime,
        QString::number(v.allwaysOnTop),
        v.batteryFull,
        v.batteryMedium,
        v.batteryLower,
        v.batteryDone,
        v.backPicture,
        v.pomuIP,
        v.pomuPort,
        v.pomuSender,
        QString::number(v.pomuDesc),
        QString::number(v.pomuTalk),
    };
    QString text;
    for (int k = 0; k < kKeyCount; ++k)
        text += keyName(Key(k)) + QLatin1Char('=') + values[k] + QStringLiteral("\r\n");
    return Cp932Codec::encode(text);
}

// Entries collected before a stop stay in the result. A key found twice gives two entries, so the
// later one wins when they are applied in file order.
SettingsFile::Reading SettingsFile::read(const QByteArray &file)
{
    Reading reading;
    QByteArray bytes = file;
    // An editor's mark, which would otherwise become part of the first key.
    if (TextLines::skipUtf8ByteOrderMark(bytes))
        reading.notes << QStringLiteral("a UTF-8 byte-order mark at the start was skipped");
    const QStringList lines = TextLines::split(Cp932Codec::decode(bytes));
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        const auto stop = [&] { reading.stoppedAtLine = n + 1; };
        // A blank line has no key at all.
        if (line.isEmpty()) {
            stop();
            break;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Without "=" the whole line is tried as a key. An unknown key is passed over with or
        // without "=", while a known key lacking "=" ends the reading, which is why the key is
        // tested first.
        const std::optional<Key> key = keyFromName(eq < 0 ? line : line.left(eq));
        if (!key)
            continue;
        if (eq < 0) {
            stop();
            break;
        }
        // The value is the rest of the line, "=" included, so that every text the windows
        // hold reads back as it was written.
        Entry entry{*key, line.mid(eq + 1)};
        // Only noted here: the entry keeps the full text, and apply() makes the cut.
        if (isTextBox(*key) && entry.text.size() > kTextBoxMaxLength)
            reading.notes << QStringLiteral("the %1 value on line %2 has %3 characters; its text "
                                            "box keeps the first %4, and the next save writes "
                                            "those")
                                 .arg(keyName(*key))
                                 .arg(n + 1)
                                 .arg(entry.text.size())
                                 .arg(kTextBoxMaxLength);
        switch (kind(*key)) {
        case Kind::Position:
            if (const auto twips = parsePosition(entry.text)) {
                entry.number = *twips;
            } else {
                // Stopping keeps this entry out of the list, because the check after the switch
                // leaves the loop before the append.
                stop();
            }
            break;
        case Kind::Interval:
            if (const auto interval = samplingInterval(entry.text)) {
                entry.number = *interval;
            } else {
                // Appended here, since the check after the switch would leave the loop before the
                // usual append and the typed text would be lost.
                entry.applicable = false;
                reading.entries.append(entry);
                stop();
            }
            break;
        case Kind::CheckBox:
            if (const auto value = checkBoxValue(entry.text)) {
                entry.number = *value;
            } else {
                stop();
            }
            break;
        case Kind::Text:
            break;
        }
        if (reading.stoppedAtLine)
            break;
        reading.entries.append(entry);
    }
    return reading;
}

double SettingsFile::positionPixels(double twipsValue)
{
    // Unrounded: at 2x a device pixel is 7.5 twips.
    return twipsValue / kTwipsPerPixel;
}

void SettingsFile::apply(Settings &s, const Entry &e)
{
    const QString text = isTextBox(e.key) ? e.text.left(kTextBoxMaxLength) : e.text;
    switch (e.key) {
    case WindowPositionLeft:
        // The coordinates are set singly, so a reading that stopped at WindowPositionTop still
        // changes x and leaves y alone.
        s.place.setX(positionPixels(e.number));
        break;
    case WindowPositionTop:
        s.place.setY(positionPixels(e.number));
        break;
    case SamplingTime:
        // The text is stored, not the rounded number: "500.4" stays as typed although its interval
        // is 500. An entry marked as not applicable is stored the same way.
        s.samplingTime = text;
        break;
    case AllwaysOnTop:
        s.allwaysOnTop = int(e.number);
        break;
    case BatteryFull:
        s.batteryFull = text;
        break;
    case BatteryMedium:
        s.batteryMedium = text;
        break;
    case BatteryLower:
        s.batteryLower = text;
        break;
    case BatteryDone:
        s.batteryDone = text;
        break;
    case BackPicture:
        s.backPicture = text;
        break;
    case PomuIP:
        s.pomuIP = text;
        break;
    case PomuPort:
        s.pomuPort = text;
        break;
    case PomuSender:
        s.pomuSender = text;
        break;
    case PomuDesc:
        s.pomuDesc = int(e.number);
        break;
    case PomuTalk:
        s.pomuTalk = int(e.number);
        break;
    }
}
