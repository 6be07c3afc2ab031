#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// A private system bus with python3-dbusmock's UPower template on it. start() points this
// process's DBUS_SYSTEM_BUS_ADDRESS at the private bus, so call it before anything in the
// process touches QDBusConnection::systemBus(). The machine's own buses are never used.
// Every process started here is stopped by its PID when the fixture goes.
class UPowerMockBus
{
public:
    UPowerMockBus();
    ~UPowerMockBus();
    UPowerMockBus(const UPowerMockBus &) = delete;
    UPowerMockBus &operator=(const UPowerMockBus &) = delete;

    // Starts the bus (not UPower). False, with errorString(), if it could not.
    bool start();
    QString address() const { return m_address; }
    // The same bus on TCP (127.0.0.1, anonymous authentication allowed).
    QString tcpAddress() const { return m_tcpAddress; }
    QString errorString() const { return m_error; }
    // The environment for a child process that should see the private bus as its system bus.
    QProcessEnvironment environment() const;

    // Starts the UPower mock and waits until it owns its name. Its DisplayDevice starts as
    // UPower shows a machine without a battery (Type 0, IsPresent false) and OnBattery false.
    bool startUPower();
    // Stops the mock and waits until its name is gone from the bus.
    void stopUPower();
    bool isUPowerRunning() const;
    // Puts a process on the bus that owns UPower's name but never answers a call.
    bool startSilentUPower();

    // Changes of the mock; each emits PropertiesChanged as UPower would.
    bool setOnBattery(bool onBattery);
    // Sets every DisplayDevice property (one PropertiesChanged each).
    bool setupDisplayDevice(quint32 type, quint32 state, double percentage, bool isPresent);
    // Sets one DisplayDevice property; give the exact D-Bus type (quint32 for State).
    bool setDisplayDeviceProperty(const QString &name, const QVariant &value);
    // Sets a property without telling its value: the PropertiesChanged it emits names it
    // among the invalidated ones only, as a service may for a property it will not send.
    bool invalidateOnBattery(bool onBattery);
    bool invalidateDisplayDeviceProperty(const QString &name, const QVariant &value);

    // Stops the bus daemon (SIGSTOP) and lets it go on (SIGCONT): it then still accepts
    // connections, but answers nothing until it goes on.
    bool pauseBus();
    bool resumeBus();
    // Kills the bus daemon (and the mock with it) and starts a new one at the same address.
    bool restartBus();
    // Kills the bus daemon (and the mock with it) and removes its socket: no bus is there.
    void stopBus();

    // Calls the mock has logged whose line contains `text` (e.g. "GetAll"), since it started.
    int loggedCalls(const QString &text) const;

    // Emits logind's PrepareForSleep(sleeping) from org.freedesktop.login1, owned here.
    bool emitPrepareForSleep(bool sleeping);

    // The fixture's own connection to the private bus (not the process's systemBus()).
    QDBusConnection connection() const;

private:
    bool invalidate(const QString &path, const QString &interface, const QString &name,
                    const QVariant &value);
    bool call(const QString &path, const QString &interface, const QString &method,
              const QVariantList &arguments);
    bool launchBus();
    bool waitForName(const QString &name, bool present, int timeoutMs) const;
    static void stopProcess(QProcess &process);

    QTemporaryDir m_dir;
    QProcess m_bus;
    std::unique_ptr<QProcess> m_upower;
    QString m_address;
    QString m_tcpAddress;
    QString m_connectionName;
    QString m_error;
    QString m_callLog;
    int m_upowerStarts = 0;
    bool m_ownsLogind = false;
    bool m_busPaused = false;
    int m_busStarts = 0;
};
