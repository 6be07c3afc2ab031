#include "platform/powersource/SysfsPowerSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <unistd.h>

// What reading the kernel's supplies costs without UPower, on a laptop's folder (an AC adapter
// and one battery with energy files): the look on each second of the run-time counter while
// uevents are heard, and a full check (at start, on a uevent, every 5 s while charging).
class sysfs_bench : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void counterSecond();
    void fullCheck();
    void cleanupTestCase();

private:
    QTemporaryDir m_root;
    int m_ends[2] = {-1, -1};
};

void sysfs_bench::initTestCase()
{
    const QList<QPair<const char *, const char *>> files = {
        {"AC/type", "Mains"},
        {"AC/online", "0"},
        {"BAT0/type", "Battery"},
        {"BAT0/present", "1"},
        {"BAT0/status", "Discharging"},
        {"BAT0/capacity", "30"},
        {"BAT0/energy_full", "50000000"},
        {"BAT0/energy_now", "15000000"},
        {"BAT0/power_now", "12000000"},
    };
    for (const auto &[name, content] : files) {
        const QString path = m_root.filePath(QString::fromLatin1(name));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(content) + '\n');
    }
    QCOMPARE(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, m_ends), 0);
}

void sysfs_bench::counterSecond()
{
    SysfsPowerSource source(m_root.path());
    source.listenForUevents(::dup(m_ends[0]));
    source.start();
    QVERIFY(source.listensForUevents());
    QBENCHMARK
    {
        source.refresh();
    }
    QCOMPARE(source.readings().percent, qint16(30));
}

void sysfs_bench::fullCheck()
{
    SysfsPowerSource source(m_root.path());
    source.start();
    QBENCHMARK
    {
        source.check();
    }
    QCOMPARE(source.readings().percent, qint16(30));
}

void sysfs_bench::cleanupTestCase()
{
    for (int end : m_ends) {
        if (end >= 0)
            ::close(end);
    }
}

QTEST_GUILESS_MAIN(sysfs_bench)
#include "sysfs_bench.moc"
