#include "platform/session/TrayWatcher.h"

#include "platform/screen/WindowSystem.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kHostPrefix = QStringLiteral("org.kde.StatusNotifierHost-");
const QString kPlasmaShell = QStringLiteral("org.kde.plasmashell");
const QStringList kPlasmaDaemons = {QStringLiteral("org.kde.kded5"),
                                    QStringLiteral("org.kde.kded6")};
const QString kXEmbedProxy = QStringLiteral("xembedsniproxy");

// Qt's own question, asked once per process in a thread that may wait on it.
std::atomic<bool> g_qtAsked{false};
QPointer<QThread> g_qtAsking;

} // namespace

TrayWatcher::TrayWatcher(WindowSystem &windowSystem, QObject *parent)
    : QObject(parent), m_windows(windowSystem),
      m_names(QStringLiteral("org.kde*"), QDBusConnection::sessionBus(),
              QDBusServiceWatcher::WatchForOwnerChange)
{
    // A panel takes the watcher's name first and registers its host a moment later.
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    connect(&m_settle, &QTimer::timeout, this, &TrayWatcher::trayAppeared);
    // A panel that restarts leaves and comes back within this time.
    m_lossSettle.setSingleShot(true);
    m_lossSettle.setInterval(500);
    connect(&m_lossSettle, &QTimer::timeout, this, &TrayWatcher::trayGone);
    connect(&m_names, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &TrayWatcher::nameOwnerChanged);
    QDBusConnection::sessionBus().connect(QString(), kWatcherPath, kWatcherService,
                                          QStringLiteral("StatusNotifierHostRegistered"), this,
                                          SLOT(hostsChanged()));
    QDBusConnection::sessionBus().connect(QString(), kWatcherPath, kWatcherService,
                                          QStringLiteral("StatusNotifierHostUnregistered"), this,
                                          SLOT(hostsChanged()));
    connect(&m_windows, &WindowSystem::xembedTrayAppeared, this, &TrayWatcher::noticed);
    connect(&m_windows, &WindowSystem::xembedTrayGone, this, &TrayWatcher::lost);
    m_qtReady = g_qtAsked;
    askNames();
    // Where an XEmbed tray is there already, Qt's choice need not wait for the bus's answers.
    if (m_windows.hasXEmbedTray())
        askQtAhead();
}

bool TrayWatcher::neededHere()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void TrayWatcher::askNames()
{
    // Each answer, or its time out, counts once; a name that changes meanwhile is told by
    // m_names, which listens already.
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto ask = [this, &bus](const QDBusMessage &call, auto take) {
        ++m_namesPending;
        auto *pending = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, take](QDBusPendingCallWatcher *done) {
                    done->deleteLater();
                    const bool before = statusNotifierHost();
                    take(done->reply());
                    --m_namesPending;
                    if (m_namesPending == 0 && statusNotifierWatcher())
                        askWatcher();
                    hostStateMayHaveChanged(before);
                    if (answered())
                        firstAnswers();
                });
    };
    QStringList owned = kPlasmaDaemons;
    owned.prepend(kWatcherService);
    for (const QString &name : std::as_const(owned)) {
        QDBusMessage call = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                           QStringLiteral("GetNameOwner"));
        call << name;
        ask(call, [this, name](const QDBusMessage &reply) {
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                !m_owners.contains(name))
                m_owners.insert(name, reply.arguments().first().toString());
        });
    }
    ask(QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                       QStringLiteral("ListNames")),
        [this](const QDBusMessage &reply) {
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return;
            for (const QString &name : reply.arguments().first().toStringList()) {
                if (name == kPlasmaShell)
                    m_plasmaShell = m_plasmaShellSeen = true;
                else if (name.startsWith(kHostPrefix))
                    m_hostNames.insert(name);
            }
        });
}

void TrayWatcher::askWatcher()
{
    if (m_askInFlight) {
        m_askAgain = true;
        return;
    }
    m_askInFlight = true;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto *pending =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get, kAnswerMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *done) {
                done->deleteLater();
                m_askInFlight = false;
                watcherAnswered(done->reply());
                if (m_askAgain) {
                    m_askAgain = false;
                    askWatcher();
                }
            });
}

void TrayWatcher::watcherAnswered(const QDBusMessage &reply)
{
    const bool before = statusNotifierHost();
    const bool first = !answered();
    // A reply of another type than the property's is no answer.
    const QVariant value =
        reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            ? reply.arguments().first().value<QDBusVariant>().variant()
            : QVariant();
    m_hostRegistered = value.metaType() == QMetaType::fromType<bool>() && value.toBool();
    m_watcherAnswered = true;
    hostStateMayHaveChanged(before);
    if (first && answered())
        firstAnswers();
}

