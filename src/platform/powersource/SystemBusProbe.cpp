/*
 * Tells whether a message bus answers at a D-Bus address by going through a client's first steps
 * on a non-blocking socket: connect, authenticate, say Hello. open() splits the address into
 * entries, connectFrom() tries them in order, and advance() carries the exchange on as far as the
 * socket allows at the moment. After open(), a caller either blocks in wait() or calls watch(),
 * which lets socket notifiers drive advance() and reports through answered() or absent(). m_fd,
 * m_step, m_in and m_out belong to the entry being tried, while m_reachable, m_queueFull and
 * m_answered hold for the whole address.
 */
#include "platform/powersource/SystemBusProbe.h"

#include "platform/files/RegularFile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The value of key in one address entry ("unix:path=/run/dbus/system_bus_socket,guid=…"),
// its %XX escapes undone.
QByteArray value(const QString &entry, const QString &key)
{
    // Split at the commas before the escapes are undone, so a %2C stays part of its value:
    // "unix:path=/tmp/a%2Cb,guid=1" gives "/tmp/a,b" for path.
    const QStringList pairs =
        entry.mid(entry.indexOf(QLatin1Char(':')) + 1).split(QLatin1Char(','));
    for (const QString &pair : pairs) {
        if (pair.startsWith(key + QLatin1Char('=')))
            return QByteArray::fromPercentEncoding(pair.mid(key.size() + 1).toUtf8());
    }
    // A missing key and an empty value look the same to the callers.
    return QByteArray();
}

void appendUInt32(QByteArray &bytes, quint32 v)
{
    // Little-endian, as the message's first byte says.
    for (int i = 0; i < 4; ++i)
        bytes.append(char((v >> (8 * i)) & 0xff));
}

// D-Bus starts each header field, and the body, at a multiple of 8: 30 bytes grow to 32, and 32
// stay as they are.
void padTo8(QByteArray &bytes)
{
    while (bytes.size() % 8 != 0)
        bytes.append('\0');
}

