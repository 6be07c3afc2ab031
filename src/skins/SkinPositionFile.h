#pragma once

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QString>

#include <optional>

// Reads a skin's position.txt (code page 932, one "key=value" a line) and checks that it is
// complete, so that a skin is either applied whole or not at all.
class SkinPositionFile
{
public:
    struct Result {
        // False when a line is blank, a place is malformed or FontColor is missing or bad.
        bool complete = false;
        // What is wrong, for the log; empty when complete.
        QString problem;
        // The places the file gives; a key the file lacks keeps the widget's place.
        std::optional<QPoint> powerSource;
        std::optional<QPoint> batteryStatus;
        std::optional<QPoint> batteryTime;
        std::optional<QPoint> progressBar;
        // The last FontColor line's colour.
        QColor fontColor;
    };

    static Result read(const QByteArray &bytes);
    // One to six hex digits read as 0xBBGGRR (red in the lowest byte); nothing when the
    // text is not that.
    static std::optional<QColor> fontColor(const QString &hex);
    // "x,y" with two whole numbers from -32767 to 32767; further fields are ignored.
    static std::optional<QPoint> place(const QString &value);
};
