#include "skins/SkinFolderList.h"

#include <QDir>

QStringList SkinFolderList::list(const QString &skinFolder)
{
    QStringList names;
    // Hidden entries are left out by not asking for QDir::Hidden.
    const QStringList entries =
        QDir(skinFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : entries) {
        if (!name.startsWith(u'.'))
            names.append(name);
    }
    return names;
}
