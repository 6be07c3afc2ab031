#include "skins/SkinFolder.h"

#include "platform/files/RegularFile.h"

#include <QDir>

bool SkinFolder::isSingleFolderName(const QString &name)
{
    // Both kinds of separator are refused, so "a/b" and "a\b" fail on every platform.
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

    QString problem = loadPicture(folder.filePath(QStringLiteral("face.bmp")), skin.face);
    if (!problem.isEmpty()) {
        skin.problem = QStringLiteral("face.bmp: ") + problem;
        return skin;
    }

    const RegularFile::Reading position =
        RegularFile::read(folder.filePath(QStringLiteral("position.txt")), kMaxPositionBytes);
    if (!position.ok()) {
        skin.problem = QStringLiteral("position.txt: ") + position.problem;
        return skin;
    }
    skin.position = SkinPositionFile::read(position.bytes);
    if (!skin.position.complete) {
        skin.problem = skin.position.problem;
        return skin;
    }

    const QString barFile = folder.filePath(QStringLiteral("progressbar.bmp"));
    bool noBar = false;
    problem = loadPicture(barFile, skin.bar, &noBar);
    // noBar lets a missing bar through, and skin.bar then stays null. A bar that is there but
    // cannot be read refuses the whole skin.
    if (!problem.isEmpty() && !noBar) {
        skin.problem = QStringLiteral("progressbar.bmp: ") + problem;
        return skin;
    }
    skin.complete = true;
    return skin;
}

QString SkinFolder::loadPicture(const QString &path, QPixmap &picture, bool *missing)
{
    // Cleared first, so that a failed read does not leave the caller's earlier picture in place.
    picture = QPixmap();
    // Read through the bound first: a picture loaded by its path would wait for ever on a
    // FIFO and read a device to its end.
    const RegularFile::Reading file = RegularFile::read(path, kMaxPictureBytes);
    if (missing)
        *missing = file.status == RegularFile::Missing;
    if (!file.ok())
        return file.problem;
    if (!picture.loadFromData(file.bytes))
        return QStringLiteral("not a picture that can be read");
    return QString();
}
