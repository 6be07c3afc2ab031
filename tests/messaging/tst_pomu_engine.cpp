/*
 * Drives a Pomu_Engine over TCP against a local test server and checks the request bytes, the
 * status line, the log and the talk switch. A test sets up one or more servers, hands a port to
 * the fixture, calls say() and then lets the event loop run through the QTRY macros until the
 * exchange has settled. Two pieces of state link the tests: the endpoint, which is read afresh for
 * each message, and talkState, which must be 1 for a message to go out. A connection error or a
 * bad endpoint sets talkState to 0, and the engine then stays quiet until rearm() or the user's
 * switch changes that.
 */
#include "EngineFixture.h"
#include "SstpTestServer.h"
#include "platform/files/Cp932Codec.h"

#include <QTcpSocket>
#include <QtTest>

namespace {

const QString kConnecting = QStringLiteral("Now connecting...");

// The expected log text is decoded back from the bytes sent, not taken from the original script. A
// character that code page 932 lacks therefore shows as "?" in the log too.
QString logEntry(const QByteArray &request)
{
    return QStringLiteral("SSTPメッセージ：\r\n") + Cp932Codec::decode(request);
}

// Also true for a server that has had no connection yet, so callers first wait for a status or a
// complete request; otherwise the check could pass before anything happened.
bool allClosed(const SstpTestServer &server)
{
    for (const auto &connection : server.connections) {
        if (!connection.isNull())
            return false;
    }
    return true;
}

} // namespace

// Qt Test pairs a slot with the slot of the same name plus "_data" and runs it once per row.
// Renaming one without the other leaves the test without its rows, and QFETCH then fails.
class tst_PomuEngine : public QObject
{
    Q_OBJECT
private slots:
    void request_data();
    void request();
    void reply_data();
    void reply();
    void replyInPieces_data();
    void replyInPieces();
    void replyWithoutItsEndIsGivenUp();
    void replyIsReadUpToItsBound();
    void serverThatNeverAnswers();
    void refusedConnection();
    void onlyTheLatestScriptIsSent();
    void dataLeftOnAnAbandonedConnectionIsNeverShown();
    void badPort_data();
    void badPort();
    void badAddress_data();
    void badAddress();
    void silentWhileTheSwitchIsNotOne_data();
    void silentWhileTheSwitchIsNotOne();
    void editTakesEffectWithTheNextMessage();
    void statusTextsInOrder();
    void rearm_data();
    void rearm();
    void silencedByError_data();
    void silencedByError();
};

void tst_PomuEngine::request_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("showSender");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("bytes");

    // Header lines are expected in a fixed order: Charset, Sender, Script, the option text, then
    // Option: nodescript, then an empty line. The rows compare whole requests, so a change of
    // order in the engine fails here.
    const QByteArray head = "SEND SSTP/1.2\r\nCharset: Shift_JIS\r\n";
    // The text must leave as code page 932: 電池 becomes 93 64 92 72 and the full-width tilde
    // becomes 81 60.
    QTest::newRow("sender shown")
        << "Tovarin" << true << QStringLiteral("\\h\\s0電池～\\n\\e") << QString()
        << QByteArray(head +
                      "Sender: Tovarin\r\nScript: \\h\\s0\x93\x64\x92\x72\x81\x60\\n\\e\r\n\r\n");
    QTest::newRow("empty sender") << "" << true << "\\h\\e" << QString()
                                  << QByteArray(head + "Sender: \r\nScript: \\h\\e\r\n\r\n");
    QTest::newRow("nodescript")
        << "Tovarin" << false << "\\h\\e" << QString()
        << QByteArray(head + "Sender: Tovarin\r\nScript: \\h\\e\r\nOption: nodescript\r\n\r\n");
    QTest::newRow("empty script") << "Tovarin" << true << "" << QString()
                                  << QByteArray(head + "Sender: Tovarin\r\nScript: \r\n\r\n");
    // The option text goes in verbatim after the Script line and brings its own line end. Without
    // that CRLF it would run into whatever follows it.
    QTest::newRow("option text")
        << "Tovarin" << true << "\\h\\e"
        << "Entry: a\r\n"
        << QByteArray(head + "Sender: Tovarin\r\nScript: \\h\\e\r\nEntry: a\r\n\r\n");
    QTest::newRow("option text before nodescript")
        << "Tovarin" << false << "\\h\\e"
        << "Entry: a\r\n"
        << QByteArray(
               head +
               "Sender: Tovarin\r\nScript: \\h\\e\r\nEntry: a\r\nOption: nodescript\r\n\r\n");
    // U+301C is a different character from the full-width tilde in the first row, yet both must
    // come out as 81 60 so that the receiver sees the same sign.
    QTest::newRow("wave dash typed on Linux")
        << "ポム" << true << QStringLiteral("\u301C") << QString()
        << QByteArray(head + "Sender: \x83\x7c\x83\x80\r\n"
                             "Script: \x81\x60\r\n\r\n");
    // U+1F600 takes two UTF-16 units in a QString but must give a single "?", so the replacement
    // works per character and not per unit.
    QTest::newRow("character without a mapping")
        << "Tovarin" << true << QStringLiteral("x\U0001F600y") << QString()
        << QByteArray(head + "Sender: Tovarin\r\nScript: x?y\r\n\r\n");
}

