/*
 * Checks how skin names are collected from one folder or from several, and which folder a given
 * name belongs to. The tests build real directories in a temporary folder that is removed when
 * each test ends. With several folders the order matters: an earlier folder takes precedence over
 * a later one, both in the list and in folderOf.
 */
#include "skins/SkinFolderList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_skin_folder_list : public QObject
{
    Q_OBJECT
private slots:
    void foldersOnly();
    void missingFolderListsNothing();
    void severalFolders_data();
    void severalFolders();
};

void tst_skin_folder_list::foldersOnly()
{
    QTemporaryDir dir;
    QDir root(dir.path());
    // Names that start with a dot are left out, as are plain files, whether their own name starts
    // with a dot or not.
    for (const char *name : {"alpha", ".svn", "beta", ".hidden"})
        QVERIFY(root.mkdir(QString::fromLatin1(name)));
    QFile readme(root.filePath(QStringLiteral("readme.txt")));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.close();
    QFile hiddenFile(root.filePath(QStringLiteral(".face.bmp")));
    QVERIFY(hiddenFile.open(QIODevice::WriteOnly));
    hiddenFile.close();

    QStringList names = SkinFolderList::list(dir.path());
    // Sorted here so that this test does not depend on the order in which the folder is read.
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral("alpha"), QStringLiteral("beta")}));
}

void tst_skin_folder_list::missingFolderListsNothing()
{
    QTemporaryDir dir;
    // The skin folder is never created inside the temporary one, and the result is an empty list,
    // not a failure.
    QVERIFY(SkinFolderList::list(dir.filePath(QStringLiteral("skin"))).isEmpty());
}

void tst_skin_folder_list::severalFolders_data()
{
    // Each folder's skins as "folder/name"; the user's folder comes first.
    QTest::addColumn<QStringList>("skins");
    QTest::addColumn<QStringList>("listed");
    // The name to look up, and in the next column the folder that folderOf must return for it: the
    // one that holds the skin, not the skin's own path.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");

    const QStringList shipped{QStringLiteral("shipped/night"), QStringLiteral("shipped/sakura")};
    QTest::newRow("no skin of the user's")
        << shipped << QStringList{QStringLiteral("night"), QStringLiteral("sakura")}
        << QStringLiteral("night") << QStringLiteral("shipped");
    QTest::newRow("a user skin of its own name, listed first")
        << (QStringList{QStringLiteral("user/mine")} + shipped)
        << QStringList{QStringLiteral("mine"), QStringLiteral("night"), QStringLiteral("sakura")}
        << QStringLiteral("mine") << QStringLiteral("user");
    // Both folders hold night. The list drops the second one, and folderOf stops at the user's.
    QTest::newRow("the user's skin wins a name clash, listed once")
        << (QStringList{QStringLiteral("user/night")} + shipped)
        << QStringList{QStringLiteral("night"), QStringLiteral("sakura")} << QStringLiteral("night")
        << QStringLiteral("user");
    QTest::newRow("a shipped skin beside the user's")
        << (QStringList{QStringLiteral("user/night")} + shipped)
        << QStringList{QStringLiteral("night"), QStringLiteral("sakura")}
        << QStringLiteral("sakura") << QStringLiteral("shipped");
    // The folder .night is not a skin called night, so the lookup goes on to the shipped one.
    QTest::newRow("a hidden user folder hides nothing")
        << (QStringList{QStringLiteral("user/.night")} + shipped)
        << QStringList{QStringLiteral("night"), QStringLiteral("sakura")} << QStringLiteral("night")
        << QStringLiteral("shipped");
    // folderOf returns a folder even for an unknown name, so its result does not prove that the
    // skin exists.
    QTest::newRow("a name nowhere: the last folder")
        << shipped << QStringList{QStringLiteral("night"), QStringLiteral("sakura")}
        << QStringLiteral("gone") << QStringLiteral("shipped");
}

void tst_skin_folder_list::severalFolders()
{
    QFETCH(QStringList, skins);
    QFETCH(QStringList, listed);
    QFETCH(QString, name);
    QFETCH(QString, folder);

    QTemporaryDir dir;
    for (const QString &skin : skins)
        QVERIFY(QDir().mkpath(dir.filePath(skin)));
    // The user's folder need not exist.
    const QStringList folders{dir.filePath(QStringLiteral("user")),
                              dir.filePath(QStringLiteral("shipped"))};
    // Not sorted this time: the order of the list is part of what is checked.
    QCOMPARE(SkinFolderList::list(folders), listed);
    QCOMPARE(SkinFolderList::folderOf(folders, name), dir.filePath(folder));
}

// Only file system calls are tested, so no application object is needed.
QTEST_APPLESS_MAIN(tst_skin_folder_list)
#include "tst_skin_folder_list.moc"
