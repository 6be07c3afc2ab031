/*
 * Gives a test a private system bus with a fake UPower on it, both as child processes. start()
 * writes the bus configuration once, and launchBus() starts the daemon, publishes its address in
 * the environment and opens a connection under a name of its own. The UPower mock can be started
 * once that address is known. The property setters are then blocking calls over the connection,
 * while pausing and resuming work by signals to the daemon's process. Failed starts and calls
 * leave their text in m_error.
 */
#include "UPowerMockBus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kUPowerPath = QStringLiteral("/org/freedesktop/UPower");
const QString kDisplayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kPython = QStringLiteral("/usr/bin/python3");
// Limits the start of each process, the wait for a bus name and each blocking call.
constexpr int kStartTimeoutMs = 10000;

// The placeholder takes the socket path in the temporary folder. Port 0 lets the system pick a
// free TCP port, so the real address is known only from what the daemon prints.
const char kBusConfig[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <listen>tcp:host=127.0.0.1,bind=127.0.0.1,port=0</listen>
  <auth>EXTERNAL</auth>
  <auth>ANONYMOUS</auth>
  <allow_anonymous/>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
  </policy>
</busconfig>
)";

// A test that crashes never runs the destructor: its bus and mock then go with it instead
// of living on (and holding the test runner's output open).
void endWithParent(QProcess &process)
{
    // The modifier runs in the child between fork and exec, and the death signal set there
    // survives the exec. It has to be installed before start() to have an effect.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace

UPowerMockBus::UPowerMockBus() = default;

UPowerMockBus::~UPowerMockBus()
{
    // A stopped daemon cannot act on SIGTERM, so without this stopProcess() would wait its full
    // five seconds before killing it.
    resumeBus();
    if (m_upower)
        stopProcess(*m_upower);
    // Closed while the daemon still runs, so the connection ends by request and not by losing its
    // peer.
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    stopProcess(m_bus);
}

bool UPowerMockBus::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // The file stays in the temporary folder for the life of this object; restartBus() launches
    // from it again without rewriting it.
    const QString configPath = m_dir.filePath(QStringLiteral("system.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QString::fromLatin1(kBusConfig)
                         .arg(m_dir.filePath(QStringLiteral("system_bus_socket")))
                         .toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write ") + configPath;
        return false;
    }
    config.close();
    return launchBus();
}

// Shared by start() and restartBus(). It needs system.conf in place and no daemon running in
// m_bus.
bool UPowerMockBus::launchBus()
{
    const QString configPath = m_dir.filePath(QStringLiteral("system.conf"));
    endWithParent(m_bus);
    m_bus.setProgram(QStringLiteral("dbus-daemon"));
    // Without forking, the daemon stays the direct child of m_bus, so the process ID used for
    // signals is its own. The address goes to standard output, which is kept apart from error
    // messages.
    m_bus.setArguments({QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    m_bus.setProcessChannelMode(QProcess::SeparateChannels);
    m_bus.start();
    if (!m_bus.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        return false;
    }
    QDeadlineTimer deadline(kStartTimeoutMs);
    // Waits in short slices until a whole line is there, and stops early when the daemon exits, so
    // a bad configuration does not cost the full ten seconds.
    while (!m_bus.canReadLine() && !deadline.hasExpired() && m_bus.state() == QProcess::Running)
        m_bus.waitForReadyRead(100);
    // One entry for each <listen>, in no order of the config's.
    const QStringList entries =
        QString::fromUtf8(m_bus.readLine()).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Cleared first, so a restart cannot keep an address of the previous daemon, such as its old
    // TCP port.
    m_address.clear();
    m_tcpAddress.clear();
    // An entry that begins with tcp: goes to the TCP address and any other to the main one, so
    // "unix:path=X;tcp:host=Y" fills both in either order.
    for (const QString &entry : entries) {
        (entry.startsWith(QLatin1String("tcp:")) ? m_tcpAddress : m_address) = entry;
    }
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address: ") +
                  QString::fromLocal8Bit(m_bus.readAllStandardError());
        return false;
    }
    // Has to be set before this process first opens its system bus, since the variable is read
    // when connecting.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());

    // Qt returns the existing connection when a name is reused. The object's address and a counter
    // keep names apart between instances and between restarts.
    m_connectionName = QStringLiteral("UPowerMockBus-%1-%2").arg(quintptr(this)).arg(++m_busStarts);
    if (!QDBusConnection::connectToBus(m_address, m_connectionName).isConnected()) {
        m_error = QStringLiteral("cannot connect to the private bus");
        return false;
    }
    return true;
}

QProcessEnvironment UPowerMockBus::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    return env;
}

// Looks the connection up by name on each use, so after a restart callers get the new one. It is
// usable only once launchBus() has succeeded.
QDBusConnection UPowerMockBus::connection() const
{
    return QDBusConnection(m_connectionName);
}

bool UPowerMockBus::startUPower()
{
    if (m_upower)
        stopUPower();
    // Each start logs to a new file, upower-calls-1.log and then upower-calls-2.log, so
    // loggedCalls() does not count calls made to an earlier mock.
    m_callLog = m_dir.filePath(QStringLiteral("upower-calls-%1.log").arg(++m_upowerStarts));
    m_upower = std::make_unique<QProcess>();
    m_upower->setProcessEnvironment(environment());
    m_upower->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_upower->setStandardOutputFile(QProcess::nullDevice());
    endWithParent(*m_upower);
    m_upower->start(kPython,
                    {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                     QStringLiteral("--template"), QStringLiteral("upower"), QStringLiteral("-p"),
                     QStringLiteral(R"({"DaemonVersion": "1.90.0"})"), QStringLiteral("-l"),
                     m_callLog});
    // A started process is not yet a usable service; the mock counts as up only when its name is
    // registered on the bus.
    if (!m_upower->waitForStarted(kStartTimeoutMs) ||
        !waitForName(kUPower, true, kStartTimeoutMs)) {
        m_error = QStringLiteral("the UPower mock did not come up");
        return false;
    }
    return true;
}

// Puts a service on the bus that owns the UPower name but never replies, so callers run into their
// own timeouts instead of an immediate "no such service" error.
bool UPowerMockBus::startSilentUPower()
{
    if (m_upower)
        stopUPower();
    m_upower = std::make_unique<QProcess>();
    m_upower->setProcessEnvironment(environment());
    m_upower->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Without a main loop dbus-python never reads the calls, so none is answered.
    endWithParent(*m_upower);
    m_upower->start(kPython, {QStringLiteral("-c"),
                              QStringLiteral("import dbus, time\n"
                                             "bus = dbus.SystemBus()\n"
                                             "bus.request_name('org.freedesktop.UPower')\n"
                                             "time.sleep(600)\n")});
    if (!m_upower->waitForStarted(kStartTimeoutMs) ||
        !waitForName(kUPower, true, kStartTimeoutMs)) {
        m_error = QStringLiteral("the silent UPower did not come up");
        return false;
    }
    return true;
}

void UPowerMockBus::stopUPower()
{
    if (!m_upower)
        return;
    stopProcess(*m_upower);
    m_upower.reset();
    // Waits until the bus has dropped the name, so that a test going on from here finds UPower
    // gone.
    waitForName(kUPower, false, kStartTimeoutMs);
}

// Tells only whether the child process lives; the silent variant counts as running too.
bool UPowerMockBus::isUPowerRunning() const
{
    return m_upower && m_upower->state() == QProcess::Running;
}

bool UPowerMockBus::setOnBattery(bool onBattery)
{
    // Set takes its value as a D-Bus variant, so the bool is wrapped; passed bare it would go out
    // with the wrong signature.
    return call(
        kUPowerPath, kProperties, QStringLiteral("Set"),
        {kUPower, QStringLiteral("OnBattery"), QVariant::fromValue(QDBusVariant(onBattery))});
}

bool UPowerMockBus::setupDisplayDevice(quint32 type, quint32 state, double percentage,
                                       bool isPresent)
{
    // D-Bus tells number types apart, so the literals are written as the exact types to send:
    // 32-bit unsigned, 64-bit signed and double.
    return call(kUPowerPath, kMock, QStringLiteral("SetupDisplayDevice"),
                {type, state, percentage, percentage, 100.0, 10.0, qlonglong(1200), qlonglong(0),
                 isPresent, QStringLiteral("battery-symbolic"), quint32(1)});
}

bool UPowerMockBus::setDisplayDeviceProperty(const QString &name, const QVariant &value)
{
    return call(kDisplayDevicePath, kProperties, QStringLiteral("Set"),
                {QStringLiteral("org.freedesktop.UPower.Device"), name,
                 QVariant::fromValue(QDBusVariant(value))});
}

bool UPowerMockBus::invalidateOnBattery(bool onBattery)
{
    // Unlike setOnBattery(), this announces the property as invalidated without its new value, so
    // a listener has to read it back.
    return invalidate(kUPowerPath, kUPower, QStringLiteral("OnBattery"), onBattery);
}

bool UPowerMockBus::invalidateDisplayDeviceProperty(const QString &name, const QVariant &value)
{
    return invalidate(kDisplayDevicePath, QStringLiteral("org.freedesktop.UPower.Device"), name,
                      value);
}

// Installs a small method in the mock and calls it. PropertiesChanged then carries an empty
// dictionary of changed values and names the property in the invalidated list; for OnBattery that
// is [UPower interface, {}, ["OnBattery"]].
bool UPowerMockBus::invalidate(const QString &path, const QString &interface, const QString &name,
                               const QVariant &value)
{
    // A method of the mock's own that stores the value and emits the signal.
    const QString code = QStringLiteral(
        "self.props[args[0]][args[1]] = args[2]\n"
        "self.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', 'sa{sv}as', "
        "[args[0], {}, [args[1]]])\n");
    // A separate interface keeps the added method apart from those that the mock offers as UPower.
    const QString quietly = QStringLiteral("org.tovarin.Test");
    if (!call(path, kMock, QStringLiteral("AddMethod"),
              {quietly, QStringLiteral("Invalidate"), QStringLiteral("ssv"), QString(), code}))
        return false;
    QDBusMessage message =
        QDBusMessage::createMethodCall(kUPower, path, quietly, QStringLiteral("Invalidate"));
    message.setArguments({interface, name, QVariant::fromValue(QDBusVariant(value))});
    // The reply comes after the method body has run, so on success the value is stored and the
    // signal has been emitted.
    const QDBusMessage reply = connection().call(message, QDBus::Block, kStartTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_error = reply.errorMessage();
        return false;
    }
    return true;
}

// Counts log lines that contain the text, not occurrences: a line holding it twice counts once. A
// log that cannot be opened gives 0.
int UPowerMockBus::loggedCalls(const QString &text) const
{
    QFile log(m_callLog);
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    const QByteArray needle = text.toUtf8();
    while (!log.atEnd()) {
        if (log.readLine().contains(needle))
            ++count;
    }
    return count;
}

// Brings back the bus alone. The mock was ended with the old one, so a test that needs UPower
// calls startUPower() again.
bool UPowerMockBus::restartBus()
{
    stopBus();
    return launchBus();
}

void UPowerMockBus::stopBus()
{
    if (m_upower) {
        stopProcess(*m_upower);
        m_upower.reset();
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    // SIGKILL ends a stopped daemon too; it leaves its socket behind.
    m_busPaused = false;
    m_bus.kill();
    m_bus.waitForFinished(5000);
    // The next daemon listens on the same path and could not bind it while the old socket file is
    // there.
    QFile::remove(m_dir.filePath(QStringLiteral("system_bus_socket")));
}

// SIGSTOP freezes the daemon with its sockets open, so clients stay connected but get no answers.
// Calls made through this class meanwhile block until their timeout.
bool UPowerMockBus::pauseBus()
{
    if (m_bus.state() != QProcess::Running || ::kill(pid_t(m_bus.processId()), SIGSTOP) != 0)
        return false;
    m_busPaused = true;
    return true;
}

bool UPowerMockBus::resumeBus()
{
    // Nothing paused counts as success, which lets the destructor call this in every case.
    if (!m_busPaused)
        return true;
    m_busPaused = false;
    return ::kill(pid_t(m_bus.processId()), SIGCONT) == 0;
}

bool UPowerMockBus::emitPrepareForSleep(bool sleeping)
{
    QDBusConnection bus = connection();
    // The signal goes out from the connection that asked for the login1 name, so listeners that
    // filter by that sender accept it. The flag keeps later calls from asking again.
    if (!m_ownsLogind) {
        if (!bus.registerService(QStringLiteral("org.freedesktop.login1")))
            return false;
        m_ownsLogind = true;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    // True means that the message was queued for sending, not that a listener has received it.
    return bus.send(signal);
}

bool UPowerMockBus::call(const QString &path, const QString &interface, const QString &method,
                         const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kUPower, path, interface, method);
    message.setArguments(arguments);
    // Blocks until the mock has replied, so a setter that returns true has already taken effect
    // there.
    const QDBusMessage reply = connection().call(message, QDBus::Block, kStartTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_error = reply.errorMessage();
        qWarning().noquote() << "UPower mock:" << method << "failed:" << m_error;
        return false;
    }
    return true;
}

bool UPowerMockBus::waitForName(const QString &name, bool present, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The name is checked before the time is, so even a timeout of 0 gives one real look. Events
    // are processed between looks to keep the test's own objects running.
    do {
        if (connection().interface()->isServiceRegistered(name).value() == present)
            return true;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

// Asks politely first and kills after five seconds, then waits again so that the process is reaped
// before its QProcess is destroyed or reused. One that is not running is left alone.
void UPowerMockBus::stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate(); // SIGTERM to this process's PID
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
