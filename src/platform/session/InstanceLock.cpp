#include "platform/session/InstanceLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kShow = QByteArrayLiteral("show\n");
// What the running one answers once it has taken the request.
const QByteArray kShown = QByteArrayLiteral("shown\n");

// A short name from the key: socket paths are limited to about a hundred bytes.
QString baseName(const QString &key)
{
    const QByteArray hash = QCryptographicHash::hash(QFileInfo(key).absoluteFilePath().toUtf8(),
                                                     QCryptographicHash::Sha1);
    return QStringLiteral("tovarin-") + QString::fromLatin1(hash.toHex().left(16));
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why path is no folder of this user's own that no one else may write into; empty when it
// is one. With `ours` the folder is the program's own: made if missing, and closed to others
// if it was open to them.
QString ownFolderProblem(const QString &path, bool ours)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT || !ours)
            return errnoText(errno);
        QDir().mkpath(QFileInfo(path).path());
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return errnoText(errno);
        if (::lstat(name.constData(), &st) != 0)
            return errnoText(errno);
    }
    // lstat: a link is refused too, since whoever owns the link chooses where it leads.
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("owned by another user (uid %1)").arg(st.st_uid);
    if (ours && (st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return errnoText(errno);
    if (!ours && (st.st_mode & 022) != 0)
        return QStringLiteral("writable by other users (mode %1)")
            .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
    return QString();
}
} // namespace

InstanceLock::InstanceLock(const QString &runtimeFolder, const QString &key, QObject *parent)
    : QObject(parent)
{
    if (runtimeFolder.isEmpty()) {
        m_problem = QStringLiteral("no runtime folder of the user's own");
    } else {
        m_lockPath = QDir(runtimeFolder).filePath(baseName(key) + QStringLiteral(".lock"));
        m_socketPath = QDir(runtimeFolder).filePath(baseName(key) + QStringLiteral(".socket"));
    }
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceLock::takeConnections);
}

InstanceLock::~InstanceLock()
{
    release();
}

void InstanceLock::release()
{
    // The connections first, while their handlers may still count them.
    qDeleteAll(m_server.findChildren<QLocalSocket *>(QString(), Qt::FindDirectChildrenOnly));
    const bool listening = m_server.isListening();
    m_server.close();
    if (m_fd < 0)
        return;
    if (listening)
        QLocalServer::removeServer(m_socketPath);
    ::close(m_fd);
    m_fd = -1;
}

QString InstanceLock::userRuntimeFolder()
{
    return userRuntimeFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                             QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                             QDir::tempPath());
}

QString InstanceLock::userRuntimeFolder(const QString &xdgRuntimeDir, const QString &cacheFolder,
                                        const QString &tempFolder)
{
    struct Candidate {
        QString path;
        bool ours;
    };
    // Never a shared folder itself: another account could put a lock or a socket there
    // under the name a start looks for.
    const Candidate candidates[] = {
        {xdgRuntimeDir, false},
        {cacheFolder.isEmpty() ? QString()
                               : QDir(cacheFolder).filePath(QStringLiteral("tovarin-runtime")),
         true},
        {tempFolder.isEmpty()
             ? QString()
             : QDir(tempFolder).filePath(QStringLiteral("tovarin-runtime-%1").arg(::geteuid())),
         true},
    };
    for (const Candidate &candidate : candidates) {
        if (candidate.path.isEmpty())
            continue;
        const QString problem = ownFolderProblem(candidate.path, candidate.ours);
        if (problem.isEmpty())
            return candidate.path;
        std::fprintf(stderr, "Tovarin: runtime folder %s not used: %s\n",
                     qPrintable(candidate.path), qPrintable(problem));
    }
    return QString();
}

InstanceLock::Lock InstanceLock::acquire()
{
    if (m_fd >= 0)
        return Held;
    if (m_lockPath.isEmpty())
        return CannotBeMade;
    const QByteArray name = QFile::encodeName(m_lockPath);
    // A lock is a regular file. Anything else of its name is no one's lock, and opening it
    // could wait for ever on a FIFO or lead anywhere through a link: it goes. A folder may
    // hold someone's files and stays; there is no lock then.
    struct stat st;
    if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            m_problem = QStringLiteral("a folder is in its place");
            return CannotBeMade;
        }
        if (::unlink(name.constData()) != 0) {
            m_problem = QStringLiteral("something that is no lock is in its place and cannot "
                                       "be removed (%1)")
                            .arg(errnoText(errno));
            return CannotBeMade;
        }
        std::fprintf(stderr, "Tovarin: %s was no lock file; removed\n", name.constData());
    }
    const int fd =
        ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_problem = errnoText(errno);
        return CannotBeMade;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        m_problem = QStringLiteral("not a regular file");
        return CannotBeMade;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return HeldElsewhere;
        m_problem = QStringLiteral("the folder takes no locks (%1)").arg(errnoText(error));
        return CannotBeMade;
    }
    m_fd = fd;
    m_problem.clear();
    // Who holds it, for a person looking; no start reads it. A full folder may refuse the
    // bytes: the lock is held all the same.
    const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, holder.constData(), size_t(holder.size()), 0);

    // The socket of an ended process is left behind; the lock says it is no one's now.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath))
        m_listenError = m_server.errorString();
    return Held;
}

void InstanceLock::takeConnections()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (m_waiting >= kMaxWaitingRequests) {
            // Its start tries again while its time lasts.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_waiting;
        connect(socket, &QObject::destroyed, this, [this] { --m_waiting; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one request is known; anything else, or more than it, is dropped.
            if (socket->bytesAvailable() < kShow.size())
                return;
            const QByteArray request = socket->read(kShow.size());
            if (request == kShow) {
                socket->write(kShown);
                socket->flush();
            }
            // Closed once the answer is out; deleted when closed.
            socket->disconnectFromServer();
            if (request == kShow)
                emit showRequested();
        });
    }
}

bool InstanceLock::tellRunning(int timeoutMs)
{
    if (m_socketPath.isEmpty())
        return false;
    // The running one may be between taking the lock and listening, or have more
    // connections than it keeps: try again a while.
    const QDeadlineTimer deadline(timeoutMs);
    const auto remaining = [&deadline] { return int(qMax<qint64>(deadline.remainingTime(), 1)); };
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(remaining())) {
            socket.write(kShow);
            QByteArray answer;
            while (answer.size() < kShown.size() && !deadline.hasExpired() &&
                   (socket.bytesAvailable() > 0 || socket.waitForReadyRead(remaining())))
                answer += socket.read(kShown.size() - answer.size());
            if (answer == kShown)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

InstanceLock::Start InstanceLock::claim(int timeoutMs)
{
    switch (acquire()) {
    case Held:
        return First;
    case CannotBeMade:
        std::fprintf(
            stderr, "Tovarin: no one-widget lock%s (%s); starting without it\n",
            qPrintable(m_lockPath.isEmpty() ? QString() : QStringLiteral(" at ") + m_lockPath),
            qPrintable(m_problem));
        return Unguarded;
    case HeldElsewhere:
        break;
    }
    if (tellRunning(timeoutMs)) {
        std::fprintf(stderr, "Tovarin is running already (%s): brought it into view\n",
                     qPrintable(m_lockPath));
        return HandedOver;
    }
    // It may have ended meanwhile, its socket gone first.
    if (acquire() == Held)
        return First;
    std::fprintf(stderr,
                 "Tovarin: the process holding %s does not answer; starting without the "
                 "one-widget lock\n",
                 qPrintable(m_lockPath));
    return Unguarded;
}
