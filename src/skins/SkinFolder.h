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

    // name: a skin folder's name inside skinPath; a path is refused, so that a skin name
    // never leads outside the skin folder.
    static Contents read(const QString &skinPath, const QString &name);
    static bool isSingleFolderName(const QString &name);
};
