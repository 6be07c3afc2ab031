#include "skins/SkinPositionFile.h"

#include "platform/files/Cp932Codec.h"

#include <QStringList>

namespace {

// A place on a face picture: X11 coordinates are 16-bit, and the layout adds label sizes to
// them, which must not overflow an int.
constexpr int kMaxCoordinate = 32767;

std::optional<int> number(const QString &field)
{
    bool ok = false;
    const int value = field.trimmed().toInt(&ok, 10);
    if (!ok || value < -kMaxCoordinate || value > kMaxCoordinate)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QColor> SkinPositionFile::fontColor(const QString &hex)
{
    const QString digits = hex.trimmed();
    if (digits.isEmpty() || digits.size() > 6)
        return std::nullopt;
    // toUInt would also take a sign or a "0x" prefix, so every character is checked before it.
    for (QChar c : digits) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    }
    const uint bgr = digits.toUInt(nullptr, 16);
    // "FF8000" gives red 0x00, green 0x80 and blue 0xFF; the short "FF" is pure red.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

std::optional<QPoint> SkinPositionFile::place(const QString &value)
{
    const QStringList fields = value.split(u',');
    if (fields.size() < 2)
        return std::nullopt;
    const std::optional<int> x = number(fields.at(0));
    const std::optional<int> y = number(fields.at(1));
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

SkinPositionFile::Result SkinPositionFile::read(const QByteArray &bytes)
{
    Result result;
    QStringList lines = Cp932Codec::decode(bytes).split(u'\n');
    // The line end after the last line does not start another one.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();

    bool haveColor = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString where = QStringLiteral("position.txt line %1").arg(i + 1);
        const QStringList parts = line.split(u'=');
        const QString &key = parts.at(0);
        if (key.isEmpty()) {
            result.problem = line.isEmpty() ? where + QStringLiteral(" is blank")
                                            : where + QStringLiteral(" has no key");
            return result;
        }
        const bool hasValue = parts.size() >= 2;
        const QString value = hasValue ? parts.at(1) : QString();

        std::optional<QPoint> *target = nullptr;
        if (key == QLatin1String("PowerSource"))
            target = &result.powerSource;
        else if (key == QLatin1String("BatteryStatus"))
            target = &result.batteryStatus;
        else if (key == QLatin1String("BatteryTime"))
            target = &result.batteryTime;
        else if (key == QLatin1String("ProgressBar"))
            target = &result.progressBar;

        if (target) {
            const std::optional<QPoint> at = hasValue ? place(value) : std::nullopt;
            if (!at) {
                result.problem =
                    where +
                    QStringLiteral(": %1 needs \"x,y\" with two numbers from -32767 to 32767")
                        .arg(key);
                return result;
            }
            *target = at;
        } else if (key == QLatin1String("FontColor")) {
            const std::optional<QColor> color = hasValue ? fontColor(value) : std::nullopt;
            if (!color) {
                result.problem =
                    where + QStringLiteral(": FontColor needs one to six hexadecimal digits");
                return result;
            }
            result.fontColor = *color;
            haveColor = true;
        }
        // ProgressBarColor and unknown keys are accepted and change nothing.
    }
    if (!haveColor) {
        result.problem = QStringLiteral("position.txt has no FontColor line");
        return result;
    }
    result.complete = true;
    return result;
}
