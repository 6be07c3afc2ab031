// StatusNotifierWatchers that misbehave on the session bus: one that holds its name and never
// answers, one that answers with the wrong type, and one whose host comes and goes every 0.3 s
// and that reads from the program, waiting, before it answers (a host that reads its items
// synchronously). Found holding the start up for 26 s, counting "yes" as a host, and stalling
// the GUI for up to a second at each change of the host.
#include "GuiStallProbe.h"
#include "platform/screen/NullWindowSystem.h"
#include "platform/session/TrayWatcher.h"
#include "support/UPowerMockBus.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QtTest>

namespace {

constexpr int kTimeoutMs = 15000;
const QString kFixture = QStringLiteral(TOVARIN_SOURCE_DIR "/tests/hardening/fault_watcher.py");

// What the consulting watcher calls, and waits for, before each answer.
class Probe : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tovarin.test.Probe")
public slots:
    void Ping() {}
};

} // namespace

class tst_TrayFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void silentWatcher();
    void wrongTypeIsNoAnswer();
    void consultingWatcherThatFlaps();

private:
    bool startWatcher(const QString &mode, const QStringList &more = {});

    UPowerMockBus m_bus;
    QProcess m_watcher;
    Probe m_probe;
};

void tst_TrayFaults::initTestCase()
{
    if (!m_bus.start())
        QSKIP(qPrintable(QStringLiteral("no private bus: ") + m_bus.errorString()));
    // The private bus as the session bus, before anything touches it; no Plasma session.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(QDBusConnection::sessionBus().registerObject(QStringLiteral("/Probe"), &m_probe,
                                                         QDBusConnection::ExportAllSlots));
}

void tst_TrayFaults::cleanup()
{
    if (m_watcher.state() != QProcess::NotRunning) {
        m_watcher.kill();
        m_watcher.waitForFinished(5000);
    }
}

bool tst_TrayFaults::startWatcher(const QString &mode, const QStringList &more)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    m_watcher.setProcessEnvironment(env);
    m_watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_watcher.start(QStringLiteral("/usr/bin/python3"), QStringList{kFixture, mode} + more);
    QElapsedTimer clock;
    clock.start();
    while (!m_watcher.canReadLine() && !clock.hasExpired(kTimeoutMs) &&
           m_watcher.state() != QProcess::NotRunning)
        m_watcher.waitForReadyRead(100);
    return m_watcher.readLine().trimmed() == "ready";
}

void tst_TrayFaults::silentWatcher()
{
    QVERIFY(startWatcher(QStringLiteral("silent")));
    GuiStallProbe stall;
    stall.start();
    QElapsedTimer clock;
    clock.start();
    NullWindowSystem windows;
    TrayWatcher watcher(windows);
    const qint64 made = clock.elapsed();
    // Its silence is no tray, said after a bounded wait.
    QTRY_VERIFY_WITH_TIMEOUT(watcher.answered(), kTimeoutMs);
    QVERIFY(watcher.statusNotifierWatcher());
    QVERIFY(!watcher.statusNotifierHost());
    QVERIFY(stall.ticks() > 0);
    qInfo("silent watcher: made in %lld ms, answered after %lld ms, longest GUI stall %lld ms",
          made, clock.elapsed(), stall.longestGapMs());
}

void tst_TrayFaults::wrongTypeIsNoAnswer()
{
    QVERIFY(startWatcher(QStringLiteral("wrong-type")));
    NullWindowSystem windows;
    TrayWatcher watcher(windows);
    QTRY_VERIFY_WITH_TIMEOUT(watcher.answered(), kTimeoutMs);
    QVERIFY(watcher.statusNotifierWatcher());
    // "yes" for a bool.
    QVERIFY(!watcher.statusNotifierHost());
}

void tst_TrayFaults::consultingWatcherThatFlaps()
{
    QVERIFY(
        startWatcher(QStringLiteral("consults"), {QDBusConnection::sessionBus().baseService()}));
    GuiStallProbe stall;
    stall.start();
    NullWindowSystem windows;
    TrayWatcher watcher(windows);
    // Asked at each sign, as the tray icon does.
    int signs = 0;
    const auto ask = [&] {
        ++signs;
        watcher.statusNotifierHost();
    };
    connect(&watcher, &TrayWatcher::trayAppeared, this, ask);
    connect(&watcher, &TrayWatcher::trayGone, this, ask);
    QTest::qWait(5000);
    m_watcher.write("settle\n");
    QTRY_VERIFY_WITH_TIMEOUT(watcher.statusNotifierHost(), kTimeoutMs);
    QVERIFY(signs > 0);
    QVERIFY(stall.ticks() > 0);
    qInfo("host flapping every 0.3 s: %d signs, longest GUI stall %lld ms", signs,
          stall.longestGapMs());
}

QTEST_MAIN(tst_TrayFaults)
#include "tst_tray_faults.moc"
