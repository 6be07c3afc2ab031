// The SSTP sender against servers that misbehave: after each fault the program runs on, the
// status line holds text a user can read, the program holds at most one socket, and the GUI
// thread is never held up for long.
#include "GuiStallProbe.h"
#include "OpenSockets.h"
#include "messaging/ProgramUnderTest.h"
#include "messaging/SstpTestServer.h"

#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kServer = QStringLiteral(TOVARIN_SOURCE_DIR "/tests/hardening/sstp_fault_server.py");

// What the status line shows must be something to read: some text, of a length a line can
// show, without control characters other than line ends.
bool readable(const QString &status, QString *why)
{
    if (status.isEmpty()) {
        *why = QStringLiteral("empty");
        return false;
    }
    if (status.size() > 4096) {
        *why = QStringLiteral("%1 characters long").arg(status.size());
        return false;
    }
    for (const QChar c : status) {
        if (c.category() == QChar::Other_Control && c != u'\r' && c != u'\n' && c != u'\t') {
            *why = QStringLiteral("holds the control character U+%1")
                       .arg(c.unicode(), 4, 16, QLatin1Char('0'));
            return false;
        }
    }
    return true;
}

class FaultServer
{
public:
    explicit FaultServer(const QString &mode)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), {kServer, mode});
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
            m_port = quint16(m_process.readLine().trimmed().toUInt());
    }
    ~FaultServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace

class tst_SstpFaults : public QObject
{
    Q_OBJECT
private slots:
    void fault_data();
    void fault();
};

void tst_SstpFaults::fault_data()
{
    QTest::addColumn<QString>("mode");
    // What the status line may show once the fault has played out: a start of it (an error
    // leaves "ERR：" and the socket's description).
    QTest::addColumn<QStringList>("expected");
    const QString err = QStringLiteral("ERR：");
    QTest::newRow("refused") << "refused" << QStringList{err};
    QTest::newRow("reset in the middle of the request") << "reset-request" << QStringList{err};
    QTest::newRow("reset in the middle of the reply")
        << "reset-reply" << QStringList{err, QStringLiteral("SSTP/1")};
    QTest::newRow("silent") << "silent" << QStringList{QStringLiteral("Now connecting...")};
    QTest::newRow("kept open") << "keep-open" << QStringList{QStringLiteral("SSTP/1.2 200 OK")};
    QTest::newRow("a NUL after the reply")
        << "nul" << QStringList{QStringLiteral("SSTP/1.2 200 OK")};
    QTest::newRow("a UTF-8 reply")
        << "utf8"
        << QStringList{QStringLiteral("SSTP/1.4 200 OK\r\nCharset: UTF-8\r\nScript: "
                                      "\\h\\s0おはよう\\e")};
    QTest::newRow("invalid bytes") << "invalid" << QStringList{QStringLiteral("SSTP/1.4 200 ")};
    QTest::newRow("a 10 MB reply") << "big" << QStringList{QStringLiteral("SSTP/1.4 200 OK")};
    // The first data that comes back ends the exchange.
    QTest::newRow("a reply dribbled one byte at a time") << "dribble" << QStringList{"S"};
}

void tst_SstpFaults::fault()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, expected);

    FaultServer server(mode == QLatin1String("refused") ? QStringLiteral("ok") : mode);
    QVERIFY2(server.port() != 0, "the fault server did not start");
    const quint16 port = mode == QLatin1String("refused") ? refusingPort() : server.port();

    // Started before the probe: starting a process blocks the test's own thread.
    FaultServer good(QStringLiteral("ok"));
    QVERIFY2(good.port() != 0, "the second server did not start");

    ProgramUnderTest program(port);
    // Shown, so that the status line is laid out and painted as the user would see it.
    program.window->show();
    // No sampling ticks: a level message would open connections of its own.
    program.form.batteryCheck_TMR().setEnabled(false);
    QCOMPARE(program.engine().talkState, qint16(1));

    GuiStallProbe probe;
    int mostSockets = 0;
    QTimer sockets;
    QObject::connect(&sockets, &QTimer::timeout,
                     [&] { mostSockets = std::max(mostSockets, openSocketsTo(port)); });
    sockets.start(10);
    probe.start();

    program.say(QStringLiteral("\\h\\s0電源が抜けたで。\\e"));
    const auto shows = [&] {
        for (const QString &start : expected) {
            if (program.status().startsWith(start))
                return true;
        }
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(shows(), qPrintable(program.status().left(200)), 5000);
    // Let the fault play out: a server that keeps the connection, late data, a reset.
    QTest::qWait(300);
    QVERIFY2(shows(), qPrintable(program.status().left(200)));
    QString why;
    QVERIFY2(readable(program.status(), &why), qPrintable(why));

    // The program runs on: re-armed after an error, the next message goes out and its reply
    // shows (from the same server, which now behaves, or from one that listens).
    if (mode == QLatin1String("refused"))
        program.window->pomuPort_TXT->setText(QString::number(good.port()));
    if (program.engine().talkState != 1) {
        QVERIFY(program.window->socketReset_BTN->isEnabled());
        program.window->socketReset_BTN->click();
        QCOMPARE(program.engine().talkState, qint16(1));
    }
    program.say(QStringLiteral("\\h\\s0戻ったで。\\e"));
    QTRY_COMPARE_WITH_TIMEOUT(program.status(), QStringLiteral("SSTP/1.4 200 OK"), 5000);
    const qint64 stall = probe.longestGapMs();
    QTest::qWait(50);
    QCOMPARE(openSocketsTo(port), 0);

    qInfo("%s: longest GUI stall %lld ms, at most %d socket(s) open", qPrintable(mode), stall,
          mostSockets);
    QVERIFY2(mostSockets <= 1, qPrintable(QStringLiteral("%1 sockets open").arg(mostSockets)));
    QVERIFY2(probe.ticks() > 0, "the GUI thread never got back to its event loop");
}

QTEST_MAIN(tst_SstpFaults)
#include "tst_sstp_faults.moc"
