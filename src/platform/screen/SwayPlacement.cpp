#include "platform/screen/SwayPlacement.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <cstring>
#include <utility>

namespace {

// The i3/sway IPC framing: the magic, the payload's length and the message type, native order.
const char kMagic[] = "i3-ipc";
constexpr int kMagicSize = 6;
constexpr int kHeaderSize = kMagicSize + 8;
constexpr quint32 kRunCommand = 0;
constexpr quint32 kSubscribe = 2;
constexpr quint32 kWindowEvent = 0x80000003;
// Long enough for a program that starts slowly; the socket is let go after that.
constexpr int kGiveUpMs = 10000;
// Far above any message this program is sent (a command's result, one window's event: a few
// KiB); a peer claiming more is no sway.
constexpr quint32 kMaxPayloadBytes = 4u << 20;

} // namespace

SwayPlacement::SwayPlacement(const QString &socketPath, QObject *parent)
    : QObject(parent), m_path(socketPath)
{
    m_giveUp.setSingleShot(true);
    connect(&m_giveUp, &QTimer::timeout, this, &SwayPlacement::finish);
    connect(&m_socket, &QLocalSocket::connected, this, [this] {
        // Subscribed first: a window mapped after the command below still gets its place.
        send(kSubscribe, QByteArrayLiteral("[\"window\"]"));
        runMove();
    });
    connect(&m_socket, &QLocalSocket::readyRead, this, &SwayPlacement::readMessages);
    connect(&m_socket, &QLocalSocket::errorOccurred, this, &SwayPlacement::finish);
}

bool SwayPlacement::available()
{
    return !qgetenv("SWAYSOCK").isEmpty();
}

void SwayPlacement::place(QWidget *window, const QPoint &topLeft)
{
    place(window, topLeft, QSize());
}

void SwayPlacement::place(QWidget *window, const QPoint &topLeft, const QSize &size)
{
    place(window, topLeft, size, nullptr);
}

void SwayPlacement::place(QWidget *window, const QPoint &topLeft, const QSize &size,
                          std::function<void()> done)
{
    const QByteArray path = qgetenv("SWAYSOCK");
    if (path.isEmpty() || !window || !qApp)
        return;
    static SwayPlacement *placement = nullptr;
    if (!placement)
        placement = new SwayPlacement(QString::fromLocal8Bit(path), qApp);
    placement->start(quint32(window->winId()), topLeft, size, std::move(done));
}

void SwayPlacement::start(quint32 windowId, const QPoint &topLeft, const QSize &size,
                          std::function<void()> done)
{
    // A newer request replaces an unfinished one: what waited for that one is done with it.
    if (m_done)
        std::exchange(m_done, nullptr)();
    m_done = std::move(done);
    m_window = windowId;
    m_place = topLeft;
    m_size = size;
    m_giveUp.start(kGiveUpMs);
    if (m_socket.state() == QLocalSocket::UnconnectedState) {
        m_buffer.clear();
        m_socket.connectToServer(m_path);
    } else if (m_socket.state() == QLocalSocket::ConnectedState) {
        runMove();
    }
}

void SwayPlacement::send(quint32 type, const QByteArray &payload)
{
    QByteArray message(kMagic, kMagicSize);
    const quint32 header[] = {quint32(payload.size()), type};
    message.append(reinterpret_cast<const char *>(header), sizeof header);
    message.append(payload);
    m_socket.write(message);
}

void SwayPlacement::runMove()
{
    ++m_unanswered;
    // Commands after a comma share the criteria of the first.
    const QString resize =
        m_size.isValid()
            ? QStringLiteral("resize set %1 %2, ").arg(m_size.width()).arg(m_size.height())
            : QString();
    send(kRunCommand, QStringLiteral("[id=%1] %2move absolute position %3 %4")
                          .arg(m_window)
                          .arg(resize)
                          .arg(m_place.x())
                          .arg(m_place.y())
                          .toUtf8());
}

void SwayPlacement::readMessages()
{
    m_buffer.append(m_socket.readAll());
    while (m_buffer.size() >= kHeaderSize) {
        if (std::memcmp(m_buffer.constData(), kMagic, kMagicSize) != 0) {
            finish();
            return;
        }
        quint32 header[2];
        std::memcpy(header, m_buffer.constData() + kMagicSize, sizeof header);
        const quint32 length = header[0];
        if (length > kMaxPayloadBytes) {
            qWarning("sway IPC: a message of %u bytes announced, more than the %u taken; "
                     "connection dropped",
                     length, kMaxPayloadBytes);
            finish();
            return;
        }
        if (quint64(m_buffer.size()) < quint64(kHeaderSize) + length)
            return;
        const QByteArray payload = m_buffer.mid(kHeaderSize, qsizetype(length));
        m_buffer.remove(0, kHeaderSize + qsizetype(length));
        handle(header[1], payload);
        if (m_socket.state() != QLocalSocket::ConnectedState)
            return;
    }
}

void SwayPlacement::handle(quint32 type, const QByteArray &payload)
{
    const QJsonDocument json = QJsonDocument::fromJson(payload);
    if (type == kRunCommand) {
        // A newer move already sent decides: letting the socket go now would drop it unsent.
        if (m_unanswered > 0)
            --m_unanswered;
        if (m_unanswered > 0)
            return;
        // Before the window is mapped sway finds no window to move: its "new" event follows.
        const QJsonArray results = json.array();
        if (!results.isEmpty() &&
            results.first().toObject().value(QLatin1String("success")).toBool())
            finish();
    } else if (type == kWindowEvent) {
        const QJsonObject event = json.object();
        const QString change = event.value(QLatin1String("change")).toString();
        const quint32 window = quint32(event.value(QLatin1String("container"))
                                           .toObject()
                                           .value(QLatin1String("window"))
                                           .toDouble());
        if (window == m_window &&
            (change == QLatin1String("new") || change == QLatin1String("floating")))
            runMove();
    }
}

void SwayPlacement::finish()
{
    m_giveUp.stop();
    m_unanswered = 0;
    m_socket.abort();
    m_buffer.clear();
    if (m_done)
        std::exchange(m_done, nullptr)();
}
