/*
 * Checks SupplyAttribute, which reads one small text file in a power supply's folder and can keep
 * it open between reads. Temporary folders named BAT0 stand in for the real ones, and the files in
 * them are rewritten, replaced, removed or swapped for a FIFO between reads by the same object. A
 * read gives a value, reports the file missing while its folder is still there, or reports the
 * folder gone. The count from opens() shows whether the held file was used again.
 */
#include "platform/powersource/SupplyAttribute.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>

#include <cstdio>
#include <sys/stat.h>

namespace {

// Ends the text with a line feed, as sysfs does; the tests expect values without it. Truncating
// keeps the same file at the path, so a reader holding it open sees the new text.
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content + '\n');
}

} // namespace

class tst_supply_attribute : public QObject
{
    Q_OBJECT
private slots:
    void readsTheFileAgainFromItsStart();
    void followsAFileReplacedAtItsPath();
    void missingFileAndGoneFolder();
    void fifoIsNoAttribute();
    void longValueReadsWhole();
};

void tst_supply_attribute::readsTheFileAgainFromItsStart()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("BAT0")));
    const QByteArray folder = QFile::encodeName(root.filePath(QStringLiteral("BAT0")));
    write(root.filePath(QStringLiteral("BAT0/capacity")), "100");
    SupplyAttribute capacity(folder, "capacity");
    QByteArray value;
    QCOMPARE(capacity.read(value), SupplyAttribute::Read::Value);
    QCOMPARE(value, QByteArray("100"));
    // Shorter text rewritten in place: nothing of the longer one is left.
    write(root.filePath(QStringLiteral("BAT0/capacity")), "7");
    QCOMPARE(capacity.read(value), SupplyAttribute::Read::Value);
    QCOMPARE(value, QByteArray("7"));
    // Still one open after two reads: the second went back to the start of the held file. Reading
    // on from where the first stopped would find nothing.
    QCOMPARE(capacity.opens(), 1);
}

void tst_supply_attribute::followsAFileReplacedAtItsPath()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("BAT0")));
    const QByteArray folder = QFile::encodeName(root.filePath(QStringLiteral("BAT0")));
    const QString path = root.filePath(QStringLiteral("BAT0/status"));
    write(path, "Discharging");
    SupplyAttribute status(folder, "status");
    QByteArray value;
    QCOMPARE(status.read(value), SupplyAttribute::Read::Value);
    // The new text goes into a second file that is then renamed over the first. The held file
    // would still say "Discharging", so the object has to notice that the path leads elsewhere.
    write(path + QStringLiteral(".new"), "Charging");
    // std::rename replaces an existing target, which QFile::rename refuses to do.
    QVERIFY(std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                        QFile::encodeName(path).constData()) == 0);
    QCOMPARE(status.read(value), SupplyAttribute::Read::Value);
    QCOMPARE(value, QByteArray("Charging"));
    // One open for the old file and one for its replacement.
    QCOMPARE(status.opens(), 2);
}

void tst_supply_attribute::missingFileAndGoneFolder()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("BAT0")));
    const QByteArray folder = QFile::encodeName(root.filePath(QStringLiteral("BAT0")));
    const QString path = root.filePath(QStringLiteral("BAT0/energy_now"));
    SupplyAttribute energy(folder, "energy_now");
    // A marker: a read that finds no file must leave the caller's value alone.
    QByteArray value = "kept";
    QCOMPARE(energy.read(value), SupplyAttribute::Read::Missing);
    QCOMPARE(value, QByteArray("kept"));
    // A file that comes is read from then on.
    write(path, "1000");
    // The same object recovers by itself; an earlier miss is not remembered.
    QCOMPARE(energy.read(value), SupplyAttribute::Read::Value);
    QCOMPARE(value, QByteArray("1000"));
    // Removed while open: missing while its folder is there, gone with it.
    QVERIFY(QFile::remove(path));
    QCOMPARE(energy.read(value), SupplyAttribute::Read::Missing);
    write(path, "900");
    QCOMPARE(energy.read(value), SupplyAttribute::Read::Value);
    // The file was held open from the read before, so its text might still be readable. The result
    // must go by the folder, not by the open file.
    QVERIFY(QDir(QFile::decodeName(folder)).removeRecursively());
    QCOMPARE(energy.read(value), SupplyAttribute::Read::Gone);
    // The one-off read has to tell a gone folder from a missing file just as the held one does.
    QCOMPARE(SupplyAttribute::readOnce(folder, "energy_now", value), SupplyAttribute::Read::Gone);
}

void tst_supply_attribute::fifoIsNoAttribute()
{
    // Opening a FIFO waits for a writer: a FIFO in place of a held file must stop nothing.
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("BAT0")));
    const QByteArray folder = QFile::encodeName(root.filePath(QStringLiteral("BAT0")));
    const QString path = root.filePath(QStringLiteral("BAT0/capacity"));
    write(path, "50");
    SupplyAttribute capacity(folder, "capacity");
    QByteArray value;
    // This read makes the object hold the file, so the FIFO below takes the place of one already
    // open.
    QCOMPARE(capacity.read(value), SupplyAttribute::Read::Value);
    QVERIFY(QFile::remove(path));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    value = "kept";
    QCOMPARE(capacity.read(value), SupplyAttribute::Read::Missing);
    // Tried both ways: through the object that held the old file and through a fresh read without
    // one.
    QCOMPARE(SupplyAttribute::readOnce(folder, "capacity", value), SupplyAttribute::Read::Missing);
    QCOMPARE(value, QByteArray("kept"));
    // The time is printed for information and not compared with a limit.
    qInfo("a FIFO as the attribute: refused after %lld ms", clock.elapsed());
    // A file back at the path is read again.
    QVERIFY(QFile::remove(path));
    write(path, "49");
    QCOMPARE(capacity.read(value), SupplyAttribute::Read::Value);
    QCOMPARE(value, QByteArray("49"));
}

void tst_supply_attribute::longValueReadsWhole()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("BAT0")));
    const QByteArray folder = QFile::encodeName(root.filePath(QStringLiteral("BAT0")));
    // 102 characters, far longer than a real capacity. The zeros must come back too, as the value
    // is text and is not turned into a number.
    const QByteArray padded = QByteArray(100, '0') + "55";
    write(root.filePath(QStringLiteral("BAT0/capacity")), padded);
    QByteArray value;
    QCOMPARE(SupplyAttribute::readOnce(folder, "capacity", value), SupplyAttribute::Read::Value);
    QCOMPARE(value, padded);
    // The held read is checked as well as the one-off read, so neither may cut a long value short.
    SupplyAttribute held(folder, "capacity");
    QCOMPARE(held.read(value), SupplyAttribute::Read::Value);
    QCOMPARE(value, padded);
}

QTEST_GUILESS_MAIN(tst_supply_attribute)
#include "tst_supply_attribute.moc"
