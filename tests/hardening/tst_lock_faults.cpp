// The one-widget lock in every state a crash, a power cut, another host, another account or a
// full or read-only folder leaves it in. Each used to keep the widget from starting at all
// ("running already … and it did not answer") until someone deleted the file. Each start is a
// process of its own that decides as the program does; the test reads what it decided.
#include "Tmpfs.h"
#include "platform/session/InstanceLock.h"
#include "support/WriteFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The limit given to claim() for reaching the holder. It stays well under kStartTimeoutMs, so a
// start that waits it out against a silent holder still decides in time: 3 s of 20 s.
constexpr int kHandOverMs = 3000;
// Generous: a start on a busy machine; the figures go to the README.
constexpr int kStartTimeoutMs = 20000;

// These words are the protocol between the child process and the test: the rows of
// startsWhateverTheLock_data() compare them letter by letter, so change both together.
const char *startName(InstanceLock::Start start)
{
    switch (start) {
    case InstanceLock::First:
        return "first";
    case InstanceLock::Unguarded:
        return "unguarded";
    case InstanceLock::HandedOver:
        return "handed over";
    }
    // For a value without a case above; it matches no row, so the test fails and shows it.
    return "?";
}

// Run as "start KEY": a start as the program makes it, from the environment's folders. Says
// what it decided, then runs as the widget would, saying "shown" for every request.
int startLikeTheProgram(const QString &key)
{
    // The folder comes from the environment that start() gave this process. The lock is a local of
    // this function and so lives for as long as exec() runs below.
    InstanceLock lock(InstanceLock::userRuntimeFolder(), key);
    const InstanceLock::Start start = lock.claim(kHandOverMs);
    std::printf("%s\n", startName(start));
    // Stdout is a pipe here and so fully buffered: without the flush the line would stay in this
    // process, and decision() would wait its whole time for it.
    std::fflush(stdout);
    // The widget that holds the lock shows itself instead; the test checks both this exit code of
    // 0 and the holder's "shown".
    if (start == InstanceLock::HandedOver)
        return 0;
    QObject::connect(&lock, &InstanceLock::showRequested, [] {
        std::puts("shown");
        std::fflush(stdout);
    });
    // Never returns by itself: the test kills the process in stopStarts().
    return QCoreApplication::exec();
}

// Run as "hold-silently LOCK": holds the lock as a widget would and never listens, as a
// widget that hangs does.
int holdSilently(const QString &lock)
{
    // The flock belongs to this open descriptor, which is never closed, so the lock lasts until
    // the process is killed and the kernel lets go of it.
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return 3;
    // Said only once the lock is taken. The test waits for it before the first start, which could
    // otherwise get the lock first. On a failure nothing is said and that wait fails.
    std::puts("held");
    std::fflush(stdout);
    // pause() returns after a handled signal, hence the loop.
    for (;;)
        ::pause();
}

// The state the lock or its folder is in before the first start. The switch in
// startsWhateverTheLock() sets each one up, and a new one needs a row and a case there, and a
// place in needsRoot if it mounts or gives away a folder.
enum class Fault {
    EmptyLock,
    GarbageLock,
    OtherHost,
    GoneProcess,
    OtherProgram,
    FolderInPlace,
    ReadOnlyFolder,
    FullFolder,
    NoInodeLeft,
    CacheFolderOfAnotherAccount,
    EveryFolderOfAnotherAccount,
    SilentHolder,
};

// Counts the entries of /proc/PID/fd. QDir::System is needed for sockets and pipes, which are no
// plain files and would be left out otherwise. A process that is gone gives 0.
int openDescriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                   .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)
                   .size());
}

// Uses up either the inodes or the space of a small tmpfs; on a folder without a limit it would
// fill the disk. A QVERIFY that fails in here returns from fill() only, and the test goes on,
// marked as failed.
void fill(const QString &folder, bool inodes)
{
    if (inodes) {
        // Empty files take an inode each and no space. With nr_inodes=16 an open fails within the
        // first 16 rounds; the high bound only ends the loop where there is no such limit.
        for (int i = 0; i < 100000; ++i) {
            const QByteArray name = QFile::encodeName(folder + QStringLiteral("/f%1").arg(i));
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0)
                return;
            ::close(fd);
        }
        return;
    }
    QFile filler(folder + QStringLiteral("/filler"));
    // Unbuffered, so a write fails as soon as the space is gone; a buffer would take the bytes and
    // report success.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    // Whole blocks first, four of them in 16k, then single bytes for what a part of a block may
    // leave.
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("x", 1) == 1) {
    }
}

} // namespace

// Has to stand outside the unnamed namespace, since it specialises a template of Qt's; it lets the
// enum be a column of test data.
Q_DECLARE_METATYPE(Fault)

