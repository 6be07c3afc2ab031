#pragma once

#include <QString>
#include <QStringList>

// The skins in a skin folder: its sub-folders, without hidden ones and without names
// beginning with "."; files are no skins. A missing folder holds no skins.
class SkinFolderList
{
public:
    static QStringList list(const QString &skinFolder);
    // The skins of several skin folders, the first folder's first; a name is listed once,
    // for the first folder that holds it.
    static QStringList list(const QStringList &skinFolders);
    // The first of skinFolders that holds a skin folder name (it wins a name clash); the
    // last of them when none does.
    static QString folderOf(const QStringList &skinFolders, const QString &name);
};
