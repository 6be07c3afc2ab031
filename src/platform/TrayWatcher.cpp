#include "platform/TrayWatcher.h"

#include "platform/WindowSystem.h"

#include <QDBusConnection>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

TrayWatcher::TrayWatcher(QObject *parent)
    : QObject(parent),
      m_watcher(kWatcherService, QDBusConnection::sessionBus(),
                QDBusServiceWatcher::WatchForRegistration)
{
    // A panel takes the watcher's name first and registers its host a moment later; an icon
    // made in between would not be on it.
    m_settle.setSingleShot(true);
    m_settle.setInterval(200);
    connect(&m_settle, &QTimer::timeout, this, &TrayWatcher::trayAppeared);
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &TrayWatcher::noticed);
    QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/StatusNotifierWatcher"),
                                          kWatcherService,
                                          QStringLiteral("StatusNotifierHostRegistered"), this,
                                          SLOT(noticed()));
    connect(&WindowSystem::instance(), &WindowSystem::xembedTrayAppeared, this,
            &TrayWatcher::noticed);
}

void TrayWatcher::noticed()
{
    // Starting a running timer begins its wait anew: signs at 0, 150 and 300 ms give one
    // trayAppeared at 500 ms.
    m_settle.start();
}
