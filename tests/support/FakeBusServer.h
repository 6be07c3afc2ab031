#pragma once

#include <QProcess>
#include <QString>

// A system bus that stops answering after one step of the handshake
// (tests/support/fake_bus_server.py): "silent", "after-auth", "after-ok" (Hello dropped),
// "hello-error", "endless-line"; on a Unix socket or on TCP.
class FakeBusServer
{
public:
    FakeBusServer(const QString &mode, const QString &transport)
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(TOVARIN_SOURCE_DIR "/tests/support/fake_bus_server.py"),
                         mode, transport});
        if (m_process.waitForStarted() && m_process.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~FakeBusServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    FakeBusServer(const FakeBusServer &) = delete;
    FakeBusServer &operator=(const FakeBusServer &) = delete;

    // Empty when the server did not start.
    QString address() const { return m_address; }

private:
    QProcess m_process;
    QString m_address;
};
