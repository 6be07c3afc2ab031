/*
 * Fills a program folder for tests, optionally with a copy of the shipped files, and writes and
 * reads single files in it by relative name.
 */
#include "ProgramFolderFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

ProgramFolderFixture::ProgramFolderFixture(bool withShippedFiles)
{
    if (!withShippedFiles)
        return;
    const QString source = QStringLiteral(TOVARIN_SOURCE_DIR "/resources/program");
    // Includes hidden files and subfolders.
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = QDir(source).relativeFilePath(from);
        // QFile::copy() creates no folders, so the target's folder is made first.
        QDir().mkpath(QFileInfo(file(relative)).path());
        QFile::copy(from, file(relative));
    }
}

void ProgramFolderFixture::write(const QString &name, const QByteArray &bytes) const
{
    QDir().mkpath(QFileInfo(file(name)).path());
    QFile out(file(name));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(bytes);
}

QByteArray ProgramFolderFixture::read(const QString &name) const
{
    QFile in(file(name));
    // A file that cannot be opened reads as empty, just like an empty one.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}
