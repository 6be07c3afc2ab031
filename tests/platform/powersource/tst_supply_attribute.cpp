#include "platform/powersource/SupplyAttribute.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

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
    write(path + QStringLiteral(".new"), "Charging");
    QVERIFY(std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                        QFile::encodeName(path).constData()) == 0);
    QCOMPARE(status.read(value), SupplyAttribute::Read::Value);
    QCOMPARE(value, QByteArray("Charging"));
    QCOMPARE(status.opens(), 2);
}

void tst_supply_attribute::missingFileAndGoneFolder()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("BAT0")));
    const QByteArray folder = QFile::encodeName(root.filePath(QStringLiteral("BAT0")));
    const QString path = root.filePath(QStringLiteral("BAT0/energy_now"));
    SupplyAttribute energy(folder, "energy_now");
    QByteArray value = "kept";
    QCOMPARE(energy.read(value), SupplyAttribute::Read::Missing);
    QCOMPARE(value, QByteArray("kept"));
    // A file that comes is read from then on.
    write(path, "1000");
    QCOMPARE(energy.read(value), SupplyAttribute::Read::Value);
    QCOMPARE(value, QByteArray("1000"));
    // Removed while open: missing while its folder is there, gone with it.
    QVERIFY(QFile::remove(path));
    QCOMPARE(energy.read(value), SupplyAttribute::Read::Missing);
    write(path, "900");
    QCOMPARE(energy.read(value), SupplyAttribute::Read::Value);
    QVERIFY(QDir(QFile::decodeName(folder)).removeRecursively());
    QCOMPARE(energy.read(value), SupplyAttribute::Read::Gone);
    QCOMPARE(SupplyAttribute::readOnce(folder, "energy_now", value), SupplyAttribute::Read::Gone);
}

QTEST_GUILESS_MAIN(tst_supply_attribute)
#include "tst_supply_attribute.moc"
