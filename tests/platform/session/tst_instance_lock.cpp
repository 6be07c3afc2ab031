/*
 * Tests InstanceLock both as the holder of a key and as a later start that finds the key held.
 * main() runs either the Qt test class or, given a mode, a folder and a key, holdLock();
 * startHolder() launches this same executable that way to get a holder in another process. The two
 * processes talk through the holder's standard output, one line at a time. Most tests share one
 * temporary folder and one key, so each must end with its locks released and its holder gone, or
 * the next finds the lock held.
 */
#include "platform/session/InstanceLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// What a test row puts at a candidate path before the choice is made: nothing, a 0700 folder, a
// 0777 folder, a folder owned by uid 65534, or a symbolic link to a real folder.
enum class Place { Missing, Own, OwnOpen, Others, Link };
}
Q_DECLARE_METATYPE(Place)

// Run as "hold FOLDER KEY", this program is a running widget's stand-in in a process of its
// own: it takes the lock, says "locked" and then "shown" for every request. As "end FOLDER
// KEY" it is a widget caught ending: its socket gone, its lock held for half a second more.
static int holdLock(const QString &folder, const QString &key, bool ending)
{
    InstanceLock lock(folder, key);
    // Nothing has been printed on this path, so startHolder() sees the process end without
    // "locked" and returns null.
    if (lock.acquire() != InstanceLock::Held)
        return 3;
    if (ending) {
        // Only the socket file goes; the lock object lives until this function returns, so a later
        // start finds the lock held and nobody to talk to.
        QLocalServer::removeServer(lock.socketPath());
        // The timer can fire only once exec() runs below; exit(0) then makes exec() return, and
        // the lock's destructor runs on the way out.
        QTimer::singleShot(500, [] { QCoreApplication::exit(0); });
    }
    QObject::connect(&lock, &InstanceLock::showRequested, [] {
        std::puts("shown");
        // Standard output is a pipe here and so is buffered; without the flush the parent would
        // wait for a line that stays in this process.
        std::fflush(stdout);
    });
    // Printed only after acquire() gave Held, so a parent that has read it may count on the lock
    // being taken.
    std::puts("locked");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

class TestInstanceLock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_runtime;
    // No test creates this file; the path serves as the key that tells one widget's lock from
    // another's.
    const QString m_key = QStringLiteral("/home/user/.config/tovarin/tovarin.ini");

    // A holder process that has taken the lock.
    std::unique_ptr<QProcess> startHolder(const QString &key, const char *mode = "hold")
    {
        auto holder = std::make_unique<QProcess>();
        holder->start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(mode), m_runtime.path(), key});
        // The chain stops at the first failure, so readLine() runs only after output has come.
        // Returning null destroys the QProcess, which kills a child still running; on success the
        // caller owns it on the same terms.
        if (!holder->waitForStarted() || !holder->waitForReadyRead(10000) ||
            holder->readLine() != "locked\n")
            return nullptr;
        return holder;
    }

