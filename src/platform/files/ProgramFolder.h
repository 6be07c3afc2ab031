#pragma once

#include <QString>

// The folder that holds the program file: the settings file, the message table and the
// skins lie there.
class ProgramFolder
{
public:
    static QString path();
    // A file or folder name in the program folder.
    static QString file(const QString &name);
};
