// The plain client: the least a program can do from UPower's change to the SSTP request. It
// listens for PropertiesChanged on UPower's manager object and, when OnBattery is among the
// changes, sends one SSTP request to 127.0.0.1:PORT over a plain socket. Tovarin's path from
// the same signal to its request is given beside this one's.
//
//     plain PORT OUT
//
// OUT gets "READY" once the match rule is in place, then "monotonic_ns" per request sent.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QObject>
#include <QVariantMap>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {
const char kRequest[] = "SEND SSTP/1.2\r\nSender: plain\r\nScript: \\h\\s0power\\e\r\n"
                        "Option: nodescript,notranslate\r\nCharset: Shift_JIS\r\n\r\n";
} // namespace

class Listener : public QObject
{
    Q_OBJECT
public:
    Listener(quint16 port, QFile *out) : m_port(port), m_out(out) {}

public slots:
    void changed(const QString &, const QVariantMap &changed, const QStringList &)
    {
        if (!changed.contains(QStringLiteral("OnBattery")))
            return;
        if (m_fd >= 0)
            ::close(m_fd); // the last exchange has had its reply by now
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 &&
            ::send(m_fd, kRequest, sizeof kRequest - 1, 0) == ssize_t(sizeof kRequest - 1)) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            m_out->write(QByteArray::number(qint64(now.tv_sec) * 1000000000 + now.tv_nsec) + '\n');
            m_out->flush();
        }
    }

private:
    quint16 m_port;
    QFile *m_out;
    int m_fd = -1;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        return 2;
    Listener listener(quint16(QByteArray(argv[1]).toUInt()), &out);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.connect(
            QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
            &listener, SLOT(changed(QString, QVariantMap, QStringList))))
        return 1;
    // A round trip after the match rule: once it returns, the bus has the rule.
    bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    out.write("READY\n");
    out.flush();
    return app.exec();
}

#include "main.moc"
