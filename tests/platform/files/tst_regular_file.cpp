/*
 * Checks that RegularFile reads a file only if it is a regular one within a size bound, and that
 * it says why another path cannot be read or replaced. A row names a Thing, make() puts it at the
 * path "file" in a fresh temporary folder, and the test compares status, bytes and problem text.
 * Links are followed, so what counts is the thing at their end. The read and replace tables share
 * the things but differ in their verdicts: a missing file is a problem for reading and none for
 * replacing.
 */
#include "platform/files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

// Needed for a table column of this type. The macro has to stand at global scope, so the one for
// Thing comes after its namespace is closed.
Q_DECLARE_METATYPE(RegularFile::Status)

namespace {

// The "past the bound" row spells this number out in its expected text, so the two change
// together.
constexpr qint64 kBound = 1000;

// What stands at the path a row reads, made in the row's own folder.
enum class Thing {
    Nothing,
    File,
    FileOfBoundPlusOne,
    Folder,
    Fifo,
    LinkToDevZero,
    LinkToFile,
    // Such a link exists itself while its target does not, so a check that does not follow links
    // would see something here.
    DanglingLink,
    FileWithoutPermissions,
};

} // namespace

Q_DECLARE_METATYPE(Thing)

class tst_regular_file : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void fileAtTheBoundIsRead();
    void replaceProblem_data();
    void replaceProblem();

private:
    static void make(const QString &path, Thing thing);
};

void tst_regular_file::make(const QString &path, Thing thing)
{
    // Link targets are made beside the path under other names, so they vanish with the row's
    // temporary folder.
    const QString dir = QFileInfo(path).path();
    // Returns nothing, as QVERIFY needs. The file is closed when the lambda ends, so the bytes are
    // on disk before anyone reads them.
    auto writeFile = [](const QString &at, const QByteArray &bytes) {
        QFile file(at);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    switch (thing) {
    case Thing::Nothing:
        break;
    case Thing::File:
        writeFile(path, "key=value\r\n");
        break;
    case Thing::FileOfBoundPlusOne:
        // One byte too many: 1001 bytes against a bound of 1000.
        writeFile(path, QByteArray(kBound + 1, 'x'));
        break;
    case Thing::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    case Thing::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        break;
    case Thing::LinkToDevZero:
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case Thing::LinkToFile:
        writeFile(dir + QStringLiteral("/target"), "key=value\r\n");
        QVERIFY(QFile::link(dir + QStringLiteral("/target"), path));
        break;
    case Thing::DanglingLink:
        QVERIFY(QFile::link(dir + QStringLiteral("/nowhere"), path));
        break;
    case Thing::FileWithoutPermissions:
        // Written before the permissions are taken away, since opening it for writing afterwards
        // would be refused.
        writeFile(path, "key=value\r\n");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0), 0);
        break;
    }
}

void tst_regular_file::read_data()
{
    QTest::addColumn<Thing>("thing");
    QTest::addColumn<RegularFile::Status>("status");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");

    const QByteArray content = "key=value\r\n";
    QTest::newRow("regular file") << Thing::File << RegularFile::Read << content << "";
    QTest::newRow("link to a regular file")
        << Thing::LinkToFile << RegularFile::Read << content << "";
    QTest::newRow("nothing") << Thing::Nothing << RegularFile::Missing << QByteArray()
                             << "No such file or directory";
    // Same result as for nothing at all, because the link is followed to a target that is not
    // there.
    QTest::newRow("dangling link") << Thing::DanglingLink << RegularFile::Missing << QByteArray()
                                   << "No such file or directory";
    // The bytes are expected empty: a file that is too large is not handed over cut down to the
    // bound.
    QTest::newRow("past the bound") << Thing::FileOfBoundPlusOne << RegularFile::TooLarge
                                    << QByteArray() << "larger than 1000 bytes";
    QTest::newRow("folder") << Thing::Folder << RegularFile::NotRegular << QByteArray()
                            << "not a regular file but a folder";
    // Opening it for reading would wait for a writer for ever.
    QTest::newRow("FIFO") << Thing::Fifo << RegularFile::NotRegular << QByteArray()
                          << "not a regular file but a FIFO";
    // Reading it would never end.
    QTest::newRow("link to /dev/zero")
        << Thing::LinkToDevZero << RegularFile::NotRegular << QByteArray()
        << "not a regular file but a character device";
    QTest::newRow("no permissions") << Thing::FileWithoutPermissions << RegularFile::Unreadable
                                    << QByteArray() << "Permission denied";
}

void tst_regular_file::read()
{
    QFETCH(Thing, thing);
    QFETCH(RegularFile::Status, status);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);

    QTemporaryDir dir;
    // Opened by another user: root reads a file without permissions all the same.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString path = dir.filePath(QStringLiteral("file"));
    make(path, thing);
    // The switch is needed only when the tests run as root; another user is refused by the
    // permissions anyway.
    const bool asOther = thing == Thing::FileWithoutPermissions && ::geteuid() == 0;
    if (asOther)
        ::setfsuid(65534);
    const RegularFile::Reading reading = RegularFile::read(path, kBound);
    // Set back before the comparisons: a failing QCOMPARE returns at once and would leave the
    // thread with the other user's file access, also for removing the folder.
    if (asOther)
        ::setfsuid(0);
    QCOMPARE(reading.status, status);
    QCOMPARE(reading.ok(), status == RegularFile::Read);
    QCOMPARE(reading.bytes, bytes);
    QCOMPARE(reading.problem, problem);
}

void tst_regular_file::fileAtTheBoundIsRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kBound, 'x'));
    // Closing writes out what QFile still buffers; without it the read could find fewer than 1000
    // bytes.
    file.close();
    const RegularFile::Reading reading = RegularFile::read(path, kBound);
    QCOMPARE(reading.status, RegularFile::Read);
    QCOMPARE(reading.bytes, QByteArray(kBound, 'x'));
    // A bound of 0 is a real limit and does not mean "no limit".
    QCOMPARE(RegularFile::read(path, 0).status, RegularFile::TooLarge);
}

void tst_regular_file::replaceProblem_data()
{
    QTest::addColumn<Thing>("thing");
    QTest::addColumn<QString>("problem");
    // An empty problem means that the path can be written. Nothing there is fine, as a save
    // creates the file.
    QTest::newRow("nothing yet") << Thing::Nothing << "";
    QTest::newRow("regular file") << Thing::File << "";
    QTest::newRow("link to a regular file") << Thing::LinkToFile << "";
    // Reading reports this as missing, but a save may create the link's target.
    QTest::newRow("dangling link") << Thing::DanglingLink << "";
    QTest::newRow("FIFO") << Thing::Fifo << "not a regular file but a FIFO";
    // A save renames its file over the link's target: /dev/zero itself.
    QTest::newRow("link to /dev/zero")
        << Thing::LinkToDevZero << "not a regular file but a character device";
    QTest::newRow("folder") << Thing::Folder << "not a regular file but a folder";
}

void tst_regular_file::replaceProblem()
{
    QFETCH(Thing, thing);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    make(path, thing);
    QCOMPARE(RegularFile::replaceProblem(path), problem);
}

QTEST_GUILESS_MAIN(tst_regular_file)
#include "tst_regular_file.moc"
