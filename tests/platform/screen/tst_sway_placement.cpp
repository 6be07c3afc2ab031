/*
 * Tests SwayPlacement::place by playing sway's side of the IPC socket inside the test process. The
 * program finds the socket through SWAYSOCK, subscribes to window events and sends a move command;
 * the test reads these as messages and writes back answers or events. Both ends run in one thread,
 * so the helpers keep turning the event loop while they wait. The fake server must be listening
 * before place is called.
 */
#include "platform/screen/SwayPlacement.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cstring>

// VmHWM: the most memory this process has held.
static qint64 peakRssKiB()
{
    // Files under /proc report a size of zero, so the text is read in one go and then split. A
    // result of -1 stands for no figure.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line looks like "VmHWM:   5120 kB". Past the six characters of the label and the
        // padding, the first word is the number.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A sway of its own: the IPC socket, answering as sway does.
class FakeSway
{
public:
    // One frame with its header taken off.
    struct Message {
        quint32 type;
        QByteArray payload;
    };

    // The server closes when the object goes, which frees the path for the next test to listen on.
    explicit FakeSway(const QString &path) { QVERIFY(m_server.listen(path)); }

    // Accepts the first connection and keeps it, so the state can still be read after a
    // disconnect. Gives null when nobody connects in time. The server owns the socket.
    QLocalSocket *client(int timeoutMs = 5000)
    {
        if (!m_client && m_server.waitForNewConnection(timeoutMs))
            m_client = m_server.nextPendingConnection();
        return m_client;
    }

    // The next message the program sends, or type 0xffffffff when none comes.
    Message next(int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            // A header is 14 bytes: the 6 of "i3-ipc", then length and type at 4 bytes each. The
            // subscribe payload has 10 bytes, so its frame is complete at 24.
            if (m_buffer.size() >= 14) {
                quint32 header[2];
                // Copied out because offset 6 is not aligned for a quint32.
                std::memcpy(header, m_buffer.constData() + 6, sizeof header);
                if (m_buffer.size() >= 14 + int(header[0])) {
                    Message m{header[1], m_buffer.mid(14, int(header[0]))};
                    // Takes off this frame alone: the subscribe and the move may arrive in one
                    // read, and the second must stay for the next call.
                    m_buffer.remove(0, 14 + int(header[0]));
                    return m;
                }
            }
            // Lets the program's end connect and write. The waits below are kept to 10 ms so that
            // it gets its turn often.
            QCoreApplication::processEvents();
            if (client(10) && client()->waitForReadyRead(10))
                m_buffer.append(client()->readAll());
        }
        return Message{0xffffffffu, QByteArray()};
    }

    // A header alone, claiming a payload of `length` bytes.
    void announce(quint32 type, quint32 length)
    {
        QByteArray message("i3-ipc", 6);
        const quint32 header[] = {length, type};
        message.append(reinterpret_cast<const char *>(header), sizeof header);
        client()->write(message);
        client()->flush();
    }

    // Serves for answers and for events; an event differs by the top bit of its type, as in
    // 0x80000003 for a window event.
    void reply(quint32 type, const QByteArray &payload)
    {
        QByteArray message("i3-ipc", 6);
        const quint32 header[] = {quint32(payload.size()), type};
        message.append(reinterpret_cast<const char *>(header), sizeof header);
        message.append(payload);
        client()->write(message);
        client()->flush();
    }

    // Also used with a short timeout to show that the socket is still open. Call it once the
    // program has connected, since it uses the client without a null check.
    bool closedByProgram(int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (client()->state() == QLocalSocket::UnconnectedState)
                return true;
            if (!client()->waitForDisconnected(10))
                QCoreApplication::processEvents();
        }
        return false;
    }

private:
    QLocalServer m_server;
    QLocalSocket *m_client = nullptr;
    // Bytes received but not yet handed out by next().
    QByteArray m_buffer;
};