class tst_LockFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Owns every start of the running row. The processes are held by pointer, so what start()
    // returned stays valid while the vector grows, until stopStarts() clears it.
    std::vector<std::unique_ptr<QProcess>> m_starts;

    // A start as the program makes it; its first line says what it decided.
    QProcess *start(const QProcessEnvironment &env, const QString &key)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        // This same executable again: main() sees "start" and the key and runs
        // startLikeTheProgram() in place of the tests.
        process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("start"), key});
        QProcess *p = process.get();
        m_starts.push_back(std::move(process));
        return p;
    }

    static QByteArray decision(QProcess *p)
    {
        QElapsedTimer clock;
        clock.start();
        // Waits in slices, since data may arrive without being a whole line yet. It ends with a
        // line, with the time, or with the process; in the last two cases the result is usually
        // empty, which equals no expected decision.
        while (!p->canReadLine() && clock.elapsed() < kStartTimeoutMs &&
               p->state() != QProcess::NotRunning)
            p->waitForReadyRead(100);
        return p->readLine().trimmed();
    }

    void stopStarts()
    {
        // Waits after each kill, so that on return no start holds a lock, a socket or a file in
        // the row's folder any more. Pointers from start() are dangling afterwards.
        for (const auto &p : m_starts) {
            p->kill();
            p->waitForFinished();
        }
        m_starts.clear();
    }

private slots:
    // For a row that a failing check left early; a row that runs through has stopped its starts
    // already.
    void cleanup() { stopStarts(); }
    void startsWhateverTheLock_data();
    void startsWhateverTheLock();
    void floodOfSilentConnections();
};

void tst_LockFaults::startsWhateverTheLock_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    // What the first start says on stderr (nothing at all when it holds the lock).
    QTest::addColumn<QString>("said");
    // Two patterns: a first start that gets the lock has the second hand over to it, and a first
    // start that cannot have the lock runs unguarded, as does the second.
    const QByteArray first = "first", handedOver = "handed over", unguarded = "unguarded";
    QTest::newRow("empty lock file") << Fault::EmptyLock << first << handedOver << QString();
    QTest::newRow("garbage in the lock file")
        << Fault::GarbageLock << first << handedOver << QString();
    QTest::newRow("lock naming another host")
        << Fault::OtherHost << first << handedOver << QString();
    QTest::newRow("lock naming a process that is gone")
        << Fault::GoneProcess << first << handedOver << QString();
    QTest::newRow("lock naming a live process of another program")
        << Fault::OtherProgram << first << handedOver << QString();
    QTest::newRow("a folder in the lock's place")
        << Fault::FolderInPlace << unguarded << unguarded
        << QStringLiteral("(a folder is in its place); starting without it");
    QTest::newRow("read-only runtime folder")
        << Fault::ReadOnlyFolder << unguarded << unguarded
        << QStringLiteral("(Read-only file system); starting without it");
    // Out of space but not of inodes: an empty file can still be made and locked, so this row ends
    // as "first" while the next one, with space and no inode, does not.
    QTest::newRow("full runtime folder") << Fault::FullFolder << first << handedOver << QString();
    QTest::newRow("runtime folder without an inode left")
        << Fault::NoInodeLeft << unguarded << unguarded
        << QStringLiteral("(No space left on device); starting without it");
    // Here the first start speaks and still gets a lock: it refuses the cache folder and finds
    // another. In the next row that other one is foreign too, and none is left.
    QTest::newRow("no XDG_RUNTIME_DIR, the cache one made by another account")
        << Fault::CacheFolderOfAnotherAccount << first << handedOver
        << QStringLiteral("not used: owned by another user (uid 65534)");
    QTest::newRow("no XDG_RUNTIME_DIR, every one made by another account")
        << Fault::EveryFolderOfAnotherAccount << unguarded << unguarded
        << QStringLiteral("(no runtime folder of the user's own); starting without it");
    QTest::newRow("lock held by a process that does not answer")
        << Fault::SilentHolder << unguarded << unguarded
        << QStringLiteral("does not answer; starting without the one-widget lock");
}

