/*
 * Reads UPower's manager and display-device properties over D-Bus into one set of optional values,
 * which PowerMapping turns into the readings handed out. Full reads arrive as replies to a pair of
 * GetAll calls, waited for or taken from the event loop, while PropertiesChanged signals merge
 * single values in between. Both paths end in update(), which compares the result with what was
 * last announced and emits only on a difference. A generation number shared by the reads lets late
 * replies be told apart from current ones. Availability follows the manager's replies and the
 * service's owner, not the display device.
 */
#include "platform/powersource/UPowerPowerSource.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDebug>
#include <QMetaType>

#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UPower");
const QString kManagerInterface = QStringLiteral("org.freedesktop.UPower");
const QString kDisplayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The display-device names that apply() reads. A property added there is needed here too, or its
// invalidation would not trigger a new read.
const QStringList kDeviceProperties = {QStringLiteral("Percentage"), QStringLiteral("State"),
                                       QStringLiteral("IsPresent"), QStringLiteral("Type")};

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindInterface = QStringLiteral("org.freedesktop.login1.Manager");

// The type is checked first because QVariant::toBool() would also convert numbers and strings,
// turning a malformed value into a plausible answer.
std::optional<bool> toBool(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

// Integers are accepted along with doubles, so a percentage sent as the integer 57 reads as 57.0,
// while the string "57" becomes unknown.
std::optional<double> toDouble(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<quint32> toUInt(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toUInt();
    default:
        return std::nullopt;
    }
}

// A name missing from the map leaves the field as it was, since PropertiesChanged carries only
// what changed: a map with just Percentage keeps the earlier State. A value that is there but of
// the wrong type clears the field instead of keeping the old one. T is deduced from both the field
// and the converter, so a mismatched pair does not compile.
template <typename T>
void take(std::optional<T> &field, const QVariantMap &properties, const char *name,
          std::optional<T> (*convert)(const QVariant &))
{
    const auto it = properties.constFind(QLatin1String(name));
    if (it == properties.cend())
        return;
    field = convert(*it);
    if (!field)
        qWarning("UPower: property %s has an unexpected type %s; read as unknown", name,
                 it->typeName());
}

} // namespace

UPowerPowerSource::UPowerPowerSource(const QDBusConnection &bus, QObject *parent)
    : PowerSource(parent), m_bus(bus)
{
    // Subscribing comes before any read, so a change between a reply and the subscription cannot
    // be missed. The slots are matched by their signature text at run time: renaming one or
    // changing its parameters still compiles, but the signal no longer arrives.
    m_bus.connect(kService, kManagerPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"),
                  this, SLOT(onManagerPropertiesChanged(QString, QVariantMap, QStringList)));
    m_bus.connect(kService, kDisplayDevicePath, kPropertiesInterface,
                  QStringLiteral("PropertiesChanged"), this,
                  SLOT(onDisplayDevicePropertiesChanged(QString, QVariantMap, QStringList)));
    m_bus.connect(kLogindService, kLogindPath, kLogindInterface, QStringLiteral("PrepareForSleep"),
                  this, SLOT(onPrepareForSleep(bool)));

    m_watcher =
        new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                onServiceOwnerChanged(newOwner);
            });
}

QDBusPendingCall UPowerPowerSource::getAll(Object object, int timeoutMs) const
{
    const bool manager = object == Object::Manager;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, manager ? kManagerPath : kDisplayDevicePath,
                                       kPropertiesInterface, QStringLiteral("GetAll"));
    call << (manager ? kManagerInterface : kDeviceInterface);
    return m_bus.asyncCall(call, timeoutMs);
}

void UPowerPowerSource::readAllWaiting(int timeoutMs)
{
    beginReadAll(timeoutMs);
    finishReadAll();
}

// Raising the generation makes watch() drop replies to earlier asynchronous reads. Without a
// connection the pending calls stay unset, yet the read counts as begun, so finishReadAll() still
// runs update().
void UPowerPowerSource::beginReadAll(int timeoutMs)
{
    ++m_generation;
    m_readPending = true;
    m_pendingTimeoutMs = timeoutMs;
    if (!m_bus.isConnected())
        return;
    // Both calls are in flight at once, so the whole wait stays within timeoutMs.
    m_pendingManager = getAll(Object::Manager, timeoutMs);
    m_pendingDisplay = getAll(Object::DisplayDevice, timeoutMs);
}

// Does nothing unless beginReadAll() came first, and a second call returns at once. The pending
// calls are moved out, leaving the members empty for the next read.
void UPowerPowerSource::finishReadAll()
{
    if (!m_readPending)
        return;
    m_readPending = false;
    if (!m_pendingManager || !m_pendingDisplay) {
        // Not connected when the read began.
        update();
        return;
    }
    QDBusPendingCall manager = *std::exchange(m_pendingManager, std::nullopt);
    QDBusPendingCall display = *std::exchange(m_pendingDisplay, std::nullopt);
    manager.waitForFinished();
    display.waitForFinished();
    // A timeout is told once below, not once per call.
    takeReply(Object::Manager, manager, false);
    takeReply(Object::DisplayDevice, display, false);
    update();

    if (manager.isError() && manager.error().type() == QDBusError::NoReply) {
        // Too slow for the start: ask again and take the answer whenever it comes.
        qWarning("UPower did not answer within %d ms; reading the kernel's power supplies "
                 "until it does",
                 m_pendingTimeoutMs);
        readAll();
    }
}