// The tests share one socket path and the SWAYSOCK variable, so a test that changes the variable
// has to put it back.
class TestSwayPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("sway-ipc.sock"));
        qputenv("SWAYSOCK", m_path.toLocal8Bit());
    }

    void movesTheWindowOnceSwayHasMappedIt()
    {
        FakeSway sway(m_path);
        QWidget window;
        // winId() creates the native window without showing it, so the id is known before anything
        // is mapped.
        const QByteArray command = QByteArrayLiteral("[id=") +
                                   QByteArray::number(quint32(window.winId())) +
                                   QByteArrayLiteral("] move absolute position 600 400");
        SwayPlacement::place(&window, QPoint(600, 400));

        // The subscription goes first, so a window mapped just after the failed move is still
        // reported.
        const FakeSway::Message subscribe = sway.next();
        QCOMPARE(subscribe.type, 2u);
        QCOMPARE(subscribe.payload, QByteArrayLiteral("[\"window\"]"));
        const FakeSway::Message first = sway.next();
        QCOMPARE(first.type, 0u);
        QCOMPARE(first.payload, command);
        sway.reply(2, QByteArrayLiteral("{\"success\":true}"));
        // Not mapped yet: sway finds nothing to move.
        sway.reply(0, QByteArrayLiteral("[{\"success\":false,\"error\":\"No matching node.\"}]"));
        // Another window is mapped: nothing is asked for it.
        sway.reply(0x80000003,
                   QByteArrayLiteral("{\"change\":\"new\",\"container\":{\"window\":1234567}}"));
        // 300 ms of silence shows that neither the failed move nor the other window's event led to
        // a new request.
        QCOMPARE(sway.next(300).type, 0xffffffffu);
        // The widget is mapped: the move is asked for again, and once done the socket is let go.
        sway.reply(0x80000003, QByteArrayLiteral("{\"change\":\"new\",\"container\":{\"window\":") +
                                   QByteArray::number(quint32(window.winId())) +
                                   QByteArrayLiteral("}}"));
        const FakeSway::Message second = sway.next();
        QCOMPARE(second.type, 0u);
        QCOMPARE(second.payload, command);
        sway.reply(0, QByteArrayLiteral("[{\"success\":true}]"));
        QVERIFY(sway.closedByProgram());
    }

    void aMoveAskedWhileOneIsUnderWayIsSent()
    {
        // A quick drag asks for the next place before sway has answered the last: the answer
        // to the earlier one must not let the socket go with the later one unsent.
        FakeSway sway(m_path);
        QWidget window;
        const QByteArray id = QByteArray::number(quint32(window.winId()));
        SwayPlacement::place(&window, QPoint(475, 345));
        QCOMPARE(sway.next().type, 2u);
        QCOMPARE(sway.next().payload, QByteArrayLiteral("[id=") + id +
                                          QByteArrayLiteral("] move absolute position 475 345"));
        sway.reply(2, QByteArrayLiteral("{\"success\":true}"));
        sway.reply(0, QByteArrayLiteral("[{\"success\":true}]"));
        // The answers above are written, but the event loop has not run since, so the program has
        // yet to read them when this second move is asked.
        SwayPlacement::place(&window, QPoint(550, 390));
        const FakeSway::Message later = sway.next();
        QCOMPARE(later.type, 0u);
        QCOMPARE(later.payload, QByteArrayLiteral("[id=") + id +
                                    QByteArrayLiteral("] move absolute position 550 390"));
        // The first success alone must not close the socket while the second move is unanswered.
        QVERIFY(!sway.closedByProgram(300));
        sway.reply(0, QByteArrayLiteral("[{\"success\":true}]"));
        QVERIFY(sway.closedByProgram());
    }

    void aBrokenAnswerLetsTheSocketGo()
    {
        FakeSway sway(m_path);
        QWidget window;
        SwayPlacement::place(&window, QPoint(10, 20));
        QCOMPARE(sway.next().type, 2u);
        QCOMPARE(sway.next().type, 0u);
        // Written directly, as reply() would add a valid header. The text is longer than 14 bytes,
        // so a whole header is there to be judged.
        sway.client()->write(QByteArrayLiteral("not the framing sway uses, at all"));
        QVERIFY(sway.closedByProgram());
    }

    // A peer that claims a frame past any real one is dropped at its header: it was read
    // whole (2 GiB: 1.08 GB of memory), and 0x80000000 turned negative and looped for ever.
    void framePastTheBound_data()
    {
        QTest::addColumn<quint32>("length");
        QTest::newRow("2 GiB") << 0x7fffffffu;
        QTest::newRow("negative as a signed length") << 0x80000000u;
        QTest::newRow("the largest length") << 0xffffffffu;
        // 4194305, the smallest length refused; frameAtTheBoundIsTaken covers 4194304.
        QTest::newRow("one byte past 4 MiB") << (4u << 20) + 1;
    }

    void framePastTheBound()
    {
        QFETCH(quint32, length);
        FakeSway sway(m_path);
        QWidget window;
        SwayPlacement::place(&window, QPoint(10, 20));
        QCOMPARE(sway.next().type, 2u);
        QCOMPARE(sway.next().type, 0u);
        // Must be set up before the warning comes. The test also fails if the warning never
        // appears.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("sway IPC: a message of %1 bytes announced, "
                                                       "more than the 4194304 taken; connection "
                                                       "dropped")
                                            .arg(length)));
        QElapsedTimer clock;
        clock.start();
        sway.announce(0x80000003, length);
        // What a peer that means it sends next.
        sway.client()->write(QByteArray(16 << 20, 'x'));
        QVERIFY(sway.closedByProgram());
        // Reported, not checked. The peak is for the whole process, including the 16 MiB built
        // here.
        qInfo("dropped after %lld ms; peak RSS of the test %lld KiB", clock.elapsed(),
              peakRssKiB());
    }

    void frameAtTheBoundIsTaken()
    {
        FakeSway sway(m_path);
        QWidget window;
        SwayPlacement::place(&window, QPoint(10, 20));
        QCOMPARE(sway.next().type, 2u);
        QCOMPARE(sway.next().type, 0u);
        // Another window's event, padded to the bound: read, and nothing asked for it.
        QByteArray event("{\"change\":\"new\",\"container\":{\"window\":1}}");
        // Trailing spaces are valid JSON, so the event still parses at exactly 4194304 bytes.
        event.append(QByteArray((4 << 20) - event.size(), ' '));
        sway.reply(0x80000003, event);
        sway.reply(0x80000003, QByteArrayLiteral("{\"change\":\"new\",\"container\":{\"window\":") +
                                   QByteArray::number(quint32(window.winId())) +
                                   QByteArrayLiteral("}}"));
        // The second event is understood only if the reader stopped exactly at the end of the
        // large frame. The longer wait allows for 4 MiB passing through.
        QCOMPARE(sway.next(10000).type, 0u);
    }

    void nothingWithoutSway()
    {
        // The server listens all the same, so a missing connection can only come from the unset
        // variable.
        FakeSway sway(m_path);
        qunsetenv("SWAYSOCK");
        QWidget window;
        SwayPlacement::place(&window, QPoint(10, 20));
        QVERIFY(!sway.client(300));
        qputenv("SWAYSOCK", m_path.toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// QWidget needs a full QApplication, so the guiless main would not do here.
QTEST_MAIN(TestSwayPlacement)
#include "tst_sway_placement.moc"
