#include "platform/session/TrayWatcher.h"

#include "platform/screen/WindowSystem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kHostPrefix = QStringLiteral("org.kde.StatusNotifierHost-");
const QString kPlasmaShell = QStringLiteral("org.kde.plasmashell");
const QStringList kPlasmaDaemons = {QStringLiteral("org.kde.kded5"),
                                    QStringLiteral("org.kde.kded6")};
const QString kXEmbedProxy = QStringLiteral("xembedsniproxy");
// A watcher that does not answer must not hold up the widget for D-Bus's 25 s.
constexpr int kAnswerMs = 1000;

} // namespace

TrayWatcher::TrayWatcher(WindowSystem &windowSystem, QObject *parent)
    : QObject(parent), m_windows(windowSystem),
      m_watcher(kWatcherService, QDBusConnection::sessionBus(),
                QDBusServiceWatcher::WatchForRegistration |
                    QDBusServiceWatcher::WatchForUnregistration),
      m_plasmaShell(kPlasmaShell, QDBusConnection::sessionBus(),
                    QDBusServiceWatcher::WatchForRegistration |
                        QDBusServiceWatcher::WatchForUnregistration)
{
    // A panel takes the watcher's name first and registers its host a moment later.
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    connect(&m_settle, &QTimer::timeout, this, &TrayWatcher::trayAppeared);
    // A panel that restarts leaves and comes back within this time.
    m_lossSettle.setSingleShot(true);
    m_lossSettle.setInterval(500);
    connect(&m_lossSettle, &QTimer::timeout, this, &TrayWatcher::trayGone);
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayWatcher::noticed);
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &TrayWatcher::lost);
    connect(&m_plasmaShell, &QDBusServiceWatcher::serviceRegistered, this,
            &TrayWatcher::plasmaShellStarted);
    connect(&m_plasmaShell, &QDBusServiceWatcher::serviceUnregistered, this, &TrayWatcher::lost);
    if (QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface())
        m_plasmaShellSeen = bus->isServiceRegistered(kPlasmaShell);
    QDBusConnection::sessionBus().connect(QString(), kWatcherPath, kWatcherService,
                                          QStringLiteral("StatusNotifierHostRegistered"), this,
                                          SLOT(noticed()));
    QDBusConnection::sessionBus().connect(QString(), kWatcherPath, kWatcherService,
                                          QStringLiteral("StatusNotifierHostUnregistered"), this,
                                          SLOT(lost()));
    connect(&m_windows, &WindowSystem::xembedTrayAppeared, this, &TrayWatcher::noticed);
    connect(&m_windows, &WindowSystem::xembedTrayGone, this, &TrayWatcher::lost);
}

bool TrayWatcher::neededHere()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool TrayWatcher::statusNotifierWatcher() const
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(kWatcherService);
}

bool TrayWatcher::statusNotifierHost() const
{
    if (!statusNotifierWatcher())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, kAnswerMs);
    const bool registered = reply.type() == QDBusMessage::ReplyMessage &&
                            !reply.arguments().isEmpty() &&
                            reply.arguments().first().value<QDBusVariant>().variant().toBool();
    if (!registered || (!m_plasmaShellSeen && !plasmaWatcher()))
        return registered;
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QStringList names = bus->registeredServiceNames().value();
    return names.contains(kPlasmaShell) ||
           std::any_of(names.begin(), names.end(),
                       [](const QString &name) { return name.startsWith(kHostPrefix); });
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
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    const QString watcher = bus->serviceOwner(kWatcherService).value();
    return !watcher.isEmpty() &&
           std::any_of(kPlasmaDaemons.begin(), kPlasmaDaemons.end(), [&](const QString &name) {
               return bus->serviceOwner(name).value() == watcher;
           });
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
    m_settle.start();
}

void TrayWatcher::lost()
{
    m_lossSettle.start();
}

void TrayWatcher::plasmaShellStarted()
{
    m_plasmaShellSeen = true;
    noticed();
}