void tst_PomuEngine::request()
{
    QFETCH(QString, sender);
    QFETCH(bool, showSender);
    QFETCH(QString, script);
    QFETCH(QString, option);
    QFETCH(QByteArray, bytes);

    SstpTestServer server;
    EngineFixture program(server.port());
    program.endpoint.sender = sender;
    program.endpoint.showSender = showSender;

    program.say(script, option);
    // say() gets as far as the connecting text before it returns. This check has to stand before
    // the first QTRY macro, because running the event loop lets the status move on.
    QCOMPARE(program.status(), kConnecting);
    QTRY_COMPARE(program.status(), QStringLiteral("SSTP/1.4 200 OK"));
    QCOMPARE(server.received.size(), 1);
    QCOMPARE(server.received.at(0), bytes);
    QCOMPARE(program.log, logEntry(bytes));
    // The option text serves one message and is cleared once used, while the script stays readable
    // afterwards.
    QVERIFY(program.engine.sstpOption.isEmpty());
    QCOMPARE(program.engine.sstpScript, script);
}

void tst_PomuEngine::reply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closeAfterReply");
    QTest::addColumn<QString>("status");

    QTest::newRow("closes after replying")
        << QByteArray("SSTP/1.4 200 OK\r\n\r\n") << true << "SSTP/1.4 200 OK";
    QTest::newRow("keeps the connection open")
        << QByteArray("SSTP/1.2 200 OK\r\n\r\n") << false << "SSTP/1.2 200 OK";
    QTest::newRow("Charset UTF-8 with a script echo")
        << QByteArray(
               "SSTP/1.4 200 OK\r\nCharset: UTF-8\r\nScript: \\h\xe9\x9b\xbb\xe6\xb1\xa0\r\n\r\n")
        << true << QStringLiteral("SSTP/1.4 200 OK\r\nCharset: UTF-8\r\nScript: \\h電池");
    QTest::newRow("no Charset, code page 932")
        << QByteArray("SSTP/1.4 200 OK\r\nScript: \\h\x93\x64\x92\x72\r\n\r\n") << true
        << QStringLiteral("SSTP/1.4 200 OK\r\nScript: \\h電池");
    // The length is given because a QByteArray built from a plain C string stops at the first NUL:
    // 15 characters of status line, 4 for the two line ends and 1 NUL make 20. What follows the
    // empty line must not reach the status text.
    QTest::newRow("NUL after the empty line")
        << QByteArray("SSTP/1.2 200 OK\r\n\r\n\0", 20) << false << "SSTP/1.2 200 OK";
    QTest::newRow("refusal shown as it comes")
        << QByteArray("SSTP/1.4 512 Invisible\r\n\r\n") << true << "SSTP/1.4 512 Invisible";
    // The last four characters are cut from a reply, which for a complete one removes the closing
    // CRLF CRLF. "ABCD" has no such ending and loses all four, leaving an empty status; "OK" in
    // the next row is too short to cut and stays whole.
    QTest::newRow("4 characters") << QByteArray("ABCD") << true << "";
    QTest::newRow("fewer than 4 characters") << QByteArray("OK") << true << "OK";
}

