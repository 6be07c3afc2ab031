#pragma once

#include <QByteArray>
#include <QString>

// Files the program reads are regular files of a bounded size. Anything else at the path (a
// FIFO, a device, a folder, a file grown past its bound) is refused without blocking and
// without reading it, so a stray file can neither hang the program nor fill its memory.
class RegularFile
{
public:
    enum Status {
        Read,
        // Nothing at the path (a dangling symbolic link included).
        Missing,
        NotRegular,
        TooLarge,
        // There, but it cannot be opened or read (permissions, an I/O error).
        Unreadable,
    };

    struct Reading {
        Status status = Missing;
        QByteArray bytes;
        // Why nothing was read, for the log; empty when read.
        QString problem;
        bool ok() const { return status == Read; }
    };

    // The whole file if it is a regular file (symbolic links followed) of at most maxBytes.
    static Reading read(const QString &path, qint64 maxBytes);

    // Why a save must not replace what is at path, following symbolic links as a save does;
    // empty when there is nothing there yet or a regular file.
    static QString replaceProblem(const QString &path);

    // Writes bytes beside the file at path and renames the new file over it: a crash, a kill
    // or a full disk in the middle leaves the previous file whole. Empty when written; else
    // why not (the previous file is then kept).
    static QString replace(const QString &path, const QByteArray &bytes);
};
