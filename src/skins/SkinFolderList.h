#pragma once

#include <QString>
#include <QStringList>

// The skins in a skin folder: its sub-folders, without hidden ones and without names
// beginning with "."; files are no skins. A missing folder holds no skins.
class SkinFolderList
{
public:
    static QStringList list(const QString &skinFolder);
};
