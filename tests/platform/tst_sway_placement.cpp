#include "platform/SwayPlacement.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cstring>

// A sway of its own: the IPC socket, answering as sway does.
class FakeSway
{
public:
    struct Message {
        quint32 type;
        QByteArray payload;
    };

    // Each test listens on the same path again, which works because QLocalServer removes its
    // socket file when it is closed.
    explicit FakeSway(const QString &path) { QVERIFY(m_server.listen(path)); }

    QLocalSocket *client(int timeoutMs = 5000)
    {
        // Waits only while there is no client; the first connection is kept for good and belongs
        // to the server, so it is not deleted here.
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
            // A message is 6 bytes of "i3-ipc", 4 of payload length, 4 of type, then the payload.
            // The 10 bytes of ["window"] thus make 24, and nothing is taken out until all 24 are
            // in.
            if (m_buffer.size() >= 14) {
                quint32 header[2];
                // Copied because the numbers begin at offset 6, which is not aligned for a
                // quint32; they are in the machine's own byte order.
                std::memcpy(header, m_buffer.constData() + 6, sizeof header);
                if (m_buffer.size() >= 14 + int(header[0])) {
                    Message m{header[1], m_buffer.mid(14, int(header[0]))};
                    // Only this message is removed: two that arrived in one read are handed out by
                    // two calls.
                    m_buffer.remove(0, 14 + int(header[0]));
                    return m;
                }
            }
            QCoreApplication::processEvents();
            // Short waits of 10 ms let the two sides take turns within one thread.
            if (client(10) && client()->waitForReadyRead(10))
                m_buffer.append(client()->readAll());
        }
        return Message{0xffffffffu, QByteArray()};
    }

    void reply(quint32 type, const QByteArray &payload)
    {
        QByteArray message("i3-ipc", 6);
        const quint32 header[] = {quint32(payload.size()), type};
        message.append(reinterpret_cast<const char *>(header), sizeof header);
        message.append(payload);
        client()->write(message);
        client()->flush();
    }

    bool closedByProgram(int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            // Needs a client already connected, as the pointer is used unchecked; next() or
            // client() has to come first.
            if (client()->state() == QLocalSocket::UnconnectedState)
                return true;
            QCoreApplication::processEvents();
            client()->waitForDisconnected(10);
        }
        return false;
    }

private:
    QLocalServer m_server;
    QLocalSocket *m_client = nullptr;
    QByteArray m_buffer;
};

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
        // winId() creates the native window, so there is an id to compare with although the widget
        // is not shown.
        const QByteArray command = QByteArrayLiteral("[id=") +
                                   QByteArray::number(quint32(window.winId())) +
                                   QByteArrayLiteral("] move absolute position 600 400");
        SwayPlacement::place(&window, QPoint(600, 400));

        // The subscription comes before the first move, so a window mapped in between is still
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
        // The high bit marks an event rather than a reply, and 3 is the window event. Silence for
        // 300 ms shows that the foreign id was not acted on.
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

    void aBrokenAnswerLetsTheSocketGo()
    {
        FakeSway sway(m_path);
        QWidget window;
        SwayPlacement::place(&window, QPoint(10, 20));
        QCOMPARE(sway.next().type, 2u);
        QCOMPARE(sway.next().type, 0u);
        // Long enough to hold a whole 14-byte header, but it does not begin with "i3-ipc".
        sway.client()->write(QByteArrayLiteral("not the framing sway uses, at all"));
        QVERIFY(sway.closedByProgram());
    }

    void nothingWithoutSway()
    {
        FakeSway sway(m_path);
        qunsetenv("SWAYSOCK");
        QWidget window;
        SwayPlacement::place(&window, QPoint(10, 20));
        // The server is listening, so an attempt to connect would be seen here.
        QVERIFY(!sway.client(300));
        // Put back for any test that runs later, as initTestCase() sets it only once.
        qputenv("SWAYSOCK", m_path.toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_MAIN(TestSwayPlacement)
#include "tst_sway_placement.moc"
