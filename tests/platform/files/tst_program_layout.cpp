/*
 * Checks how ProgramLayout picks between a program folder, which keeps its files beside the
 * executable, and an installed program, whose files are spread over the user's and the system's
 * folders. A row lists the entries to create and the paths to expect, both relative to a temporary
 * root; places() and lay() turn them into real folders, and resolve() is then asked for its
 * answer. The skin folders it returns are passed on to SkinFolderList, so the order of that list
 * is tested by its effect too. The remaining tests cover a folder given outright, the description
 * text and the XDG variables.
 */
#include "platform/files/ProgramLayout.h"
#include "skins/SkinFolderList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// The rule between the two layouts, on a scratch tree: bin/ holds the executable, config/
// and data/ are the user's folders, sys1/ and sys2/ the system data folders.
class TestProgramLayout : public QObject
{
    Q_OBJECT

    static ProgramLayout::Places places(const QTemporaryDir &root)
    {
        // The fields are filled by position: program folder, config home, data home, then the
        // system data folders in order of precedence, sys1 before sys2.
        return {root.filePath(QStringLiteral("bin")),
                root.filePath(QStringLiteral("config")),
                root.filePath(QStringLiteral("data")),
                {root.filePath(QStringLiteral("sys1")), root.filePath(QStringLiteral("sys2"))}};
    }

