/*
 * Opens a Unix stream socket to the first entry of a D-Bus address, sends the opening line of the
 * handshake and judges the bus by whether bytes come back. open() leaves the descriptor in m_fd
 * while the reply is due; then either wait() polls for it once or watch() hands it to a socket
 * notifier. Both end in readAnswer(), which closes the connection as soon as the outcome is
 * settled. The descriptor and the notifier live and die together in close(), which can be called
 * repeatedly.
 */
#include "platform/SystemBusProbe.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The value of key in one address entry ("unix:path=/run/dbus/system_bus_socket,guid=…"),
// its %XX escapes undone.
QByteArray value(const QString &entry, const QString &key)
{
    // With no colon indexOf gives -1, so the whole entry is split. A missing key gives an empty
    // array, which open() treats like an empty value.
    const QStringList pairs =
        entry.mid(entry.indexOf(QLatin1Char(':')) + 1).split(QLatin1Char(','));
    for (const QString &pair : pairs) {
        if (pair.startsWith(key + QLatin1Char('=')))
            return QByteArray::fromPercentEncoding(pair.mid(key.size() + 1).toUtf8());
    }
    return QByteArray();
}

} // namespace

SystemBusProbe::SystemBusProbe(QObject *parent) : QObject(parent) {}

SystemBusProbe::~SystemBusProbe()
{
    close();
}

QString SystemBusProbe::systemBusAddress()
{
    const QString set = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return set.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : set;
}

SystemBusProbe::Answer SystemBusProbe::open(const QString &address)
{
    // A probe can be opened again: the earlier connection and its notifier go first.
    close();
    // A client takes the first entry it can connect to; the probe looks at the first one.
    const QString entry = address.section(QLatin1Char(';'), 0, 0);
    if (!entry.startsWith(QLatin1String("unix:")))
        return Unknown;
    sockaddr_un socketAddress = {};
    socketAddress.sun_family = AF_UNIX;
    socklen_t length = 0;
    const QByteArray path = value(entry, QStringLiteral("path"));
    const QByteArray abstract = value(entry, QStringLiteral("abstract"));
    // The strict comparison leaves room for the terminating zero, already there from the zeroed
    // structure. A 27-byte path gives the offset of sun_path plus 28.
    if (!path.isEmpty() && size_t(path.size()) < sizeof socketAddress.sun_path) {
        std::memcpy(socketAddress.sun_path, path.constData(), size_t(path.size()));
        length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()) + 1);
    } else if (!abstract.isEmpty() && size_t(abstract.size()) < sizeof socketAddress.sun_path) {
        // An abstract name starts after a leading zero byte and has no terminator: its length
        // alone ends it, so no extra byte is counted.
        std::memcpy(socketAddress.sun_path + 1, abstract.constData(), size_t(abstract.size()));
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(abstract.size()));
    } else {
        return Unknown;
    }

    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Unknown;
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&socketAddress), length) != 0) {
        // A full queue of connections nobody takes is silence too.
        const Answer answer = errno == EAGAIN ? Silent : Absent;
        // The answer is taken from errno beforehand, since closing may overwrite it.
        close();
        return answer;
    }
    // The credentials byte, then the first line a client sends; any line back is an answer.
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " +
                             QByteArray::number(qulonglong(::getuid())).toHex() + "\r\n";
    if (::send(m_fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) != hello.size()) {
        close();
        return Absent;
    }
    return Silent;
}

SystemBusProbe::Answer SystemBusProbe::wait(int timeoutMs)
{
    // Without a connection open, the queue of connections was full.
    if (m_fd < 0)
        return Silent;
    pollfd readable = {m_fd, POLLIN, 0};
    int n;
    do {
        n = ::poll(&readable, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n == 0)
        return Silent;
    return readAnswer();
}

SystemBusProbe::Answer SystemBusProbe::readAnswer()
{
    char buffer[256];
    ssize_t n;
    do {
        n = ::recv(m_fd, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return Silent;
    // One read settles it: bytes mean an answer, zero means the peer closed, other errors count as
    // absent.
    close();
    return n > 0 ? Answers : Absent;
}

void SystemBusProbe::watch()
{
    if (m_fd < 0) {
        // Queued, so the signal comes from the event loop and not from inside the caller's
        // watch().
        QMetaObject::invokeMethod(this, &SystemBusProbe::absent, Qt::QueuedConnection);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        switch (readAnswer()) {
        case Answers:
            emit answered();
            break;
        case Silent:
            break;
        default:
            emit absent();
            break;
        }
    });
}

void SystemBusProbe::close()
{
    // Closed from inside the notifier's own signal too.
    if (m_notifier) {
        // Switched off before the descriptor is closed, because the system may give the same
        // number to another file.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