// The timeout of -1 leaves the limit to QtDBus's default. Current values stay in place until the
// replies come, so readings do not flicker to unknown during a re-read.
void UPowerPowerSource::readAll()
{
    const quint64 generation = ++m_generation;
    if (!m_bus.isConnected())
        return;
    watch(Object::Manager, getAll(Object::Manager, -1), generation);
    watch(Object::DisplayDevice, getAll(Object::DisplayDevice, -1), generation);
}

void UPowerPowerSource::watch(Object object, const QDBusPendingCall &call, quint64 generation)
{
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, object, generation](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                // If a read of generation 5 is still out when readAll() starts generation 6, the
                // reply to 5 ends here. Taken, it could overwrite newer values, or clear them if
                // it is an error.
                if (generation != m_generation)
                    return;
                takeReply(object, *finished, true);
                update();
            });
}

void UPowerPowerSource::takeReply(Object object, const QDBusPendingCall &call, bool reportTimeout)
{
    const QDBusPendingReply<QVariantMap> reply(call);
    if (reply.isError()) {
        // ServiceUnknown is the usual case of a machine without UPower: no need to say so.
        const QDBusError::ErrorType error = reply.error().type();
        if (error != QDBusError::ServiceUnknown && (reportTimeout || error != QDBusError::NoReply))
            qWarning().noquote() << "UPower: reading"
                                 << (object == Object::Manager ? kManagerPath : kDisplayDevicePath)
                                 << "failed:" << reply.error().message();
        forget(object);
        if (object == Object::Manager)
            m_managerAnswered = false;
        return;
    }
    // Cleared before applying, because take() skips missing names: a property the full reply no
    // longer contains becomes unknown instead of keeping its old value.
    forget(object);
    apply(object, reply.value());
    if (object == Object::Manager)
        m_managerAnswered = true;
}

void UPowerPowerSource::apply(Object object, const QVariantMap &properties)
{
    if (object == Object::Manager) {
        take(m_values.onBattery, properties, "OnBattery", toBool);
        return;
    }
    take(m_values.percentage, properties, "Percentage", toDouble);
    take(m_values.state, properties, "State", toUInt);
    take(m_values.isPresent, properties, "IsPresent", toBool);
    take(m_values.type, properties, "Type", toUInt);
}

void UPowerPowerSource::forget(Object object)
{
    if (object == Object::Manager) {
        m_values.onBattery.reset();
        return;
    }
    m_values.percentage.reset();
    m_values.state.reset();
    m_values.isPresent.reset();
    m_values.type.reset();
}

// Merges the values sent, but never marks the manager as answered; only a GetAll reply does that.
// Signals for the object's other interfaces are ignored.
void UPowerPowerSource::onManagerPropertiesChanged(const QString &interface,
                                                   const QVariantMap &changed,
                                                   const QStringList &invalidated)
{
    if (interface != kManagerInterface)
        return;
    apply(Object::Manager, changed);
    update();
    // An invalidated property comes without its value, so it has to be fetched. The current
    // generation is reused, not raised, so that other reads under way stay valid.
    if (invalidated.contains(QStringLiteral("OnBattery")))
        watch(Object::Manager, getAll(Object::Manager, -1), m_generation);
}

void UPowerPowerSource::onDisplayDevicePropertiesChanged(const QString &interface,
                                                         const QVariantMap &changed,
                                                         const QStringList &invalidated)
{
    if (interface != kDeviceInterface)
        return;
    apply(Object::DisplayDevice, changed);
    update();
    for (const QString &name : invalidated) {
        if (kDeviceProperties.contains(name)) {
            watch(Object::DisplayDevice, getAll(Object::DisplayDevice, -1), m_generation);
            // One GetAll brings the whole device interface, so a single call covers several
            // invalidated names.
            break;
        }
    }
}

void UPowerPowerSource::onPrepareForSleep(bool sleeping)
{
    // Anything may have changed while asleep, and UPower only polls every half minute.
    if (!sleeping)
        readAll();
}

// An empty owner means the service left the bus. Otherwise it appeared or changed hands, and
// everything is read from the new owner.
void UPowerPowerSource::onServiceOwnerChanged(const QString &newOwner)
{
    if (newOwner.isEmpty()) {
        ++m_generation; // answers still on their way come from the service that went
        forget(Object::Manager);
        forget(Object::DisplayDevice);
        m_managerAnswered = false;
        update();
        return;
    }
    readAll();
}

// Both members are stored before either signal, so a slot sees matching values. Availability goes
// first: SystemPowerSource then switches backend and takes the new readings, and the
// PowerStatusChanged that follows finds nothing different there, giving its listeners one change,
// not two.
void UPowerPowerSource::update()
{
    const PowerReadings now = PowerMapping::fromUPower(m_values);
    const bool available = m_managerAnswered;
    const bool readingsChanged = now != m_readings;
    const bool availableChangedNow = available != m_available;
    m_readings = now;
    m_available = available;
    if (availableChangedNow)
        emit availableChanged(m_available);
    if (readingsChanged)
        emit PowerStatusChanged();
}
