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
};

void tst_skin_folder_list::foldersOnly()
{
    QTemporaryDir dir;
    QDir root(dir.path());
    for (const char *name : {"alpha", ".svn", "beta", ".hidden"})
        QVERIFY(root.mkdir(QString::fromLatin1(name)));
    QFile readme(root.filePath(QStringLiteral("readme.txt")));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.close();
    QFile hiddenFile(root.filePath(QStringLiteral(".face.bmp")));
    QVERIFY(hiddenFile.open(QIODevice::WriteOnly));
    hiddenFile.close();

    QStringList names = SkinFolderList::list(dir.path());
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral("alpha"), QStringLiteral("beta")}));
}

void tst_skin_folder_list::missingFolderListsNothing()
{
    QTemporaryDir dir;
    QVERIFY(SkinFolderList::list(dir.filePath(QStringLiteral("skin"))).isEmpty());
}

QTEST_APPLESS_MAIN(tst_skin_folder_list)
#include "tst_skin_folder_list.moc"