void tst_PomuEngine::reply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, closeAfterReply);
    QFETCH(QString, status);

    SstpTestServer server;
    server.reply = reply;
    server.closeAfterReply = closeAfterReply;
    EngineFixture program(server.port());
    // Set beforehand so that the check at the end proves the reply withdrew the reset offer,
    // rather than finding it unset from the start.
    program.resetAvailable = true;

    program.say(QStringLiteral("\\h\\e"));
    QTRY_COMPARE(program.status(), status);
    // The program closes the connection after the first reply data, whether or not the
    // server does; nothing that comes after changes the status line.
    QTRY_VERIFY(allClosed(server));
    // closedByPeer counts the connections that the program closed first. When the server closes
    // after replying, the program has nothing left to close, hence 0.
    QCOMPARE(server.closedByPeer, closeAfterReply ? 0 : 1);
    QCoreApplication::processEvents();
    QCOMPARE(program.status(), status);
    QCOMPARE(program.engine.pomu_WS->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!program.resetAvailable);
    QCOMPARE(program.engine.talkState, qint16(1));
}

void tst_PomuEngine::replyInPieces_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("closeAfterReply");
    QTest::addColumn<QString>("status");

    const QList<QByteArray> linuxHost = {"SSTP/1.2 200 OK\r\n", "Charset: UTF-8\r\n",
                                         "Script: \\h\xe9\x9b\xbb\xe6\xb1\xa0\r\n", "\r\n"};
    const QString whole = QStringLiteral("SSTP/1.2 200 OK\r\nCharset: UTF-8\r\nScript: \\h電池");
    QTest::newRow("four pieces 50 ms apart, connection kept open") << linuxHost << false << whole;
    QTest::newRow("four pieces 50 ms apart, then the server closes") << linuxHost << true << whole;
    // The end of the header block has to be looked for in all data gathered so far. Here neither
    // piece holds CRLF CRLF; it exists only once "\n" is joined to "\r\n\r".
    QTest::newRow("the empty line split over two pieces")
        << QList<QByteArray>{"SSTP/1.4 200 OK\r\n\r", "\n"} << false << "SSTP/1.4 200 OK";
    // The close ends the reply although no empty line came. The text has 17 characters, and
    // cutting the usual four takes "OK" along with the line end, leaving the 13 of "SSTP/1.2 200
    // ".
    QTest::newRow("the status line, then the server closes")
        << QList<QByteArray>{"SSTP/1.2 200 ", "OK\r\n"} << true << "SSTP/1.2 200 ";
}

void tst_PomuEngine::replyInPieces()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, closeAfterReply);
    QFETCH(QString, status);

    SstpTestServer server;
    server.pieces = pieces;
    server.closeAfterReply = closeAfterReply;
    EngineFixture program(server.port());
    program.resetAvailable = true;

    program.say(QStringLiteral("\\h\\e"));
    QTRY_COMPARE(server.completeRequests(), 1);
    QTRY_VERIFY(allClosed(server));
    QCOMPARE(program.status(), status);
    // Every piece found the connection open: the program closed after the reply's end.
    QCOMPARE(server.failedWrites, 0);
    // The status is written once for the whole reply, not once for each piece that arrives.
    QCOMPARE(program.statuses.count(status), 1);
    QVERIFY(!program.resetAvailable);
    QCOMPARE(program.engine.talkState, qint16(1));
    QCOMPARE(program.engine.pomu_WS->state(), QAbstractSocket::UnconnectedState);
}