void tst_LockFaults::startsWhateverTheLock()
{
    QFETCH(Fault, fault);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QString, said);
    const bool root = ::geteuid() == 0;
    // The faults that mount a tmpfs or call chown(); the others run under any account.
    const bool needsRoot = fault == Fault::ReadOnlyFolder || fault == Fault::FullFolder ||
                           fault == Fault::NoInodeLeft ||
                           fault == Fault::CacheFolderOfAnotherAccount ||
                           fault == Fault::EveryFolderOfAnotherAccount;
    if (needsRoot && !root)
        QSKIP("mounting a tmpfs or giving a folder to another account needs root");

    // A folder for each row, so no lock, socket or fallback folder is left over for the next.
    QTemporaryDir row(m_root.filePath(QStringLiteral("row-XXXXXX")));
    const QString key = row.filePath(QStringLiteral("tovarin.ini"));
    QString runtime = row.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    // Mode 0700, as the XDG base directory specification asks of a runtime folder.
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    std::unique_ptr<Tmpfs> tmpfs;
    if (fault == Fault::ReadOnlyFolder || fault == Fault::FullFolder ||
        fault == Fault::NoInodeLeft) {
        // Many bytes and few inodes for the one fault, few bytes for the others: 16k is full after
        // four blocks of 4096.
        tmpfs = std::make_unique<Tmpfs>(fault == Fault::NoInodeLeft
                                            ? QStringLiteral("size=1m,nr_inodes=16,mode=0700")
                                            : QStringLiteral("size=16k,mode=0700"));
        QVERIFY(tmpfs->mounted());
        runtime = tmpfs->path();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three folders a start may turn to lie within the row, so a fallback never reaches the
    // account's real ones.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), row.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TMPDIR"), row.filePath(QStringLiteral("tmp")));
    QVERIFY(QDir().mkpath(row.filePath(QStringLiteral("cache"))));
    QVERIFY(QDir().mkpath(row.filePath(QStringLiteral("tmp"))));

    // Only asked for its path and gone at once, without claiming anything. The same folder and key
    // give the starts the same path.
    const QString lock = InstanceLock(runtime, key).lockPath();
    const QString host = QHostInfo::localHostName();
    // Outside the switch, since the holder has to live through both starts.
    QProcess flockHolder;
    switch (fault) {
    case Fault::EmptyLock:
        writeFile(lock, QByteArray());
        break;
    case Fault::GarbageLock:
        // The length is given because the third byte is zero: read as a C string the content would
        // end after two bytes.
        writeFile(lock, QByteArray("\x89\xff\x00garbage\n\x01", 13));
        break;
    case Fault::OtherHost:
        writeFile(lock, "12345\ntovarin\nanother-host\n");
        break;
    case Fault::GoneProcess: {
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForFinished());
        writeFile(lock,
                  QByteArray::number(gone.processId()) + "\ntovarin\n" + host.toUtf8() + "\n");
        break;
    }
    case Fault::OtherProgram:
        // Process 1 is there on every running system, and it is not this program.
        writeFile(lock, "1\ninit\n" + host.toUtf8() + "\n");
        break;
    case Fault::FolderInPlace:
        // A folder with something in it, which rmdir() refuses to remove.
        writeFile(lock + QStringLiteral("/someone's file"), "kept\n");
        break;
    case Fault::ReadOnlyFolder:
        // Only now, after the mount and its checks: the folder is there and can be read, but no
        // lock can be made in it.
        QVERIFY(tmpfs->makeReadOnly());
        break;
    case Fault::FullFolder:
    case Fault::NoInodeLeft:
        fill(runtime, fault == Fault::NoInodeLeft);
        break;
    case Fault::CacheFolderOfAnotherAccount:
    case Fault::EveryFolderOfAnotherAccount: {
        // Without it a start has to look for a folder itself, in the cache folder and then the
        // temporary one.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QStringList others = {row.filePath(QStringLiteral("cache/tovarin-runtime"))};
        // The name ends in the user's id; as these rows run as root, it is "tovarin-runtime-0".
        if (fault == Fault::EveryFolderOfAnotherAccount)
            others << row.filePath(QStringLiteral("tmp/tovarin-runtime-%1").arg(::geteuid()));
        for (const QString &folder : others) {
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            // Planted: a lock and a socket under the names a start looks for.
            writeFile(QDir(folder).filePath(QFileInfo(lock).fileName()), "1\n");
        }
        break;
    }
    case Fault::SilentHolder:
        // Stays silent on purpose: the lock is taken, but nothing listens for a request to hand
        // over.
        flockHolder.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("hold-silently"), lock});
        QVERIFY(flockHolder.waitForReadyRead(kStartTimeoutMs));
        break;
    }

    QElapsedTimer clock;
    // Started after the fault is set up, so the figure is the start's alone.
    clock.start();
    QProcess *one = start(env, key);
    QCOMPARE(decision(one), first);
    const qint64 firstMs = clock.elapsed();
    const QString firstSaid = QString::fromLocal8Bit(one->readAllStandardError());
    if (said.isEmpty())
        QVERIFY2(firstSaid.isEmpty(), qPrintable(firstSaid));
    else
        QVERIFY2(firstSaid.contains(said), qPrintable(firstSaid));
    // One line for the lock at most.
    QVERIFY2(firstSaid.count(QStringLiteral("one-widget lock")) <= 1, qPrintable(firstSaid));

    clock.restart();
    // The same environment and key while the first still runs, as when a user starts the widget
    // twice.
    QProcess *two = start(env, key);
    QCOMPARE(decision(two), second);
    const qint64 secondMs = clock.elapsed();
    if (second == "handed over") {
        QVERIFY(two->waitForFinished(kStartTimeoutMs));
        QCOMPARE(two->exitCode(), 0);
        // The line may have come already; waiting for new data would then run into the timeout, as
        // no more follows.
        QVERIFY(one->canReadLine() || one->waitForReadyRead(kStartTimeoutMs));
        QCOMPARE(one->readLine(), QByteArray("shown\n"));
    } else {
        // Both run: the widget is there either way.
        QTest::qWait(100);
        // The wait above ran the event loop, by which QProcess learns of an end; without it a
        // process that had just ended could still count as running.
        QCOMPARE(two->state(), QProcess::Running);
    }
    QCOMPARE(one->state(), QProcess::Running);
    qInfo("%s: first start %s in %lld ms, second %s in %lld ms", QTest::currentDataTag(),
          first.constData(), firstMs, second.constData(), secondMs);
    // Here and not left to cleanup(), which runs after the row's folder and tmpfs are destroyed,
    // while the starts would still be using them.
    stopStarts();
    // It never ends by itself. If a check returned earlier, the destructor of QProcess kills it.
    if (flockHolder.state() != QProcess::NotRunning) {
        flockHolder.kill();
        flockHolder.waitForFinished();
    }
}

