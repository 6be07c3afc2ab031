#pragma once

#include "messaging/MessageTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// What reading the message table file gave: the texts, and the log entries written for its
// lines, the closing entry included.
struct MessageFileReading {
    MessageTable table;
    QStringList log;
};

// The rules of pomu_sstp.txt: lines of key "=" script, "#" comments, the "*BL*" placeholder.
class MessageTableReader
{
public:
    // A fresh battery life percent, taken once for every placeholder replaced.
    using PercentReading = std::function<int()>;

    static QString startLine();
    static QString endLine();
    // Written in place of the closing entry when the file cannot be read.
    static QString failedLine(const QString &path, const QString &reason);

    // One left-to-right pass: each "*BL*" becomes the percent in decimal; the inserted
    // digits are never scanned again.
    static QString expand(const QString &raw, const PercentReading &percent);

    // Far above any real table (a few KB, lines of a few hundred bytes), and small enough
    // that the longest script it can hold is sent and logged without a noticeable stall.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

    // The file's bytes, in code page 932, with CR LF, LF or CR line ends; a leading UTF-8
    // byte-order mark is skipped and logged.
    static MessageFileReading read(const QByteArray &bytes, const PercentReading &percent);
};
