#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One running widget per settings file: the first start holds a lock file in the user's
// runtime folder and listens on a local socket beside it; a later start finds the lock
// taken and asks the running one, through the socket, to show itself. A lock left by a
// killed process names a process that no longer runs and is taken over.
class InstanceLock : public QObject
{
    Q_OBJECT
public:
    // runtimeFolder: the user's runtime folder ($XDG_RUNTIME_DIR); key: what one running
    // widget owns, the path of its settings file.
    InstanceLock(const QString &runtimeFolder, const QString &key, QObject *parent = nullptr);
    ~InstanceLock() override;
    // The user's runtime folder, made if missing.
    static QString userRuntimeFolder();

    // True when this process is the first: it then holds the lock until it ends and
    // listens for later starts.
    bool acquire();
    // For a later start: asks the running one to show itself; true when the request was
    // handed over within timeoutMs.
    bool tellRunning(int timeoutMs = 3000);
    // Why listening failed after the lock was taken; empty when it listens.
    QString listenError() const { return m_listenError; }

    QString lockPath() const { return m_lockPath; }
    QString socketPath() const { return m_socketPath; }

signals:
    // A later start asked for the widget.
    void showRequested();

private:
    QString m_lockPath;
    QString m_socketPath;
    QLockFile m_lock;
    QLocalServer m_server;
    QString m_listenError;
};