void tst_PomuEngine::replyWithoutItsEndIsGivenUp()
{
    // The status line, and then nothing: no empty line, and the server keeps the connection.
    SstpTestServer server;
    server.pieces = {"SSTP/1.2 200 OK\r\n"};
    server.closeAfterReply = false;
    EngineFixture program(server.port());
    // Pins the default wait. The 200 ms pause below must stay well under it, or the reply would be
    // given up before the checks on the open connection.
    QCOMPARE(program.engine.replyWaitMs, 2000);

    program.say(QStringLiteral("\\h\\e"));
    QTRY_COMPARE(server.completeRequests(), 1);
    QTest::qWait(200);
    // Waiting for the rest: nothing shown yet, the connection open.
    QCOMPARE(program.status(), kConnecting);
    QCOMPARE(program.engine.pomu_WS->state(), QAbstractSocket::ConnectedState);

    // The limit is raised above the 5 seconds that the plain macro allows, so that a slow machine
    // does not fail a wait that itself takes 2 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(allClosed(server), 15000);
    QCOMPARE(server.closedByPeer, 1);
    // Giving up shows what has arrived, cut by four characters like a complete reply. It does not
    // count as an error: talkState stays 1, so the next message needs no re-arming.
    QCOMPARE(program.status(), QStringLiteral("SSTP/1.2 200 "));
    QCOMPARE(program.engine.talkState, qint16(1));

    // The next message goes out as usual.
    server.pieces.clear();
    program.say(QStringLiteral("next"));
    QTRY_COMPARE(program.status(), QStringLiteral("SSTP/1.4 200 OK"));
}

void tst_PomuEngine::replyIsReadUpToItsBound()
{
    // A reply that never ends its header block but runs past the bound ends there, long
    // before the wait would.
    SstpTestServer server;
    // Three times the bound and no line end anywhere, so neither an empty line nor a closing
    // server can end this reply.
    server.reply = QByteArray(3 * Pomu_Engine::kMaxReplyBytes, 'A');
    server.closeAfterReply = false;
    EngineFixture program(server.port());
    // Ten minutes, far longer than the test waits. If the connection closes in time, the bound
    // closed it and not the timer.
    program.engine.replyWaitMs = 600000;

    program.say(QStringLiteral("\\h\\e"));
    QTRY_COMPARE(server.completeRequests(), 1);
    QTRY_VERIFY(allClosed(server));
    QVERIFY(program.status().startsWith(QStringLiteral("AAAA")));
    // Each "A" decodes to one character, so the length of the text can be compared with a bound in
    // bytes.
    QVERIFY(program.status().size() <= Pomu_Engine::kMaxReplyBytes);
    QCOMPARE(program.engine.talkState, qint16(1));
}

void tst_PomuEngine::serverThatNeverAnswers()
{
    SstpTestServer server;
    // An empty reply makes the server take the request and stay silent with the connection open.
    server.reply = QByteArray();
    EngineFixture program(server.port());

    program.say(QStringLiteral("first"));
    QTRY_COMPARE(server.completeRequests(), 1);
    QCOMPARE(program.status(), kConnecting);

    // The next message drops the waiting exchange and goes out on a new connection.
    program.say(QStringLiteral("second"));
    QTRY_COMPARE(server.closedByPeer, 1);
    QTRY_COMPARE(server.completeRequests(), 2);
    QVERIFY(server.received.at(1).contains("Script: second\r\n"));
    QCOMPARE(program.status(), kConnecting);
    QCOMPARE(program.engine.talkState, qint16(1));
    // Both requests were sent in full before the exchange was dropped or left waiting, so both are
    // logged. Compare onlyTheLatestScriptIsSent, where the first never left and one entry remains.
    QCOMPARE(program.log.count(QStringLiteral("SSTPメッセージ：")), 2);
}