    // Entries ending in "/" are folders, the others files.
    static void lay(const QTemporaryDir &root, const QStringList &entries)
    {
        // QVERIFY leaves the function with a plain return when it fails, which is why this helper
        // returns void.
        for (const QString &entry : entries) {
            const QString path = root.filePath(entry);
            if (entry.endsWith(u'/')) {
                QVERIFY(QDir().mkpath(path));
            } else {
                // Opening a file for writing does not create its parent folders, so they are made
                // first. The file stays empty: the layout tests need it to exist, not to hold
                // anything.
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
    }

private slots:
    void rule_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("skinFolders");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("skinFolder");

        // The shipped files lie in sys2, the second data folder, so a row can put something into
        // sys1 and see it take precedence.
        const QStringList shipped{QStringLiteral("sys2/tovarin/pomu_sstp.txt"),
                                  QStringLiteral("sys2/tovarin/skin/night/"),
                                  QStringLiteral("sys2/tovarin/skin/sakura/")};
        // The user's skin folder is expected first even in rows that never create it, whereas sys1
        // is left out as long as it has no skin folder.
        const QStringList installedSkins{QStringLiteral("data/tovarin/skin"),
                                         QStringLiteral("sys2/tovarin/skin")};
        // No row creates this file: the settings path is named whether or not the file exists yet.
        const QString userSettings = QStringLiteral("config/tovarin/tovarin.ini");

        // The same names also lie in config/, data/ and sys2/, so a lookup that strayed out of
        // bin/ would show up in the table path or the skin list.
        QTest::newRow("program folder: user files are not looked at")
            << (QStringList{QStringLiteral("bin/pomu_sstp.txt"), QStringLiteral("bin/skin/night/"),
                            QStringLiteral("config/tovarin/pomu_sstp.txt"),
                            QStringLiteral("data/tovarin/skin/night/")} +
                shipped)
            << false << QStringLiteral("bin/tovarin.ini") << QStringLiteral("bin/pomu_sstp.txt")
            << QStringList{QStringLiteral("bin/skin")} << QStringLiteral("night")
            << QStringLiteral("bin/skin");
        // Settings alone must not switch the layout: the expected settings file is still the one
        // under config/, not the one lying in bin/.
        QTest::newRow("a settings file beside the executable makes no program folder")
            << (QStringList{QStringLiteral("bin/tovarin.ini")} + shipped) << true << userSettings
            << QStringLiteral("sys2/tovarin/pomu_sstp.txt") << installedSkins
            << QStringLiteral("night") << QStringLiteral("sys2/tovarin/skin");
        // With nothing of the user's present, "sakura" is missed in data/ and found in sys2/.
        QTest::newRow("installed, first start: shipped files only")
            << shipped << true << userSettings << QStringLiteral("sys2/tovarin/pomu_sstp.txt")
            << installedSkins << QStringLiteral("sakura") << QStringLiteral("sys2/tovarin/skin");
        // Only the table moves to config/; the settings path and the skin folders are the same as
        // without it.
        QTest::newRow("installed: the user's message table replaces the shipped one")
            << (QStringList{QStringLiteral("config/tovarin/pomu_sstp.txt")} + shipped) << true
            << userSettings << QStringLiteral("config/tovarin/pomu_sstp.txt") << installedSkins
            << QStringLiteral("night") << QStringLiteral("sys2/tovarin/skin");
        QTest::newRow("installed: a user skin of its own name")
            << (QStringList{QStringLiteral("data/tovarin/skin/mine/")} + shipped) << true
            << userSettings << QStringLiteral("sys2/tovarin/pomu_sstp.txt") << installedSkins
            << QStringLiteral("mine") << QStringLiteral("data/tovarin/skin");
        // A user skin folder that exists but lacks the wanted skin does not end the search: data/
        // has "mine" alone, so "sakura" comes from sys2/.
        QTest::newRow("installed: a shipped skin beside a user skin")
            << (QStringList{QStringLiteral("data/tovarin/skin/mine/")} + shipped) << true
            << userSettings << QStringLiteral("sys2/tovarin/pomu_sstp.txt") << installedSkins
            << QStringLiteral("sakura") << QStringLiteral("sys2/tovarin/skin");
        // Both data/ and sys2/ hold "night"; the first folder of the list wins.
        QTest::newRow("installed: the user's skin wins a name clash")
            << (QStringList{QStringLiteral("data/tovarin/skin/night/")} + shipped) << true
            << userSettings << QStringLiteral("sys2/tovarin/pomu_sstp.txt") << installedSkins
            << QStringLiteral("night") << QStringLiteral("data/tovarin/skin");
        // When no folder holds the name, the answer is still a path and not an empty string: here
        // sys2's skin folder, the last of the list.
        QTest::newRow("installed: a skin nowhere names the shipped folder")
            << shipped << true << userSettings << QStringLiteral("sys2/tovarin/pomu_sstp.txt")
            << installedSkins << QStringLiteral("gone") << QStringLiteral("sys2/tovarin/skin");
        // Table and skins are looked up separately. sys1 has a skin folder but no table, so it
        // joins the skin list while the table still comes from sys2.
        QTest::newRow("installed: each shipped file from the first data folder holding it")
            << (QStringList{QStringLiteral("sys1/tovarin/skin/extra/")} + shipped) << true
            << userSettings << QStringLiteral("sys2/tovarin/pomu_sstp.txt")
            << QStringList{QStringLiteral("data/tovarin/skin"), QStringLiteral("sys1/tovarin/skin"),
                           QStringLiteral("sys2/tovarin/skin")}
            << QStringLiteral("night") << QStringLiteral("sys2/tovarin/skin");
        QTest::newRow("installed: an earlier data folder wins a skin name clash")
            << (QStringList{QStringLiteral("sys1/tovarin/skin/night/"),
                            QStringLiteral("sys1/tovarin/pomu_sstp.txt")} +
                shipped)
            << true << userSettings << QStringLiteral("sys1/tovarin/pomu_sstp.txt")
            << QStringList{QStringLiteral("data/tovarin/skin"), QStringLiteral("sys1/tovarin/skin"),
                           QStringLiteral("sys2/tovarin/skin")}
            << QStringLiteral("night") << QStringLiteral("sys1/tovarin/skin");
        // With no shipped file to find, sys1 stands in as the first data folder, for the table as
        // well as for the skins, so callers get a usable path to name.
        QTest::newRow("installed, nothing shipped: the first data folder is named")
            << QStringList() << true << userSettings << QStringLiteral("sys1/tovarin/pomu_sstp.txt")
            << QStringList{QStringLiteral("data/tovarin/skin"), QStringLiteral("sys1/tovarin/skin")}
            << QStringLiteral("night") << QStringLiteral("sys1/tovarin/skin");
    }

    void rule()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, installed);
        QFETCH(QString, settings);
        QFETCH(QString, table);
        QFETCH(QStringList, skinFolders);
        QFETCH(QString, skin);
        QFETCH(QString, skinFolder);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Made here because rows without a bin/ entry would otherwise have no program folder on
        // disk.
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("bin"))));
        lay(root, entries);

        const ProgramLayout layout = ProgramLayout::resolve(places(root));
        QCOMPARE(layout.installed(), installed);
        QCOMPARE(layout.settingsFile(), root.filePath(settings));
        QCOMPARE(layout.messageTableFile(), root.filePath(table));
        // The rows hold relative paths, as the root is not known until the test runs. QCOMPARE on
        // the lists checks the order as well as the content.
        QStringList folders;
        for (const QString &folder : skinFolders)
            folders.append(root.filePath(folder));
        QCOMPARE(layout.skinFolders(), folders);
        // The folder a skin of that name is read from, as the skins take it.
        QCOMPARE(SkinFolderList::folderOf(layout.skinFolders(), skin), root.filePath(skinFolder));
    }

    void folderGivenIsAProgramFolder()
    {
        // Whatever it holds: the tests' program folders start empty.
        QTemporaryDir root;
        // Nothing is created in the root. Going by its content, resolve() would call this
        // installed; inFolder() does not look.
        const ProgramLayout layout = ProgramLayout::inFolder(root.path());
        QVERIFY(!layout.installed());
        QCOMPARE(layout.settingsFile(), root.filePath(QStringLiteral("tovarin.ini")));
        QCOMPARE(layout.messageTableFile(), root.filePath(QStringLiteral("pomu_sstp.txt")));
        QCOMPARE(layout.skinFolders(), QStringList{root.filePath(QStringLiteral("skin"))});
    }

    void descriptionNamesLayoutAndFolders_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("kind");
        // The message table on its own is enough to make bin/ a program folder; no skin folder is
        // needed.
        QTest::newRow("program folder")
            << QStringList{QStringLiteral("bin/pomu_sstp.txt")} << QStringLiteral("program folder");
        QTest::newRow("installed") << QStringList() << QStringLiteral("installed");
    }

    void descriptionNamesLayoutAndFolders()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, kind);
        QTemporaryDir root;
        lay(root, entries);
        const ProgramLayout layout = ProgramLayout::resolve(places(root));
        const QString text = layout.description();
        // Including the line end in the prefix makes sure that nothing follows the kind on the
        // first line.
        QVERIFY2(text.startsWith(QStringLiteral("Layout: ") + kind + QStringLiteral("\r\n")),
                 qPrintable(text));
        QVERIFY(text.contains(layout.settingsFile()));
        QVERIFY(text.contains(layout.messageTableFile()));
        for (const QString &folder : layout.skinFolders())
            QVERIFY(text.contains(folder));
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    }

    void systemPlacesFollowTheXdgVariables()
    {
        QTemporaryDir root;
        // These settings last for the rest of the process. The other tests hand their own places
        // to resolve(), so they do not depend on them.
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", (root.filePath(QStringLiteral("sys1")) + u':' +
                                  root.filePath(QStringLiteral("sys2")))
                                     .toLocal8Bit());
        // None of the folders named in the variables exist here, so the places must come from the
        // variables alone. The order sys1, sys2 has to survive the split at the colon.
        const ProgramLayout::Places got = ProgramLayout::systemPlaces();
        QCOMPARE(got.programFolder, QCoreApplication::applicationDirPath());
        QCOMPARE(got.configHome, root.filePath(QStringLiteral("config")));
        QCOMPARE(got.dataHome, root.filePath(QStringLiteral("data")));
        QCOMPARE(got.dataDirs, places(root).dataDirs);
    }
};

// An application object is needed, as applicationDirPath() relies on one.
QTEST_MAIN(TestProgramLayout)
#include "tst_program_layout.moc"
