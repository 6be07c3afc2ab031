#include "skins/SkinFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool SkinFolder::isSingleFolderName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\');
}

SkinFolder::Contents SkinFolder::read(const QString &skinPath, const QString &name)
{
    Contents skin;
    if (!isSingleFolderName(name)) {
        skin.problem = QStringLiteral("the name is not a single folder name");
        return skin;
    }
    const QDir folder(skinPath + u'/' + name);

    if (!skin.face.load(folder.filePath(QStringLiteral("face.bmp")))) {
        skin.problem = QStringLiteral("face.bmp is missing or unreadable");
        return skin;
    }

    QFile position(folder.filePath(QStringLiteral("position.txt")));
    if (!position.open(QIODevice::ReadOnly)) {
        skin.problem = QStringLiteral("position.txt is missing or unreadable");
        return skin;
    }
    const QByteArray bytes = position.readAll();
    position.close();
    skin.position = SkinPositionFile::read(bytes);
    if (!skin.position.complete) {
        skin.problem = skin.position.problem;
        return skin;
    }

    const QString barFile = folder.filePath(QStringLiteral("progressbar.bmp"));
    if (QFileInfo::exists(barFile) && !skin.bar.load(barFile)) {
        skin.problem = QStringLiteral("progressbar.bmp is unreadable");
        return skin;
    }
    skin.complete = true;
    return skin;
}