// Connections that never send their request: each held a descriptor for ever (500 held 518).
void tst_LockFaults::floodOfSilentConnections()
{
    QTemporaryDir row(m_root.filePath(QStringLiteral("row-XXXXXX")));
    const QString key = row.filePath(QStringLiteral("tovarin.ini"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), row.path());
    QProcess *one = start(env, key);
    QCOMPARE(decision(one), QByteArray("first"));
    // Counted after the decision, with the lock held, so what the holder needs for itself is part
    // of the baseline.
    const int before = openDescriptors(one->processId());

    constexpr int kFlood = 500;
    const QString socket = InstanceLock(row.path(), key).socketPath();
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kFlood; ++i) {
        flood.push_back(std::make_unique<QLocalSocket>());
        // Connects and never writes. The test does not close these either, so a connection that
        // was made ends only from the holder's side.
        flood.back()->connectToServer(socket);
    }
    int peak = 0;
    const auto open = [&flood] {
        // Sockets still connecting count as open as well, so the loop below waits for them too.
        return int(std::count_if(flood.begin(), flood.end(), [](const auto &s) {
            return s->state() != QLocalSocket::UnconnectedState;
        }));
    };
    // A later start gets through all the same.
    QProcess *two = start(env, key);
    // qWait() lets this process notice the closed sockets; without it the count would not fall.
    // The peak is sampled about every 20 ms, so a shorter one can be missed.
    while (open() > 0 && clock.elapsed() < kStartTimeoutMs) {
        peak = std::max(peak, openDescriptors(one->processId()));
        QTest::qWait(20);
    }
    const qint64 allClosedMs = clock.elapsed();
    QCOMPARE(open(), 0);
    QCOMPARE(decision(two), QByteArray("handed over"));
    QVERIFY(one->canReadLine() || one->waitForReadyRead(kStartTimeoutMs));
    QCOMPARE(one->readLine(), QByteArray("shown\n"));
    const int after = openDescriptors(one->processId());
    // The socket being taken, the kept ones and the one of the later start, at most.
    QVERIFY2(
        peak <= before + InstanceLock::kMaxWaitingRequests + 2,
        qPrintable(QStringLiteral("%1 descriptors before, %2 at the peak").arg(before).arg(peak)));
    // Exactly the baseline: even one descriptor kept out of the 500 connections would show.
    QCOMPARE(after, before);
    qInfo("%d silent connections: the holder's descriptors %d before, %d at the peak, %d after; "
          "all closed after %lld ms",
          kFlood, before, peak, after, allClosedMs);
}

// Written out in place of a QTEST_MAIN, since the executable is also its own child process. Only
// the two exact forms with one argument go to the helpers; everything else is left to QtTest. The
// application object comes first, as both the tests and exec() need it.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "start") == 0)
        return startLikeTheProgram(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "hold-silently") == 0)
        return holdSilently(QString::fromLocal8Bit(argv[2]));
    tst_LockFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lock_faults.moc"
