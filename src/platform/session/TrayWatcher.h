#pragma once

#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

class WindowSystem;
class QDBusMessage;

// The notification areas of the desktop: which exist now, and a signal when one starts while
// the program runs (a StatusNotifierItem watcher or host on the session bus, or an XEmbed
// tray taking its selection on the screen). Every question to the session bus is asked
// without waiting: the answers are kept, and a peer that answers late, wrongly or never holds
// up nothing.
class TrayWatcher : public QObject
{
    Q_OBJECT
public:
    // The longest the watcher's first answer is waited for; without one it is no tray.
    static constexpr int kAnswerMs = 1000;

    // windowSystem tells of XEmbed trays.
    explicit TrayWatcher(WindowSystem &windowSystem, QObject *parent = nullptr);

    // On X11, Qt 6.4 settles once per run, when the first tray icon is made, on the kind of
    // tray it uses (StatusNotifierItem or XEmbed): an icon is then best made once a tray
    // exists, and this watcher tells when. Elsewhere the icon is made at once and Qt looks
    // after it.
    static bool neededHere();
    // The first answers are in (the bus's names, the watcher's word or its time out): what
    // the other questions say is known.
    bool answered() const;
    // Qt has made its own once-per-run choice of the tray's kind too: an icon made now does
    // not wait on the session bus. Qt asks the watcher by calls that wait up to 25 s, so it
    // is made to ask in a thread of its own, once per process, as soon as a watcher exists.
    bool iconCanBeMade() const;
    // A StatusNotifierItem watcher that answered, with a type that says so, that a host is
    // registered. Plasma's watcher (in kded) keeps saying so after plasmashell, its host,
    // ended, and says so before plasmashell started (plasmashell registers a host name it
    // never owns): with that watcher, or once plasmashell was seen, a host counts only while
    // plasmashell is on the bus or a process owns a host name.
    bool statusNotifierHost() const;
    // A StatusNotifierItem watcher on the bus.
    bool statusNotifierWatcher() const;
    // An XEmbed tray owning its selection. Plasma's XEmbed proxy (xembedsniproxy) only hands
    // icons on to a StatusNotifierItem host: it counts while there is one.
    bool xembedTray() const;

signals:
    // Once, as soon as iconCanBeMade() is true.
    void iconReady();
    // Shortly after the last sign of a new notification area, once for a burst of them; also
    // once the first answers are in, and once Qt has made its choice.
    void trayAppeared();
    // Shortly after a notification area ended (a watcher left the bus, a host left its
    // watcher, an XEmbed tray's window went), once for a burst of such signs. Whether another
    // one is there is for the receiver to ask.
    void trayGone();

private slots:
    void noticed();
    void lost();
    void nameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
    void hostsChanged();

private:
    // The watcher is kded's, Plasma's service daemon, in a Plasma session.
    bool plasmaWatcher() const;
    void askNames();
    void askWatcher();
    void watcherAnswered(const QDBusMessage &reply);
    void askQtAhead();
    void firstAnswers();
    void nameTaken(const QString &name, const QString &owner);
    void hostStateMayHaveChanged(bool before);

    WindowSystem &m_windows;
    QDBusServiceWatcher m_names;
    // Owners of the watcher's and kded's names; empty when none.
    QHash<QString, QString> m_owners;
    QSet<QString> m_hostNames;
    bool m_plasmaShell = false;
    bool m_plasmaShellSeen = false;
    int m_namesPending = 0;
    // The watcher's last answer, for its owner now.
    bool m_hostRegistered = false;
    bool m_watcherAnswered = false;
    bool m_askInFlight = false;
    bool m_askAgain = false;
    bool m_qtReady = false;
    bool m_qtAskHeard = false;
    bool m_iconReadyTold = false;
    QTimer m_settle;
    QTimer m_lossSettle;
};
