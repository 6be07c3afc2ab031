#include "platform/InstanceLock.h"

#include "platform/RegularFile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

namespace {
const QByteArray kShow = QByteArrayLiteral("show\n");

// A short name from the key: socket paths are limited to about a hundred bytes.
QString baseName(const QString &key)
{
    const QByteArray hash = QCryptographicHash::hash(QFileInfo(key).absoluteFilePath().toUtf8(),
                                                     QCryptographicHash::Sha1);
    return QStringLiteral("tovarin-") + QString::fromLatin1(hash.toHex().left(16));
}
} // namespace

InstanceLock::InstanceLock(const QString &runtimeFolder, const QString &key, QObject *parent)
    : QObject(parent),
      m_lockPath(QDir(runtimeFolder).filePath(baseName(key) + QStringLiteral(".lock"))),
      m_socketPath(QDir(runtimeFolder).filePath(baseName(key) + QStringLiteral(".socket"))),
      m_lock(m_lockPath)
{
    // A running widget holds its lock for days: age alone never makes it stale, only a
    // process that is gone does.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only the one request is known; anything else, or more than it, is dropped.
                if (socket->bytesAvailable() < kShow.size())
                    return;
                const QByteArray request = socket->read(kShow.size());
                socket->disconnectFromServer();
                if (request == kShow)
                    emit showRequested();
            });
        }
    });
}

InstanceLock::~InstanceLock()
{
    m_server.close();
}

QString InstanceLock::userRuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}

bool InstanceLock::acquire()
{
    // A lock is a regular file. Anything else of its name is no one's lock, and reading it
    // to find its owner would wait for ever on a FIFO or never end on a device: it goes.
    if (const QString notALock = RegularFile::replaceProblem(m_lockPath); !notALock.isEmpty()) {
        std::fprintf(stderr, "Tovarin: %s is no lock (%s); removed\n", qPrintable(m_lockPath),
                     qPrintable(notALock));
        QFile::remove(m_lockPath);
    }
    if (!m_lock.tryLock(0))
        return false;
    // The socket of a killed process is left behind; the lock says it is no one's now.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath))
        m_listenError = m_server.errorString();
    return true;
}

bool InstanceLock::tellRunning(int timeoutMs)
{
    // The running one may be between taking the lock and listening: try again a while.
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(kShow);
            // The running one closes the connection once it has read the request.
            if (socket.waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 1))) &&
                (socket.state() == QLocalSocket::UnconnectedState ||
                 socket.waitForDisconnected(int(qMax<qint64>(deadline.remainingTime(), 1)))))
                return true;
            return false;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}