// org.freedesktop.DBus.Hello, serial 1: the call a bus connection makes first.
QByteArray helloMessage()
{
    QByteArray fields;
    // One header field: its code, a one-letter signature with its length and NUL, then the text
    // with its length and NUL. Padding counted from the start of fields is right in the message
    // too, because the 16 bytes put before them are themselves a multiple of 8.
    const auto field = [&fields](char code, char signature, const QByteArray &text) {
        padTo8(fields);
        fields.append(code);
        fields.append('\1');
        fields.append(signature);
        fields.append('\0');
        appendUInt32(fields, quint32(text.size()));
        fields.append(text);
        fields.append('\0');
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(6, 's', "org.freedesktop.DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    // Little-endian, method call, no flags, protocol version 1. The length is given because the
    // literal holds a NUL, at which it would otherwise be cut.
    QByteArray message("l\1\0\1", 4);
    // The body's length: Hello takes no arguments.
    appendUInt32(message, 0);
    appendUInt32(message, 1);
    // The fields' length leaves out the padding after the last one: here the fields take 110
    // bytes, which with the 16 before them make 126, padded to 128.
    appendUInt32(message, quint32(fields.size()));
    message.append(fields);
    padTo8(message);
    return message;
}

QByteArray userName()
{
    const passwd *user = ::getpwuid(::geteuid());
    // A user without a passwd entry is named by the numeric id.
    return user ? QByteArray(user->pw_name) : QByteArray::number(qulonglong(::geteuid()));
}

QString homeFolder()
{
    // Looked up by the effective user id first; the environment's idea of home counts only when
    // the passwd entry gives none.
    const passwd *user = ::getpwuid(::geteuid());
    return user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QDir::homePath();
}

// The answer to a DBUS_COOKIE_SHA1 challenge ("context id server-challenge"), from the
// user's keyring; empty when it cannot be given.
QByteArray cookieResponse(const QByteArray &challenge)
{
    const QList<QByteArray> parts = challenge.split(' ');
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // The context becomes a file name below, so one with a slash or a dot in it is refused.
    if (parts.size() != 3 || !safe.match(QString::fromLatin1(parts[0])).hasMatch())
        return QByteArray();
    const RegularFile::Reading keyring = RegularFile::read(
        homeFolder() + QStringLiteral("/.dbus-keyrings/") + QString::fromLatin1(parts[0]), 65536);
    if (!keyring.ok())
        return QByteArray();
    for (const QByteArray &line : keyring.bytes.split('\n')) {
        // A keyring line is "id time cookie"; the challenge's second part says which id the server
        // means.
        const QList<QByteArray> cookie = line.split(' ');
        if (cookie.size() != 3 || cookie[0] != parts[1])
            continue;
        quint32 mine[4];
        QRandomGenerator::system()->fillRange(mine);
        const QByteArray client =
            QByteArray(reinterpret_cast<const char *>(mine), sizeof mine).toHex();
        // The hash covers "server-challenge:client-challenge:cookie". The cookie itself is not
        // sent; the client's challenge goes along with the hash so that the server can work out
        // the same one.
        const QByteArray hash = QCryptographicHash::hash(parts[2] + ':' + client + ':' + cookie[2],
                                                         QCryptographicHash::Sha1)
                                    .toHex();
        return client + ' ' + hash;
    }
    return QByteArray();
}

// The mechanisms tried in turn, as a D-Bus client does.
const QStringList kMechanisms = {QStringLiteral("EXTERNAL"), QStringLiteral("DBUS_COOKIE_SHA1"),
                                 QStringLiteral("ANONYMOUS")};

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

QStringList SystemBusProbe::socketPaths(const QString &address, bool &every)
{
    QStringList paths;
    every = true;
    for (const QString &entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QByteArray path = value(entry, QStringLiteral("path"));
        if (entry.startsWith(QLatin1String("unix:")) && !path.isEmpty())
            paths << QFile::decodeName(path);
        else
            every = false;
    }
    return paths;
}

SystemBusProbe::Answer SystemBusProbe::open(const QString &address)
{
    close();
    // A new address starts unwatched: watch() has to be called again after each open().
    m_watching = false;
    m_queueFull = false;
    m_reachable = false;
    m_answered.clear();
    m_entries = address.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return connectFrom(0);
}

SystemBusProbe::Answer SystemBusProbe::connectFrom(int entry)
{
    // A client takes the first entry it can connect to; the probe too, and it passes over
    // the ones it cannot reach by itself, which it will not connect to either.
    for (m_entry = entry; m_entry < m_entries.size(); ++m_entry) {
        const Answer answer = connectEntry(m_entries.at(m_entry));
        // Kept across entries: one refused and then one of an unsupported transport end as Absent,
        // not Unknown.
        m_reachable = m_reachable || answer != Unknown;
        if (answer == Silent)
            return m_queueFull ? Silent : advance();
    }
    return m_reachable ? Absent : Unknown;
}

// Starts on one entry. Unknown means its transport or values cannot be used, Absent that the
// connection failed at once, Silent that it is under way or, with m_queueFull set and no socket
// left, that the listener's queue is full.
SystemBusProbe::Answer SystemBusProbe::connectEntry(const QString &entry)
{
    close();
    sockaddr_storage socketAddress = {};
    socklen_t length = 0;
    int family = AF_UNIX;
    if (entry.startsWith(QLatin1String("unix:"))) {
        auto *un = reinterpret_cast<sockaddr_un *>(&socketAddress);
        un->sun_family = AF_UNIX;
        const QByteArray path = value(entry, QStringLiteral("path"));
        const QByteArray abstract = value(entry, QStringLiteral("abstract"));
        // Strictly less, to leave room for the closing NUL that the length below counts.
        if (!path.isEmpty() && size_t(path.size()) < sizeof un->sun_path) {
            std::memcpy(un->sun_path, path.constData(), size_t(path.size()));
            length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()) + 1);
        } else if (!abstract.isEmpty() && size_t(abstract.size()) < sizeof un->sun_path) {
            // An abstract name follows a zero byte, already there from the zeroed structure. It
            // has no terminator, and the length must be exact because each byte counted belongs to
            // the name.
            std::memcpy(un->sun_path + 1, abstract.constData(), size_t(abstract.size()));
            length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(abstract.size()));
        } else {
            return Unknown;
        }
        m_tcp = false;
    } else if (entry.startsWith(QLatin1String("tcp:"))) {
        QByteArray host = value(entry, QStringLiteral("host"));
        const QByteArray port = value(entry, QStringLiteral("port"));
        const QByteArray wanted = value(entry, QStringLiteral("family"));
        // "localhost" is a name, which the numbers-only lookup below would turn down.
        if (host.isEmpty() || host == "localhost")
            host = wanted == "ipv6" ? "::1" : "127.0.0.1";
        addrinfo hints = {};
        // Numbers only: a name would have to be looked up, which can take its time.
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_family = wanted == "ipv4" ? AF_INET : wanted == "ipv6" ? AF_INET6 : AF_UNSPEC;
        addrinfo *found = nullptr;
        if (port.isEmpty() ||
            ::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0 || !found)
            return Unknown;
        std::memcpy(&socketAddress, found->ai_addr, found->ai_addrlen);
        length = found->ai_addrlen;
        family = found->ai_family;
        ::freeaddrinfo(found);
        m_tcp = true;
    } else {
        return Unknown;
    }

    m_fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Absent;
    m_in.clear();
    m_out.clear();
    m_tried.clear();
    m_step = Step::Connecting;
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&socketAddress), length) != 0) {
        // Saved before close(), which may change errno.
        const int error = errno;
        // A TCP connection on its way: poll() tells when it is made.
        if (error == EINPROGRESS)
            return Silent;
        close();
        // A full queue of connections nobody takes is silence too, with nothing to wait on.
        if (error == EAGAIN) {
            m_queueFull = true;
            return Silent;
        }
        return Absent;
    }
    m_step = Step::Authenticating;
    // The credentials byte, then the first mechanism.
    m_out = QByteArray(1, '\0');
    sendAuth("EXTERNAL");
    return Silent;
}

