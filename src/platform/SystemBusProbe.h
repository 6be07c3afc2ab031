#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Whether the system bus answers, asked without blocking: a bus whose daemon is stopped
// still takes connections, and a D-Bus connection to it waits for ever for the handshake,
// in a thread that every other D-Bus connection of the process waits for too. The probe
// opens a socket of its own, sends the first line of the handshake and waits for any
// answer.
class SystemBusProbe : public QObject
{
    Q_OBJECT
public:
    enum Answer {
        // The daemon answered: connecting to the bus will not hang.
        Answers,
        // No bus there (no socket, refused, closed): connecting fails at once.
        Absent,
        // Connected, and nothing came back.
        Silent,
        // An address this probe cannot reach by itself (not a Unix socket).
        Unknown,
    };

    explicit SystemBusProbe(QObject *parent = nullptr);
    ~SystemBusProbe() override;

    // The address a D-Bus client uses for the system bus.
    static QString systemBusAddress();

    // Connects and sends the handshake's first line; Silent while the answer is due.
    Answer open(const QString &address);
    // Waits at most timeoutMs for the answer to the connection open() left Silent.
    Answer wait(int timeoutMs);
    // From now on, tells the answer by a signal instead: answered() once it comes, or
    // absent() when the connection ends without one.
    void watch();

signals:
    void answered();
    void absent();

private:
    Answer readAnswer();
    void close();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
