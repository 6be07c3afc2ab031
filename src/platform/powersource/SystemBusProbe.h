#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

// Whether the system bus answers, asked without blocking. A D-Bus connection waits for the
// bus without a bound at each step (the connection, each line of the authentication, the
// Hello call), in a thread that every other D-Bus connection of the process (the tray's
// session bus too) waits for; a bus whose daemon is stopped, or that stops answering at any
// step, would hold them all. The probe goes through the same steps on a socket of its own,
// driven by poll() or the event loop, and says which address entry answered all of them:
// only that one is then connected to.
class SystemBusProbe : public QObject
{
    Q_OBJECT
public:
    enum Answer {
        // An entry answered the whole handshake, the Hello call included.
        Answers,
        // No entry is there (no socket, refused, closed, rejected): none will answer.
        Absent,
        // An entry took the connection and has not finished answering.
        Silent,
        // No entry of a transport this probe can reach (unix: and tcp: are).
        Unknown,
    };

    // The longest authentication line taken from a bus; longer is no bus.
    static constexpr int kMaxLineBytes = 16384;

    explicit SystemBusProbe(QObject *parent = nullptr);
    ~SystemBusProbe() override;

    // The address a D-Bus client uses for the system bus.
    static QString systemBusAddress();
    // The socket files the address's unix:path entries name; every tells whether those are
    // all its entries (none is abstract, TCP or another transport).
    static QStringList socketPaths(const QString &address, bool &every);

    // Starts with the first entry of the address that takes a connection; an entry that
    // refuses at once is passed over for the next. Silent while an answer is due.
    Answer open(const QString &address);
    // Waits at most timeoutMs for the handshake open() started.
    Answer wait(int timeoutMs);
    // From now on, tells the answer by a signal instead: answered() once the handshake is
    // through, or absent() when no entry is left.
    void watch();
    // The entry that answered (an address a D-Bus client can connect to); empty until then.
    QString answeredAddress() const { return m_answered; }

signals:
    void answered();
    void absent();

private:
    enum class Step { Connecting, Authenticating, Hello };

    Answer connectFrom(int entry);
    Answer connectEntry(const QString &entry);
    // Takes what came, sends what is due; Silent while the entry is not through.
    Answer advance();
    Answer nextEntry();
    bool takeLine(const QByteArray &line);
    bool sendAuth(const QByteArray &mechanism);
    void updateNotifiers();
    void close();

    QStringList m_entries;
    int m_entry = -1;
    bool m_tcp = false;
    int m_fd = -1;
    Step m_step = Step::Connecting;
    QByteArray m_in;
    QByteArray m_out;
    QStringList m_tried;
    QByteArray m_cookieChallenge;
    QString m_answered;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    bool m_watching = false;
    // The listening socket took no more connections.
    bool m_queueFull = false;
    // Some entry is of a transport the probe reaches.
    bool m_reachable = false;
};