void TrayWatcher::firstAnswers()
{
    noticed();
    if (iconCanBeMade() && !m_iconReadyTold) {
        m_iconReadyTold = true;
        emit iconReady();
    }
}

void TrayWatcher::hostStateMayHaveChanged(bool before)
{
    const bool now = statusNotifierHost();
    if (now && !before)
        noticed();
    else if (before && !now)
        lost();
}

void TrayWatcher::nameOwnerChanged(const QString &name, const QString &oldOwner,
                                   const QString &newOwner)
{
    Q_UNUSED(oldOwner);
    const bool before = statusNotifierHost();
    if (name == kWatcherService || kPlasmaDaemons.contains(name)) {
        m_owners.insert(name, newOwner);
        if (name == kWatcherService) {
            // A new watcher's word is its own.
            m_hostRegistered = false;
            m_watcherAnswered = false;
            if (!newOwner.isEmpty())
                askWatcher();
            else
                lost();
        }
    } else if (name == kPlasmaShell) {
        m_plasmaShell = !newOwner.isEmpty();
        m_plasmaShellSeen = m_plasmaShellSeen || m_plasmaShell;
    } else if (name.startsWith(kHostPrefix)) {
        if (newOwner.isEmpty())
            m_hostNames.remove(name);
        else
            m_hostNames.insert(name);
    }
    hostStateMayHaveChanged(before);
}

void TrayWatcher::hostsChanged()
{
    if (statusNotifierWatcher())
        askWatcher();
}

bool TrayWatcher::answered() const
{
    return m_namesPending == 0 && (!statusNotifierWatcher() || m_watcherAnswered);
}

bool TrayWatcher::iconCanBeMade() const
{
    return answered() && m_qtReady;
}

void TrayWatcher::askQtAhead()
{
    if (m_qtReady || m_qtAskHeard)
        return;
    if (!g_qtAsking && !g_qtAsked) {
        // Qt keeps its answer for the run: asked here, it is not asked again where the icon
        // is made. The thread is let go at exit even if Qt still waits in it.
        // Without a GUI application (a test of the watcher alone) there is no icon to make.
        const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        QThread *thread = QThread::create([gui] {
            if (gui)
                QSystemTrayIcon::supportsMessages();
            g_qtAsked = true;
        });
        g_qtAsking = thread;
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }
    const auto ready = [this] {
        m_qtReady = true;
        if (answered())
            firstAnswers();
    };
    m_qtAskHeard = true;
    if (g_qtAsking)
        connect(g_qtAsking.data(), &QThread::finished, this, ready);
    // Done before the connection was made.
    if (g_qtAsked)
        QMetaObject::invokeMethod(this, ready, Qt::QueuedConnection);
}

bool TrayWatcher::statusNotifierWatcher() const
{
    return !m_owners.value(kWatcherService).isEmpty();
}

bool TrayWatcher::statusNotifierHost() const
{
    if (!statusNotifierWatcher() || !m_hostRegistered)
        return false;
    if (!m_plasmaShellSeen && !plasmaWatcher())
        return true;
    return m_plasmaShell || !m_hostNames.isEmpty();
}

bool TrayWatcher::plasmaWatcher() const
{
    // kded also runs under other desktops once a KDE program has started it, and there its
    // watcher serves the panel's host, which need not own a host name: only in a Plasma
    // session does its word mean plasmashell.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return false;
    const QString watcher = m_owners.value(kWatcherService);
    return !watcher.isEmpty() &&
           std::any_of(kPlasmaDaemons.begin(), kPlasmaDaemons.end(),
                       [&](const QString &name) { return m_owners.value(name) == watcher; });
}

bool TrayWatcher::xembedTray() const
{
    WindowSystem &windows = m_windows;
    if (!windows.hasXEmbedTray())
        return false;
    return windows.xembedTrayProgram() != kXEmbedProxy || statusNotifierHost();
}

void TrayWatcher::noticed()
{
    // A tray to make the icon for: Qt's choice is asked for now, off this thread.
    if (answered() && !m_qtReady && (statusNotifierHost() || xembedTray()))
        askQtAhead();
    m_settle.start();
}

void TrayWatcher::lost()
{
    m_lossSettle.start();
}