// Only queues the line; advance() sends it. Identities go as the hex of their text, so user id
// 1000 becomes "AUTH EXTERNAL 31303030". m_tried keeps a mechanism from being repeated on this
// connection and tells takeLine() whose DATA it is reading.
bool SystemBusProbe::sendAuth(const QByteArray &mechanism)
{
    m_tried << QString::fromLatin1(mechanism);
    if (mechanism == "EXTERNAL")
        m_out += "AUTH EXTERNAL " + QByteArray::number(qulonglong(::geteuid())).toHex() + "\r\n";
    else if (mechanism == "DBUS_COOKIE_SHA1")
        m_out += "AUTH DBUS_COOKIE_SHA1 " + userName().toHex() + "\r\n";
    else if (mechanism == "ANONYMOUS")
        m_out += "AUTH ANONYMOUS " + QByteArray("tovarin").toHex() + "\r\n";
    else
        return false;
    return true;
}

// Handles one line of the server's, without its line end; false gives this entry up.
bool SystemBusProbe::takeLine(const QByteArray &line)
{
    if (line.startsWith("OK ")) {
        // The text protocol ends with BEGIN and messages follow directly, so Hello can go out with
        // it. The new step stops advance() from looking for lines.
        m_out += "BEGIN\r\n" + helloMessage();
        m_step = Step::Hello;
        return true;
    }
    if (line.startsWith("DATA ") && m_tried.last() == QLatin1String("DBUS_COOKIE_SHA1")) {
        const QByteArray response = cookieResponse(QByteArray::fromHex(line.mid(5)));
        // To CANCEL the server replies with REJECTED, which leads on to the next mechanism below.
        m_out +=
            response.isEmpty() ? QByteArray("CANCEL\r\n") : "DATA " + response.toHex() + "\r\n";
        return true;
    }
    if (line.startsWith("REJECTED")) {
        const QStringList offered =
            QString::fromLatin1(line.mid(8)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Our order decides, not the server's: once EXTERNAL is tried, "REJECTED ANONYMOUS
        // DBUS_COOKIE_SHA1" leads to DBUS_COOKIE_SHA1. As each is tried once at most, the rounds
        // come to an end.
        for (const QString &mechanism : kMechanisms) {
            if (!m_tried.contains(mechanism) && offered.contains(mechanism))
                return sendAuth(mechanism.toLatin1());
        }
        return false;
    }
    // ERROR, or anything a bus does not say here.
    return false;
}

// May be called at any time, also when the socket has nothing new: it then returns Silent. A
// failure moves on to the next entry within the same call.
SystemBusProbe::Answer SystemBusProbe::advance()
{
    if (m_fd < 0)
        return Absent;
    if (m_step == Step::Connecting) {
        pollfd writable = {m_fd, POLLOUT, 0};
        if (::poll(&writable, 1, 0) <= 0)
            return Silent;
        int error = 0;
        socklen_t size = sizeof error;
        // A failed connection becomes writable as well; only SO_ERROR tells the two apart.
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return nextEntry();
        m_step = Step::Authenticating;
        m_out = QByteArray(1, '\0');
        sendAuth("EXTERNAL");
    }
    // Sends, then reads, until a read would block, since each line read may queue an answer to
    // send.
    while (true) {
        while (!m_out.isEmpty()) {
            const ssize_t n = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            // The unsent rest stays in m_out, and waiting for the socket to become writable brings
            // it here again.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0)
                return nextEntry();
            m_out.remove(0, qsizetype(n));
        }
        char buffer[4096];
        ssize_t n;
        do {
            n = ::recv(m_fd, buffer, sizeof buffer, 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            updateNotifiers();
            return Silent;
        }
        // Zero means that the other end closed the connection.
        if (n <= 0)
            return nextEntry();
        m_in.append(buffer, qsizetype(n));
        if (m_step == Step::Hello) {
            // The fixed part of the reply's header: its type is the second byte.
            if (m_in.size() < 16)
                continue;
            // Type 2 is a method return; an error reply does not count as an answer.
            if (m_in.at(1) != 2)
                return nextEntry();
            m_answered = m_entries.at(m_entry);
            close();
            return Answers;
        }
        qsizetype end;
        // The step is tested each time because takeLine() may switch to Hello, after which the
        // bytes are no longer lines.
        while (m_step == Step::Authenticating && (end = m_in.indexOf("\r\n")) >= 0) {
            const QByteArray line = m_in.left(end);
            m_in.remove(0, end + 2);
            if (!takeLine(line))
                return nextEntry();
        }
        // Whole lines are already taken out, so this bounds one that never ends.
        if (m_in.size() > kMaxLineBytes)
            return nextEntry();
    }
}

// connectFrom() may call advance(), which may come back here, but with a later entry each time, so
// the recursion ends with the list.
SystemBusProbe::Answer SystemBusProbe::nextEntry()
{
    close();
    const Answer answer = connectFrom(m_entry + 1);
    // A full queue there has nothing to wait on: looked at again as an absent bus is.
    if (answer != Silent || m_queueFull) {
        close();
        return Absent;
    }
    updateNotifiers();
    return answer;
}

SystemBusProbe::Answer SystemBusProbe::wait(int timeoutMs)
{
    if (m_queueFull)
        return Silent;
    // One deadline for the whole exchange, however many polls and entries it takes.
    const QDeadlineTimer deadline(timeoutMs);
    Answer answer = m_fd < 0 ? (m_answered.isEmpty() ? Absent : Answers) : Silent;
    while (answer == Silent) {
        // Built anew each round, as advance() may have moved to another entry's socket.
        // Writability is asked for only when it is needed: an idle socket is nearly always
        // writable, and poll() would return at once over and over.
        pollfd ready = {
            m_fd, short(m_step == Step::Connecting || !m_out.isEmpty() ? POLLOUT : POLLIN), 0};
        int n;
        do {
            n = ::poll(&ready, 1, int(deadline.remainingTime()));
        } while (n < 0 && errno == EINTR);
        if (n == 0)
            return Silent;
        answer = advance();
    }
    return answer;
}

// An outcome known already is queued, so no signal is raised from inside this call. When no entry
// had a usable transport, neither signal comes.
void SystemBusProbe::watch()
{
    m_watching = true;
    if (m_fd < 0) {
        // Nothing to look for: an address of no transport reachable is so for good.
        if (!m_answered.isEmpty())
            QMetaObject::invokeMethod(this, &SystemBusProbe::answered, Qt::QueuedConnection);
        else if (m_queueFull || m_reachable)
            QMetaObject::invokeMethod(this, &SystemBusProbe::absent, Qt::QueuedConnection);
        return;
    }
    updateNotifiers();
}

void SystemBusProbe::updateNotifiers()
{
    if (!m_watching)
        return;
    if (m_readNotifier && m_readNotifier->socket() != m_fd) {
        m_readNotifier->setEnabled(false);
        m_readNotifier->deleteLater();
        m_readNotifier = nullptr;
        m_writeNotifier->setEnabled(false);
        m_writeNotifier->deleteLater();
        m_writeNotifier = nullptr;
    }
    if (m_fd < 0)
        return;
    if (!m_readNotifier) {
        // Both notifiers run the same step, since advance() finds out by itself whether to send or
        // read.
        const auto step = [this] {
            switch (advance()) {
            case Answers:
                emit answered();
                break;
            case Silent:
                break;
            default:
                close();
                emit absent();
                break;
            }
        };
        m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, step);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, step);
    }
    // Left on with nothing to send, it would fire without pause and keep the event loop busy.
    m_writeNotifier->setEnabled(m_step == Step::Connecting || !m_out.isEmpty());
}

// May be called repeatedly. The notifiers are switched off before the descriptor is closed, so
// that none is left watching a number the system may hand out again.
void SystemBusProbe::close()
{
    // Closed from inside the notifiers' own signal too.
    for (QSocketNotifier **notifier : {&m_readNotifier, &m_writeNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    if (m_fd >= 0)
        ::close(m_fd);
    // The mark of no connection that advance(), wait() and watch() test for.
    m_fd = -1;
}
