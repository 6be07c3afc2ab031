#pragma once

#include "skins/SkinPositionFile.h"

#include <QPixmap>
#include <QString>

// One skin folder read whole: its face, its layout file and its own bar picture if it has
// one. A skin is applied only when all of it could be read.
class SkinFolder
{
public:
    struct Contents {
        bool complete = false;
        // What is wrong, for the log; empty when complete.
        QString problem;
        QPixmap face;
        // Null when the skin brings no bar picture of its own.
        QPixmap bar;
        SkinPositionFile::Result position;
    };

    // Far above any real file: a skin's layout is a few short lines, and a 32-bit picture
    // the size of a 3840 x 2160 screen is under 32 MiB.
    static constexpr qint64 kMaxPositionBytes = 64 * 1024;
    static constexpr qint64 kMaxPictureBytes = 32 * 1024 * 1024;

    // name: a skin folder's name inside skinPath; a path is refused, so that a skin name
    // never leads outside the skin folder.
    static Contents read(const QString &skinPath, const QString &name);
    static bool isSingleFolderName(const QString &name);
    // Loads a picture file within its bound; what is wrong, or empty when it is loaded.
    // missing tells a file that is not there from one that is refused.
    static QString loadPicture(const QString &path, QPixmap &picture, bool *missing = nullptr);
};