void tst_PomuEngine::refusedConnection()
{
    SstpTestServer server;
    EngineFixture program(refusingPort());

    program.say(QStringLiteral("\\h\\e"));
    QTRY_VERIFY(program.status().startsWith(QStringLiteral("ERR：")));
    QCOMPARE(program.status(), QStringLiteral("ERR：Connection refused"));
    QCOMPARE(program.engine.talkState, qint16(0));
    QVERIFY(program.resetAvailable);
    QCOMPARE(program.engine.pomu_WS->state(), QAbstractSocket::UnconnectedState);
    // The log records requests that went out. A refused connection sent nothing, so there is no
    // entry.
    QCOMPARE(program.log, QString());

    // Silent until re-armed: the error stays on the status line.
    program.endpoint.port = server.portText();
    program.say(QStringLiteral("\\h\\e"));
    QCOMPARE(program.status(), QStringLiteral("ERR：Connection refused"));
    QCOMPARE(program.engine.pomu_WS->state(), QAbstractSocket::UnconnectedState);

    program.engine.rearm(1);
    QCOMPARE(program.engine.talkState, qint16(1));
    program.say(QStringLiteral("again"));
    QTRY_COMPARE(program.status(), QStringLiteral("SSTP/1.4 200 OK"));
    QCOMPARE(server.completeRequests(), 1);
    QVERIFY(server.received.at(0).contains("Script: again\r\n"));
}

// The two calls follow each other with no turn of the event loop between them, so the first
// connection is replaced before its request can be written. The check covers all bytes the server
// got, which also rules out a partial first request.
void tst_PomuEngine::onlyTheLatestScriptIsSent()
{
    SstpTestServer server;
    EngineFixture program(server.port());

    program.say(QStringLiteral("one"));
    program.say(QStringLiteral("two"));
    QTRY_COMPARE(program.status(), QStringLiteral("SSTP/1.4 200 OK"));
    QTRY_VERIFY(allClosed(server));
    QCOMPARE(server.allReceived(),
             QByteArray("SEND SSTP/1.2\r\nCharset: Shift_JIS\r\nSender: Tovarin\r\n"
                        "Script: two\r\n\r\n"));
    QCOMPARE(program.log.count(QStringLiteral("SSTPメッセージ：")), 1);
}

void tst_PomuEngine::dataLeftOnAnAbandonedConnectionIsNeverShown()
{
    SstpTestServer first;
    first.reply = QByteArray();
    SstpTestServer second;
    second.reply = QByteArray();
    EngineFixture program(first.port());

    program.say(QStringLiteral("one"));
    QTRY_COMPARE(first.completeRequests(), 1);
    // The first server answers only now; the program has already moved on when the data
    // could be read.
    QTcpSocket *late = first.connections.at(0);
    late->write("SSTP/1.4 200 OK\r\n\r\n");
    // Pushes the bytes out at once. The event loop does not run again until the program has been
    // told to send "two", so the engine has had no chance to read them while the first exchange
    // was current.
    late->flush();
    program.endpoint.port = second.portText();
    program.say(QStringLiteral("two"));

    QTRY_COMPARE(second.completeRequests(), 1);
    QTRY_COMPARE(first.closedByPeer, 1);
    QCoreApplication::processEvents();
    // The second server stays silent as well, so a 200 OK here could come only from the abandoned
    // connection.
    QCOMPARE(program.status(), kConnecting);
}

