/*
 * Sends notices to the desktop's notification service over D-Bus, with one call in flight at a
 * time. A notice goes from notify() to send(), and the watcher's finished signal brings the reply
 * to answered(), which keeps the returned id for the next call and sends the notice that waited
 * meanwhile. Failures end in problem(), which logs them, and the waiting notice still goes out
 * after one.
 */
#include "platform/session/DesktopNotifier.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The "image-data" hint: width, height, row stride, alpha, bits per sample, channels, bytes.
struct ImageData {
    QImage image;
};

QDBusArgument &operator<<(QDBusArgument &out, const ImageData &data)
{
    const QImage &image = data.image;
    out.beginStructure();
    // The order and types of these values form the D-Bus structure, so they must stay as they are.
    // Four channels of 8 bits match the RGBA8888 picture the constructor makes: 48 by 48 pixels
    // give a stride of 192 and 9216 bytes.
    out << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    out.endStructure();
    return out;
}

// Registering the type takes both operators; this one reads nothing and leaves the ImageData as it
// was.
const QDBusArgument &operator>>(const QDBusArgument &in, ImageData &)
{
    return in;
}

// Services read the body as markup: the words of a script are text.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

Q_DECLARE_METATYPE(ImageData)

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, const QString &appName,
                                 const QString &iconName, const QImage &icon, QObject *parent)
    : QObject(parent), m_bus(bus), m_appName(appName), m_iconName(iconName),
      m_icon(icon.isNull() ? QImage() : icon.convertToFormat(QImage::Format_RGBA8888))
{
    // Must come before the first send(), as QtDBus can't marshal the picture inside the hints
    // without it.
    qDBusRegisterMetaType<ImageData>();
}

void DesktopNotifier::notify(const QString &summary, const QString &body, Urgency urgency)
{
    const Notice notice{summary, body, urgency};
    if (m_calling) {
        // With A under way, B and then C arriving leave only C here.
        m_waiting = notice;
        return;
    }
    send(notice);
}

void DesktopNotifier::send(const Notice &notice)
{
    if (!m_bus.isConnected()) {
        problem(QStringLiteral("no session bus"));
        emit callEnded();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    // The cast makes the hint a D-Bus byte; a plain int would travel as a 32-bit integer.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.urgency)));
    hints.insert(QStringLiteral("desktop-entry"), m_iconName);
    if (!m_icon.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData{m_icon}));
    // An m_id of 0 replaces nothing, and the final -1 leaves the display time to the service.
    call << m_appName << m_id << m_iconName << notice.summary << escaped(notice.body)
         << QStringList() << hints << -1;
    m_calling = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notice](QDBusPendingCallWatcher *w) { answered(w, notice); });
}

void DesktopNotifier::answered(QDBusPendingCallWatcher *call, const Notice &notice)
{
    call->deleteLater();
    m_calling = false;
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        const QDBusError error = reply.error();
        if (error.type() == QDBusError::ServiceUnknown)
            problem(
                QStringLiteral("no notification service on the session bus (%1)").arg(kService));
        else if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout)
            problem(QStringLiteral("the notification service did not answer within %1 ms")
                        .arg(callTimeoutMs));
        else
            problem(QStringLiteral("the notification service answered %1: %2")
                        .arg(error.name(), error.message()));
    } else {
        // An error leaves the id alone, so the next notice still names the last one shown.
        m_id = reply.value();
        m_lastProblem.clear();
        emit logEntry(QStringLiteral("Desktop notification shown:\r\n%1\r\n%2\r\n")
                          .arg(notice.summary, notice.body));
    }
    emit callEnded();
    if (m_waiting) {
        const Notice next = *m_waiting;
        // Emptied before sending, or the next answer would send the same notice again.
        m_waiting.reset();
        send(next);
    }
}

void DesktopNotifier::problem(const QString &text)
{
    // Only the latest text is compared, so two alternating problems are logged each time.
    if (text == m_lastProblem)
        return;
    m_lastProblem = text;
    emit logEntry(QStringLiteral("Desktop notification not shown: %1\r\n").arg(text));
}
