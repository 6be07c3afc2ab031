#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running widget per settings file: the first start holds a lock in the user's runtime
// folder and listens on a local socket beside it; a later start finds the lock held and asks
// the running one, through the socket, to show itself.
//
// The lock is the kernel's (flock on the lock file), so it ends with the process that holds
// it, however that process ends: what the file says (empty, cut short by a power cut, written
// on another host, naming a process that is gone) never keeps a start away. A lock that
// cannot be made at all only costs the guard: the widget starts without it.
class InstanceLock : public QObject
{
    Q_OBJECT
public:
    enum Lock {
        // This process holds the lock until it ends, and listens for later starts.
        Held,
        // A live process holds it.
        HeldElsewhere,
        // No lock can be made here (a read-only folder, a folder in its place, no runtime
        // folder of the user's own): problem() says why.
        CannotBeMade,
    };
    enum Start {
        // The one widget: it holds the lock.
        First,
        // A widget without the guard: no lock could be made, or its holder does not answer.
        Unguarded,
        // The running widget was asked to show itself; this start ends.
        HandedOver,
    };

    // How long a connection to the socket may take to send its request, and how many
    // connections are kept at once: a peer that connects and says nothing holds nothing.
    static constexpr int kRequestTimeoutMs = 1000;
    static constexpr int kMaxWaitingRequests = 4;

    // runtimeFolder: the user's own runtime folder (userRuntimeFolder()), empty when there is
    // none; key: what one running widget owns, the path of its settings file.
    InstanceLock(const QString &runtimeFolder, const QString &key, QObject *parent = nullptr);
    ~InstanceLock() override;

    // The user's runtime folder: $XDG_RUNTIME_DIR if it is the user's own, else a folder of
    // the user's own under the cache folder, else under the temporary folder; empty when no
    // such folder can be had. Each folder refused is said on stderr.
    static QString userRuntimeFolder();
    // The same from the given places (empty for one that is not there).
    static QString userRuntimeFolder(const QString &xdgRuntimeDir, const QString &cacheFolder,
                                     const QString &tempFolder);

    // Takes the lock if no live process holds it; listens once held.
    Lock acquire();
    // For a later start: asks the running one to show itself; true when it said it did
    // within timeoutMs.
    bool tellRunning(int timeoutMs = 3000);
    // A start's whole decision, with one stderr line for each start that is not the first.
    Start claim(int timeoutMs = 3000);
    // At the end: the socket is removed while the lock is still held (no later start can
    // have made one of its own there yet), then the lock is let go. The lock file stays.
    void release();

    // Why the lock cannot be made; empty otherwise.
    QString problem() const { return m_problem; }
    // Why listening failed after the lock was taken; empty when it listens.
    QString listenError() const { return m_listenError; }

    QString lockPath() const { return m_lockPath; }
    QString socketPath() const { return m_socketPath; }

signals:
    // A later start asked for the widget.
    void showRequested();

private:
    void takeConnections();

    QString m_lockPath;
    QString m_socketPath;
    int m_fd = -1;
    QLocalServer m_server;
    int m_waiting = 0;
    QString m_problem;
    QString m_listenError;
};
