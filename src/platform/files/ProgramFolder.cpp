/*
 * Resolves names against the executable's directory, without checking that the files exist.
 */
#include "platform/files/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

QString ProgramFolder::path()
{
    return QCoreApplication::applicationDirPath();
}

QString ProgramFolder::file(const QString &name)
{
    return QDir(path()).filePath(name);
}