void tst_PomuEngine::badPort_data()
{
    QTest::addColumn<QString>("port");
    // Covers both sides of the range (0 and 65536) and texts that a lenient number parser might
    // accept: a sign, a hexadecimal prefix, trailing letters, a value too large for 32 bits and
    // full-width digits. The last one is why the text is read as UTF-8.
    for (const char *text : {"", "abc", "0", "65536", "-1", "98 21", "9821x", "+9821", "0x2665",
                             "99999999999", "９８２１"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void tst_PomuEngine::badPort()
{
    QFETCH(QString, port);
    EngineFixture program;
    program.endpoint.port = port;

    program.say(QStringLiteral("\\h\\e"));
    // Compared without waiting: the port is checked inside say(), before any connection is tried,
    // and the message quotes the text just as it was entered.
    QCOMPARE(
        program.status(),
        QStringLiteral("ERR：The port \"%1\" is not a whole number from 1 to 65535.").arg(port));
    QCOMPARE(program.engine.talkState, qint16(0));
    QVERIFY(program.resetAvailable);
    QCOMPARE(program.engine.pomu_WS->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(program.log, QString());
}

void tst_PomuEngine::badAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    QTest::newRow("not an address") << "300.1.1.1";
    QTest::newRow("with a space") << "a b";
    // Turned down inside the connect call itself.
    QTest::newRow("broadcast") << "255.255.255.255";
}

void tst_PomuEngine::badAddress()
{
    QFETCH(QString, address);
    EngineFixture program(refusingPort());
    program.endpoint.host = address;

    program.say(QStringLiteral("\\h\\e"));
    // Some of these addresses fail inside say() and others only after a host lookup, so the test
    // waits for either.
    QTRY_VERIFY(program.status().startsWith(QStringLiteral("ERR：")));
    // The prefix "ERR：" is four characters long; anything beyond that means a reason is shown with
    // it.
    QVERIFY(program.status().size() > 4);
    QCOMPARE(program.engine.talkState, qint16(0));
    QVERIFY(program.resetAvailable);
    QCOMPARE(program.engine.pomu_WS->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(program.log, QString());
}

void tst_PomuEngine::silentWhileTheSwitchIsNotOne_data()
{
    QTest::addColumn<int>("talkState");
    QTest::newRow("0") << 0;
    QTest::newRow("2") << 2;
    QTest::newRow("-1") << -1;
}

// With talkState at anything but 1, say() leaves the status, the socket and the log alone. Script
// and option are not kept either, so nothing stale goes out once the switch is back at 1.
void tst_PomuEngine::silentWhileTheSwitchIsNotOne()
{
    QFETCH(int, talkState);
    SstpTestServer server;
    EngineFixture program(server.port());
    program.engine.talkState = qint16(talkState);

    program.say(QStringLiteral("\\h\\e"), QStringLiteral("Entry: a\r\n"));
    QCOMPARE(program.status(), QStringLiteral("Ready."));
    QCOMPARE(program.engine.pomu_WS->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(program.engine.sstpScript.isEmpty());
    QVERIFY(program.engine.sstpOption.isEmpty());
    QCOMPARE(program.log, QString());
}

// No reconnect or apply step is needed after an edit: the engine takes port and sender from the
// endpoint when the next message is sent.
void tst_PomuEngine::editTakesEffectWithTheNextMessage()
{
    SstpTestServer first;
    SstpTestServer second;
    EngineFixture program(first.port());

    program.say(QStringLiteral("one"));
    QTRY_COMPARE(program.status(), QStringLiteral("SSTP/1.4 200 OK"));
    program.endpoint.port = second.portText();
    program.endpoint.sender = QStringLiteral("Other");
    program.say(QStringLiteral("two"));
    QTRY_COMPARE(second.completeRequests(), 1);
    QCOMPARE(first.completeRequests(), 1);
    QVERIFY(second.received.at(0).contains("Sender: Other\r\nScript: two\r\n"));
}

void tst_PomuEngine::statusTextsInOrder()
{
    SstpTestServer server;
    EngineFixture program(server.port());
    program.say(QStringLiteral("\\h\\e"));
    QTRY_COMPARE(program.status(), QStringLiteral("SSTP/1.4 200 OK"));
    // The whole list is compared, so an extra, missing or reordered text fails. "Socket
    // closing..." appears even for the first message, when there is no earlier connection to
    // close.
    QCOMPARE(program.statuses,
             (QStringList{"Setup the message.", "Socket closing...", "RemoteHost setup...",
                          "RemotePort setup...", kConnecting, "SSTP/1.4 200 OK"}));
    QCOMPARE(program.engine.statusText(), QStringLiteral("SSTP/1.4 200 OK"));
}

// rearm() changes a single combination: talkState 0 with the user's switch at 1 becomes 1. A
// greyed switch (2) does not count as on, and a talkState other than 0 is left as it is.
void tst_PomuEngine::rearm_data()
{
    QTest::addColumn<int>("talkState");
    QTest::addColumn<int>("useSwitch");
    QTest::addColumn<int>("after");
    QTest::newRow("off, switch on") << 0 << 1 << 1;
    QTest::newRow("off, switch off") << 0 << 0 << 0;
    QTest::newRow("off, switch greyed") << 0 << 2 << 0;
    QTest::newRow("on stays on") << 1 << 0 << 1;
    QTest::newRow("other value kept") << 2 << 1 << 2;
}

void tst_PomuEngine::rearm()
{
    QFETCH(int, talkState);
    QFETCH(int, useSwitch);
    QFETCH(int, after);
    EngineFixture program;
    program.engine.talkState = qint16(talkState);
    program.engine.rearm(qint16(useSwitch));
    QCOMPARE(int(program.engine.talkState), after);
}

void tst_PomuEngine::silencedByError_data()
{
    // Steps: "refused" (a request to a closed port, until the error shows), "badPort",
    // "answered" (a request the server answers), "rearm" (the reset button, the user's switch
    // on), "off" and "on" (the user's switch), "offWhileConnecting" (the user's switch turned
    // off while a request to a closed port is under way, until its error shows).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("silenced");
    QTest::addColumn<int>("failures");

    QTest::newRow("never failed") << QStringList{} << false << 0;
    QTest::newRow("answered") << QStringList{"answered"} << false << 0;
    QTest::newRow("refused") << QStringList{"refused"} << true << 1;
    QTest::newRow("bad port") << QStringList{"badPort"} << true << 1;
    QTest::newRow("refused, then re-armed") << QStringList{"refused", "rearm"} << false << 1;
    // The first refusal emits the signal, re-arming puts talkState back to 1, and the second
    // refusal emits it again: two signals, and silenced at the end.
    QTest::newRow("refused, re-armed, refused again")
        << QStringList{"refused", "rearm", "refused"} << true << 2;
    // Turning the user's switch off takes over from the error, so the engine no longer reports
    // being silenced by it. The failure already counted stays at 1.
    QTest::newRow("refused, then the user's switch off")
        << QStringList{"refused", "off"} << false << 1;
    QTest::newRow("refused, then the user's switch off and on")
        << QStringList{"refused", "off", "on"} << false << 1;
    QTest::newRow("the user's switch off") << QStringList{"off"} << false << 0;
    // The user had already chosen silence when the error came in, so it neither emits the signal
    // nor marks the engine as silenced.
    QTest::newRow("switched off while connecting, then refused")
        << QStringList{"offWhileConnecting"} << false << 0;
}

void tst_PomuEngine::silencedByError()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, silenced);
    QFETCH(int, failures);
    SstpTestServer server;
    EngineFixture program;
    int emitted = 0;
    connect(&program.engine, &Pomu_Engine::silencedForError, this, [&] { ++emitted; });
    const QString refusing = QString::number(refusingPort());
    const auto sayAndWait = [&](const QString &port, bool offMeanwhile = false) {
        program.endpoint.port = port;
        program.statuses.clear();
        program.say(QStringLiteral("\\h\\e"));
        // This has to happen after say() has started the connection and before the wait runs the
        // event loop; only then does the refusal find the switch already off.
        if (offMeanwhile)
            program.engine.setTalkSwitch(0);
        QTRY_VERIFY(program.status().startsWith(QStringLiteral("ERR：")) ||
                    program.status().startsWith(QStringLiteral("SSTP/")));
    };
    // A step name without a branch of its own ends in the last one and acts as "off", so a new
    // kind of step needs its own branch here.
    for (const QString &step : steps) {
        if (step == QLatin1String("refused"))
            sayAndWait(refusing);
        else if (step == QLatin1String("badPort"))
            sayAndWait(QStringLiteral("x"));
        else if (step == QLatin1String("answered"))
            sayAndWait(server.portText());
        else if (step == QLatin1String("offWhileConnecting"))
            sayAndWait(refusing, true);
        else if (step == QLatin1String("rearm"))
            program.engine.rearm(1);
        else
            program.engine.setTalkSwitch(step == QLatin1String("on") ? 1 : 0);
    }
    QCOMPARE(program.engine.silencedByError(), silenced);
    QCOMPARE(emitted, failures);
}

// The sockets need an application object and its event loop, which this macro provides. The moc
// include is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_PomuEngine)
#include "tst_pomu_engine.moc"
