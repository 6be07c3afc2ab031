/*
 * Works out the settings file, message table and skin folders from a set of base folders.
 * systemPlaces() gathers those folders from the process, and resolve() turns them into a layout by
 * testing what exists on disk. Since resolve() takes the folders as an argument, it can be run on
 * other folders than the real ones. Nothing is created here, so a returned path may name something
 * that does not exist yet.
 */
#include "platform/files/ProgramLayout.h"

#include "platform/files/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kMessageTable = QStringLiteral("pomu_sstp.txt");
const QString kSettings = QStringLiteral("tovarin.ini");
const QString kSkins = QStringLiteral("skin");
const QString kName = QStringLiteral("tovarin");

QString in(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}
} // namespace

ProgramLayout::Places ProgramLayout::systemPlaces()
{
    Places places;
    places.programFolder = ProgramFolder::path();
    places.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    places.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The generic data locations are the user's data folder followed by $XDG_DATA_DIRS.
    places.dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // Left in, the user's own skin folder would be listed a second time among the shipped ones.
    places.dataDirs.removeAll(places.dataHome);
    return places;
}

ProgramLayout ProgramLayout::resolve(const Places &places)
{
    // The message table alone decides; a settings file or skin folder beside the executable does
    // not count.
    if (QFileInfo::exists(in(places.programFolder, kMessageTable)))
        return inFolder(places.programFolder);

    ProgramLayout layout;

    layout.m_installed = true;
    // Each shipped file is looked up through the data folders, the first that holds it
    // wins; skins are gathered from all of them. Where none holds anything, the first
    // data folder is named, so that the log says where the files were expected.
    QStringList shipped;
    // With /usr/local/share and /usr/share this gives /usr/local/share/tovarin, then
    // /usr/share/tovarin.
    for (const QString &dir : places.dataDirs)
        shipped.append(in(dir, kName));
    if (shipped.isEmpty())
        shipped.append(in(QStringLiteral("/usr/share"), kName));

    const QString config = in(places.configHome, kName);
    layout.m_settingsFile = in(config, kSettings);
    layout.m_messageTableFile = in(config, kMessageTable);
    if (!QFileInfo::exists(layout.m_messageTableFile)) {
        // The first folder is the fallback if the loop finds no table; shipped is never empty
        // here, so first() is valid.
        layout.m_messageTableFile = in(shipped.first(), kMessageTable);
        for (const QString &dir : shipped) {
            if (QFileInfo::exists(in(dir, kMessageTable))) {
                layout.m_messageTableFile = in(dir, kMessageTable);
                break;
            }
        }
    }
    layout.m_skinFolders = {in(in(places.dataHome, kName), kSkins)};
    for (const QString &dir : shipped) {
        if (QFileInfo(in(dir, kSkins)).isDir())
            layout.m_skinFolders.append(in(dir, kSkins));
    }
    // A size of one means only the user's folder was added, which happens without checking that it
    // exists.
    if (layout.m_skinFolders.size() == 1)
        layout.m_skinFolders.append(in(shipped.first(), kSkins));
    return layout;
}

ProgramLayout ProgramLayout::inFolder(const QString &folder)
{
    ProgramLayout layout;
    layout.m_settingsFile = in(folder, kSettings);
    layout.m_messageTableFile = in(folder, kMessageTable);
    layout.m_skinFolders = {in(folder, kSkins)};
    return layout;
}

QString ProgramLayout::description() const
{
    // One arg() call fills all four places in a single pass, so a "%1" inside a path stays as it
    // is.
    return QStringLiteral("Layout: %1\r\n  settings file: %2\r\n  message table: %3\r\n"
                          "  skin folders: %4\r\n")
        .arg(m_installed ? QStringLiteral("installed") : QStringLiteral("program folder"),
             m_settingsFile, m_messageTableFile, m_skinFolders.join(QStringLiteral(", ")));
}
