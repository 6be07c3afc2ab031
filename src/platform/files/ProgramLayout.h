#pragma once

#include <QString>
#include <QStringList>

// Where the program finds its files. A folder that holds the executable and a
// pomu_sstp.txt is a program folder: the settings file, the message table and the skins
// all lie there. Otherwise the program runs installed: the shipped message table and
// skins come from the data folders (tovarin/ under the XDG data folders, /usr/share/tovarin
// for the package), the settings file is the user's, tovarin/tovarin.ini under the
// configuration folder, where a pomu_sstp.txt of the user's takes the shipped one's
// place, and the user's own skins under the user's data folder are listed first.
class ProgramLayout
{
public:
    // The folders the rule looks at.
    struct Places {
        QString programFolder; // holds the executable
        QString configHome;    // $XDG_CONFIG_HOME, ~/.config by default
        QString dataHome;      // $XDG_DATA_HOME, ~/.local/share by default
        QStringList dataDirs;  // $XDG_DATA_DIRS, most important first
    };
    // The places of this process, from the executable's path and the XDG variables.
    static Places systemPlaces();
    static ProgramLayout resolve(const Places &places);
    // The program-folder layout of folder, whatever it holds.
    static ProgramLayout inFolder(const QString &folder);

    bool installed() const { return m_installed; }
    QString settingsFile() const { return m_settingsFile; }
    QString messageTableFile() const { return m_messageTableFile; }
    // The folders that hold skin folders, the one whose skin wins a name clash first: the
    // user's, then the shipped ones.
    QStringList skinFolders() const { return m_skinFolders; }
    // What the log says at start: which layout and which folders.
    QString description() const;

private:
    bool m_installed = false;
    QString m_settingsFile;
    QString m_messageTableFile;
    QStringList m_skinFolders;
};
