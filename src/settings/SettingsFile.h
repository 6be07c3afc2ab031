#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The settings file tovarin.ini: fourteen "key=value" lines in code page 932 with CR LF.
// Pure rules: composing the file from values and reading a file into the entries to apply.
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

    // Everything a save writes, as it stands in the windows at that moment.
    struct Values {
        float windowPositionLeft = 0; // twips
        float windowPositionTop = 0;  // twips
        QString samplingTime;
        int allwaysOnTop = 0;
        QString batteryFull;
        QString batteryMedium;
        QString batteryLower;
        QString batteryDone;
        QString backPicture;
        QString pomuIP;
        QString pomuPort;
        QString pomuSender;
        int pomuDesc = 0;
        int pomuTalk = 0;
    };

    // One line to apply, in file order.
    struct Entry {
        Key key;
        // The value as written.
        QString text;
        // Positions in twips, the sampling interval in ms, check-box values.
        double number = 0;
        // False only for a sampling time the timer cannot take: its text still goes into the
        // text box, the interval is left alone, and reading ends there.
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
    // True for the keys whose value goes into a text box.
    static bool isTextBox(Key key);
    static std::optional<Key> keyFromName(const QString &name);

    static QByteArray compose(const Values &values);
    // Reads the lines in order up to the first one that cannot be applied.
    static Reading read(const QByteArray &bytes);

    // A position in twips as written: the shortest text that reads back as the same float.
    static QString formatPosition(float twips);
    static std::optional<float> parsePosition(const QString &text);
    // The interval the sampling timer takes for a text (0 to 65535 ms), if any.
    static std::optional<int> samplingInterval(const QString &text);
    // A check box's value (0, 1 or 2) for a text, if any.
    static std::optional<int> checkBoxValue(const QString &text);
};
