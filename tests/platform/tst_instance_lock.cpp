/*
 * Tests an InstanceLock whose acquire() answers only yes or no. The program plays two parts: by
 * default it runs the test class, and with "hold", a folder and a key it becomes a separate
 * process that keeps the lock until killed. startHolder() starts that second part and reads its
 * standard output to learn when the lock is taken and when a request arrived. The tests share a
 * folder, so a lock must be gone before the next test asks for the same key.
 */
#include "platform/InstanceLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

// Run as "hold FOLDER KEY", this program is a running widget's stand-in in a process of its
// own: it takes the lock, says "locked" and then "shown" for every request.
static int holdLock(const QString &folder, const QString &key)
{
    InstanceLock lock(folder, key);
    // Ends without printing, which startHolder() turns into a null pointer.
    if (!lock.acquire())
        return 3;
    QObject::connect(&lock, &InstanceLock::showRequested, [] {
        std::puts("shown");
        // Without the flush the line would stay in the pipe's buffer and the parent's wait would
        // run out.
        std::fflush(stdout);
    });
    std::puts("locked");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

class TestInstanceLock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_runtime;
    const QString m_key = QStringLiteral("/home/user/.config/tovarin/tovarin.ini");

    // A holder process that has taken the lock.
    std::unique_ptr<QProcess> startHolder(const QString &key)
    {
        auto holder = std::make_unique<QProcess>();
        holder->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("hold"), m_runtime.path(), key});
        // Reads only once the child has started and written something. On failure the QProcess is
        // destroyed, and a child still running is killed with it.
        if (!holder->waitForStarted() || !holder->waitForReadyRead(10000) ||
            holder->readLine() != "locked\n")
            return nullptr;
        return holder;
    }

private slots:
    void firstStartHoldsTheLock()
    {
        InstanceLock first(m_runtime.path(), m_key);
        QVERIFY(first.acquire());
        QVERIFY(first.listenError().isEmpty());
        QVERIFY(QFile::exists(first.lockPath()));
        InstanceLock second(m_runtime.path(), m_key);
        // Refused although both objects are in one process, as the first is still alive.
        QVERIFY(!second.acquire());
    }

    void anotherSettingsFileIsAnotherWidget()
    {
        InstanceLock first(m_runtime.path(), m_key);
        QVERIFY(first.acquire());
        InstanceLock other(m_runtime.path(), QStringLiteral("/opt/tovarin/tovarin.ini"));
        QVERIFY(other.lockPath() != first.lockPath());
        QVERIFY(other.acquire());
    }

    void endedHolderLeavesTheLockFree()
    {
        {
            // Leaving the inner scope is what frees the lock; release is left to the destructor.
            InstanceLock first(m_runtime.path(), m_key);
            QVERIFY(first.acquire());
        }
        InstanceLock next(m_runtime.path(), m_key);
        QVERIFY(next.acquire());
    }

    void laterStartAsksTheRunningOneToShow()
    {
        auto holder = startHolder(m_key);
        QVERIFY(holder);
        InstanceLock second(m_runtime.path(), m_key);
        QVERIFY(!second.acquire());
        QVERIFY(second.tellRunning());
        QVERIFY(holder->waitForReadyRead(10000));
        QCOMPARE(holder->readLine(), QByteArray("shown\n"));
        // Asked again, it shows itself again.
        QVERIFY(second.tellRunning());
        QVERIFY(holder->waitForReadyRead(10000));
        QCOMPARE(holder->readLine(), QByteArray("shown\n"));
        // The holder would otherwise run its event loop on and keep the key from the tests that
        // follow.
        holder->kill();
        holder->waitForFinished();
    }

    void lockOfAKilledProcessIsTakenOver()
    {
        auto holder = startHolder(m_key);
        QVERIFY(holder);
        ::kill(pid_t(holder->processId()), SIGKILL);
        // A killed process runs no destructors, so what it made stays on disk; it must be gone
        // before the takeover is tried.
        QVERIFY(holder->waitForFinished());
        // The lock file and the socket are left behind.
        InstanceLock next(m_runtime.path(), m_key);
        QVERIFY(QFile::exists(next.lockPath()));
        // Succeeds with the old lock file still there, so the file's existence does not count as
        // holding.
        QVERIFY(next.acquire());
        QVERIFY(next.listenError().isEmpty());
        InstanceLock later(m_runtime.path(), m_key);
        QVERIFY(!later.acquire());
        // The new holder listens on the socket the killed one left.
        QSignalSpy shown(&next, &InstanceLock::showRequested);
        QLocalSocket socket;
        socket.connectToServer(next.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        socket.write("show\n");
        // The wait runs the event loop, which the new holder in this same process needs to receive
        // the request.
        QTRY_COMPARE(shown.count(), 1);
    }

    void noRunningOneToTell()
    {
        InstanceLock alone(m_runtime.path(), QStringLiteral("/nowhere/tovarin.ini"));
        QVERIFY(!alone.tellRunning(200));
    }

    void strayRequestIsIgnored()
    {
        InstanceLock first(m_runtime.path(), m_key);
        QVERIFY(first.acquire());
        QSignalSpy shown(&first, &InstanceLock::showRequested);
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        socket.write("quit\n");
        QVERIFY(socket.waitForBytesWritten(1000));
        // The close tells that the request was handled, so the count checked next is final and not
        // merely early.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(shown.count(), 0);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Checked before Qt Test sees the arguments, since it would not know "hold".
    if (argc == 4 && qstrcmp(argv[1], "hold") == 0)
        return holdLock(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestInstanceLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instance_lock.moc"
