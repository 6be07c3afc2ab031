#pragma once

#include "settings/Settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The settings file tovarin.ini: fourteen "key=value" lines in code page 932 with CR LF.
// Pure rules: composing the file from the settings and reading a file into the entries to
// apply, each of which apply() takes into the settings.
class SettingsFile
{
public:
    // The keys in the order they are written.
    enum Key {
        WindowPositionLeft,
        WindowPositionTop,
        SamplingTime,
        AllwaysOnTop,
        BatteryFull,
        BatteryMedium,
        BatteryLower,
        BatteryDone,
        BackPicture,
        PomuIP,
        PomuPort,
        PomuSender,
        PomuDesc,
        PomuTalk,
    };
    static constexpr int kKeyCount = PomuTalk + 1;

    // The most a text box holds; a longer value is cut when it is applied.
    static constexpr int kTextBoxMaxLength = 32767;
    // Far above the largest file a save writes (eight full text boxes of two-byte
    // characters, about 512 KiB); a larger file is no settings file and is not read.
    static constexpr qint64 kMaxFileBytes = 1 << 20;

    // How a key's value reads: a window position in twips, the sampling interval in ms, a
    // check box's value, or a text taken as it is.
    enum class Kind { Position, Interval, CheckBox, Text };

    // One line to apply, in file order.
    struct Entry {
        Key key;
        // The value as written.
        QString text;
        // Positions in twips, the sampling interval in ms, check-box values.
        double number = 0;
        // False only for a sampling time the timer cannot take: its text is still the
        // setting's (and so its text box's), the interval is left alone, and reading ends
        // there.
        bool applicable = true;
    };

    struct Reading {
        QList<Entry> entries;
        // Where the reading stopped (1-based line number), 0 when it read to the end.
        int stoppedAtLine = 0;
        // What the log is told about the file besides: a byte-order mark skipped, a value
        // longer than its text box holds.
        QStringList notes;
    };

    static QString keyName(Key key);
    static Kind kind(Key key);
    // True for the keys whose value a text box shows (and holds at most kTextBoxMaxLength of).
    static bool isTextBox(Key key);
    static std::optional<Key> keyFromName(const QString &name);

    static QByteArray compose(const Settings &settings);
    // Reads the lines in order up to the first one that cannot be applied.
    static Reading read(const QByteArray &bytes);
    // One line's value into the settings, as a text box or a check box would hold it (a text
    // cut to kTextBoxMaxLength; a place in whole pixels). An interval the timer cannot take
    // still sets the text.
    static void apply(Settings &settings, const Entry &entry);
    // A position in twips as the widget takes it: logical pixels.
    static double positionPixels(double twips);

    // A position in twips as written: the shortest text that reads back as the same float.
    static QString formatPosition(float twips);
    static std::optional<float> parsePosition(const QString &text);
    // The interval the sampling timer takes for a text (0 to 65535 ms), if any.
    static std::optional<int> samplingInterval(const QString &text);
    // A check box's value (0, 1 or 2) for a text, if any.
    static std::optional<int> checkBoxValue(const QString &text);
};
