#pragma once

#include "platform/powersource/PowerMapping.h"
#include "platform/powersource/PowerSource.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QDBusServiceWatcher;

// Power readings from UPower on the given bus. The values are read with asynchronous calls
// and kept current from PropertiesChanged, so readings() costs no bus round trip. They are
// read again whenever the service appears or goes away and after a resume from sleep.
class UPowerPowerSource : public PowerSource
{
    Q_OBJECT
public:
    explicit UPowerPowerSource(const QDBusConnection &bus, QObject *parent = nullptr);

    PowerReadings readings() const override { return m_readings; }

    // True while the service is on the bus and has answered the last full read.
    bool isAvailable() const { return m_available; }

    // Reads everything, waiting at most timeoutMs for the answers. The one blocking step,
    // taken once at start so the first readings are true. If the service is slow, its late
    // answer is still taken.
    void readAllWaiting(int timeoutMs);
    // The same in two steps, so that other work is done while the answers come: the calls
    // are sent, then their answers waited for, at most timeoutMs from the sending.
    void beginReadAll(int timeoutMs);
    void finishReadAll();
    // Reads everything again without waiting.
    void readAll();

signals:
    void availableChanged(bool available);

private slots:
    void onManagerPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                    const QStringList &invalidated);
    void onDisplayDevicePropertiesChanged(const QString &interface, const QVariantMap &changed,
                                          const QStringList &invalidated);
    void onPrepareForSleep(bool sleeping);

private:
    enum class Object { Manager, DisplayDevice };

    QDBusPendingCall getAll(Object object, int timeoutMs) const;
    void watch(Object object, const QDBusPendingCall &call, quint64 generation);
    void takeReply(Object object, const QDBusPendingCall &call, bool reportTimeout);
    void apply(Object object, const QVariantMap &properties);
    void forget(Object object);
    void onServiceOwnerChanged(const QString &newOwner);
    // Maps the values anew; raises PowerStatusChanged and availableChanged on a change.
    void update();

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    UPowerValues m_values;
    bool m_managerAnswered = false;
    bool m_available = false;
    PowerReadings m_readings;
    // Answers to a read started before the latest one (or before the service went) are old.
    quint64 m_generation = 0;
    // The calls of beginReadAll() until finishReadAll() takes their answers.
    bool m_readPending = false;
    int m_pendingTimeoutMs = 0;
    std::optional<QDBusPendingCall> m_pendingManager;
    std::optional<QDBusPendingCall> m_pendingDisplay;
};
