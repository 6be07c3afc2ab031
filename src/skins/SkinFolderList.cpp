/*
 * Lists sub-folders sorted by name within each folder and joins several folders in the order
 * given. folderOf searches with the same listing, so it finds just the names that list would show.
 */
#include "skins/SkinFolderList.h"

#include <QDir>
#include <QFileInfo>

QStringList SkinFolderList::list(const QString &skinFolder)
{
    QStringList names;
    // Hidden entries are left out by not asking for QDir::Hidden.
    const QStringList entries =
        QDir(skinFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : entries) {
        // Windows does not treat a leading dot as hidden, so the name is tested too.
        if (!name.startsWith(u'.'))
            names.append(name);
    }
    return names;
}

QStringList SkinFolderList::list(const QStringList &skinFolders)
{
    QStringList names;
    for (const QString &folder : skinFolders) {
        for (const QString &name : list(folder)) {
            // The comparison is case-sensitive: "Blue" and "blue" are both kept.
            if (!names.contains(name))
                names.append(name);
        }
    }
    return names;
}

QString SkinFolderList::folderOf(const QStringList &skinFolders, const QString &name)
{
    for (const QString &folder : skinFolders) {
        if (!name.isEmpty() && list(folder).contains(name))
            return folder;
    }
    return skinFolders.isEmpty() ? QString() : skinFolders.last();
}