private slots:
    void firstStartHoldsTheLock()
    {
        InstanceLock first(m_runtime.path(), m_key);
        QCOMPARE(first.acquire(), InstanceLock::Held);
        QVERIFY(first.listenError().isEmpty());
        QVERIFY(QFile::exists(first.lockPath()));
        // The first lock is still in scope, so the same folder and key must be refused even within
        // one process.
        InstanceLock second(m_runtime.path(), m_key);
        QCOMPARE(second.acquire(), InstanceLock::HeldElsewhere);
    }

    void anotherSettingsFileIsAnotherWidget()
    {
        InstanceLock first(m_runtime.path(), m_key);
        QCOMPARE(first.acquire(), InstanceLock::Held);
        InstanceLock other(m_runtime.path(), QStringLiteral("/opt/tovarin/tovarin.ini"));
        // A different key has to give a different lock file, which is why both can be held at once
        // in the same folder.
        QVERIFY(other.lockPath() != first.lockPath());
        QCOMPARE(other.acquire(), InstanceLock::Held);
    }

    void endedHolderLeavesTheLockFree()
    {
        {
            // The inner scope ends this holder through its destructor alone, without a call to
            // release().
            InstanceLock first(m_runtime.path(), m_key);
            QCOMPARE(first.acquire(), InstanceLock::Held);
        }
        InstanceLock next(m_runtime.path(), m_key);
        QCOMPARE(next.acquire(), InstanceLock::Held);
    }

    void endRemovesTheSocketAndKeepsTheLockFile()
    {
        InstanceLock first(m_runtime.path(), m_key);
        QCOMPARE(first.acquire(), InstanceLock::Held);
        QVERIFY(QFileInfo(first.socketPath()).exists());
        // A later start that found the lock held removes nothing of the holder's.
        {
            InstanceLock second(m_runtime.path(), m_key);
            QCOMPARE(second.acquire(), InstanceLock::HeldElsewhere);
            // This object never got the lock, so its release() must leave the first one's socket
            // in place.
            second.release();
        }
        QVERIFY(QFileInfo(first.socketPath()).exists());
        first.release();
        QVERIFY(!QFileInfo(first.socketPath()).exists());
        // The lock file outlives the release, so its presence alone does not mean that the lock is
        // held; the next acquire() succeeds with the file there.
        QVERIFY(QFile::exists(first.lockPath()));
        InstanceLock next(m_runtime.path(), m_key);
        QCOMPARE(next.acquire(), InstanceLock::Held);
        QVERIFY(next.listenError().isEmpty());
    }

    void startWhileTheHolderEndsTakesTheLock()
    {
        auto holder = startHolder(m_key, "end");
        QVERIFY(holder);
        // No answer from the ending one; once it is gone the lock is this start's.
        InstanceLock later(m_runtime.path(), m_key);
        // The holder goes about 500 ms after it starts its timer and claim() has 3000 ms, so a
        // claim that gave up at the first refusal would fail here.
        QCOMPARE(later.claim(3000), InstanceLock::First);
        QVERIFY(holder->waitForFinished(10000));
        // 0 comes from the timer's exit; a holder that was refused the lock would have ended with
        // 3.
        QCOMPARE(holder->exitCode(), 0);
        InstanceLock third(m_runtime.path(), m_key);
        QCOMPARE(third.acquire(), InstanceLock::HeldElsewhere);
    }

    void laterStartAsksTheRunningOneToShow()
    {
        auto holder = startHolder(m_key);
        QVERIFY(holder);
        InstanceLock second(m_runtime.path(), m_key);
        QCOMPARE(second.acquire(), InstanceLock::HeldElsewhere);
        // The holder's event loop runs in its own process, so it can answer while this call waits.
        QVERIFY(second.tellRunning());
        QVERIFY(holder->waitForReadyRead(10000));
        QCOMPARE(holder->readLine(), QByteArray("shown\n"));
        // Asked again, it shows itself again.
        QVERIFY(second.tellRunning());
        QVERIFY(holder->waitForReadyRead(10000));
        QCOMPARE(holder->readLine(), QByteArray("shown\n"));
        // In "hold" mode the holder does not end by itself. Waiting for its end keeps the lock
        // from still being held when the next test starts.
        holder->kill();
        holder->waitForFinished();
    }

    void lockOfAKilledProcessIsTakenOver()
    {
        auto holder = startHolder(m_key);
        QVERIFY(holder);
        ::kill(pid_t(holder->processId()), SIGKILL);
        // SIGKILL cannot be caught, so no destructor ran in the holder; the wait makes sure the
        // process is gone before its lock is asked for.
        QVERIFY(holder->waitForFinished());
        // The lock file and the socket are left behind.
        InstanceLock next(m_runtime.path(), m_key);
        // Looked at before acquire(), so the file is one left from earlier and not one that this
        // acquire() made.
        QVERIFY(QFile::exists(next.lockPath()));
        QCOMPARE(next.acquire(), InstanceLock::Held);
        QVERIFY(next.listenError().isEmpty());
        InstanceLock later(m_runtime.path(), m_key);
        QCOMPARE(later.acquire(), InstanceLock::HeldElsewhere);
        // The new holder listens on the socket the killed one left.
        QSignalSpy shown(&next, &InstanceLock::showRequested);
        QLocalSocket socket;
        socket.connectToServer(next.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        // Written by hand because both ends are in this process: QTRY_COMPARE runs the event loop
        // that lets the new holder read the request.
        socket.write("show\n");
        QTRY_COMPARE(shown.count(), 1);
    }

    void noRunningOneToTell()
    {
        // No test locks this key, so there is no one to reach and the call must come back false.
        InstanceLock alone(m_runtime.path(), QStringLiteral("/nowhere/tovarin.ini"));
        QVERIFY(!alone.tellRunning(200));
    }

    void silentConnectionIsClosed()
    {
        InstanceLock first(m_runtime.path(), m_key);
        QCOMPARE(first.acquire(), InstanceLock::Held);
        QLocalSocket silent;
        silent.connectToServer(first.socketPath());
        QVERIFY(silent.waitForConnected(1000));
        QElapsedTimer clock;
        clock.start();
        // The client writes nothing and does not disconnect, so the close must come from the
        // holder, whose events are handled while this macro waits. Its limit has to stay above
        // kRequestTimeoutMs.
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 10000);
        // Shows that the holder waited for a request and did not close at once; 100 ms of slack
        // allows for timers that fire a little early.
        QVERIFY(clock.elapsed() >= InstanceLock::kRequestTimeoutMs - 100);
    }

    void noLockWithoutARuntimeFolder()
    {
        InstanceLock lock(QString(), m_key);
        QCOMPARE(lock.acquire(), InstanceLock::CannotBeMade);
        QCOMPARE(lock.problem(), QStringLiteral("no runtime folder of the user's own"));
        // claim() reports a lock that cannot be made as Unguarded, not as First, so a caller can
        // tell that nothing keeps a second start out.
        QCOMPARE(lock.claim(100), InstanceLock::Unguarded);
    }

    // Which folder holds the lock, from what is at each place: XDG_RUNTIME_DIR is used as it
    // is when it is the user's own; the program's own folders are made, or closed to others.
    void userRuntimeFolder_data()
    {
        QTest::addColumn<Place>("runtime");
        QTest::addColumn<Place>("cache");
        QTest::addColumn<Place>("temp");
        // Relative to the row's own root folder; empty means that no place is fit and an empty
        // path is expected.
        QTest::addColumn<QString>("chosen");
        QTest::newRow("XDG_RUNTIME_DIR")
            << Place::Own << Place::Missing << Place::Missing << QStringLiteral("runtime");
        QTest::newRow("no XDG_RUNTIME_DIR: made in the cache folder")
            << Place::Missing << Place::Missing << Place::Missing
            << QStringLiteral("cache/tovarin-runtime");
        QTest::newRow("XDG_RUNTIME_DIR open to others")
            << Place::OwnOpen << Place::Missing << Place::Missing
            << QStringLiteral("cache/tovarin-runtime");
        QTest::newRow("XDG_RUNTIME_DIR is a link")
            << Place::Link << Place::Missing << Place::Missing
            << QStringLiteral("cache/tovarin-runtime");
        // The same open mode has two outcomes: at the runtime place the folder is passed over,
        // here it is kept and its mode brought to 0700.
        QTest::newRow("own folder open to others is closed")
            << Place::Missing << Place::OwnOpen << Place::Missing
            << QStringLiteral("cache/tovarin-runtime");
        QTest::newRow("XDG_RUNTIME_DIR of another account")
            << Place::Others << Place::Missing << Place::Missing
            << QStringLiteral("cache/tovarin-runtime");
        // The temp folder is the last resort, and its name carries the user id: for uid 1000 it is
        // temp/tovarin-runtime-1000.
        QTest::newRow("the cache one made by another account")
            << Place::Missing << Place::Others << Place::Missing
            << QStringLiteral("temp/tovarin-runtime-%1").arg(::geteuid());
        QTest::newRow("every one made by another account")
            << Place::Missing << Place::Others << Place::Others << QString();
        // The links lead to a folder of the user's own, so they are refused for being links and
        // not for their target's owner.
        QTest::newRow("links in place of the program's folders")
            << Place::Missing << Place::Link << Place::Link << QString();
    }

    void userRuntimeFolder()
    {
        QFETCH(Place, runtime);
        QFETCH(Place, cache);
        QFETCH(Place, temp);
        QFETCH(QString, chosen);
        QTemporaryDir root;
        // mkdir() below makes one level only, so the parents must be there first; "elsewhere" is
        // the real folder the links point to.
        QDir(root.path()).mkpath(QStringLiteral("cache"));
        QDir(root.path()).mkpath(QStringLiteral("temp"));
        QDir(root.path()).mkpath(QStringLiteral("elsewhere"));
        const QString runtimePath = root.filePath(QStringLiteral("runtime"));
        const QString cachePath = root.filePath(QStringLiteral("cache/tovarin-runtime"));
        const QString tempPath =
            root.filePath(QStringLiteral("temp/tovarin-runtime-%1").arg(::geteuid()));
        for (const auto &[place, path] : {std::pair{runtime, runtimePath},
                                          std::pair{cache, cachePath}, std::pair{temp, tempPath}}) {
            const QByteArray name = QFile::encodeName(path);
            switch (place) {
            case Place::Missing:
                break;
            case Place::Own:
                QCOMPARE(::mkdir(name.constData(), 0700), 0);
                break;
            case Place::OwnOpen:
                QCOMPARE(::mkdir(name.constData(), 0777), 0);
                // mkdir() takes the umask off the mode, so with 022 the folder would be 0755;
                // chmod() sets the full 0777.
                QCOMPARE(::chmod(name.constData(), 0777), 0);
                break;
            case Place::Others:
                // chown() to another account needs root, so for an ordinary user these rows are
                // skipped while the others still run.
                if (::geteuid() != 0)
                    QSKIP("giving a folder to another account needs root");
                QCOMPARE(::mkdir(name.constData(), 0700), 0);
                QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
                break;
            case Place::Link:
                QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere")), path));
                break;
            }
        }
        // A missing runtime place is passed as an empty string, as an unset variable reads. Cache
        // and temp are passed as parents, and the function adds its own folder name to each.
        const QString got =
            InstanceLock::userRuntimeFolder(runtime == Place::Missing ? QString() : runtimePath,
                                            root.filePath("cache"), root.filePath("temp"));
        QCOMPARE(got, chosen.isEmpty() ? QString() : root.filePath(chosen));
        // The runtime folder is taken as it is, so only a folder of the program's own is checked
        // for mode and owner.
        if (!got.isEmpty() && got != runtimePath) {
            struct stat st;
            // lstat() does not follow links, so a link left in the folder's place would fail the
            // S_ISDIR check.
            QCOMPARE(::lstat(QFile::encodeName(got).constData(), &st), 0);
            QVERIFY(S_ISDIR(st.st_mode));
            QCOMPARE(st.st_mode & 0777, 0700u);
            QCOMPARE(st.st_uid, ::geteuid());
        }
        // A folder of another account is left as it was.
        if (cache == Place::Others)
            QCOMPARE(QFileInfo(cachePath).ownerId(), 65534u);
    }

    void strayRequestIsIgnored()
    {
        InstanceLock first(m_runtime.path(), m_key);
        QCOMPARE(first.acquire(), InstanceLock::Held);
        QSignalSpy shown(&first, &InstanceLock::showRequested);
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        socket.write("quit\n");
        QVERIFY(socket.waitForBytesWritten(1000));
        // Waiting for the holder to close the connection shows that it has dealt with the request;
        // a count of 0 read earlier would prove nothing.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(shown.count(), 0);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Four arguments are the program, the mode, the folder and the key; other command lines go on
    // to Qt Test as its own options.
    if (argc == 4 && (qstrcmp(argv[1], "hold") == 0 || qstrcmp(argv[1], "end") == 0))
        return holdLock(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                        qstrcmp(argv[1], "end") == 0);
    TestInstanceLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instance_lock.moc"
