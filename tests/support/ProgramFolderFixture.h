#pragma once

#include <QTemporaryDir>

// A program folder of the test's own, as an installed program has it, optionally with the
// shipped message table and skins copied in.
class ProgramFolderFixture
{
public:
    explicit ProgramFolderFixture(bool withShippedFiles = false);

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Writes bytes to a file in the folder, creating sub-folders.
    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir m_dir;
};
