/*
 * Tests that SIGTERM, SIGHUP and SIGINT, raised in this process, come out of UnloadSignals as
 * unloadRequested.
 */
#include "platform/session/UnloadSignals.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

class TestUnloadSignals : public QObject
{
    Q_OBJECT
private slots:
    void signalsBecomeOneUnloadRequest_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void signalsBecomeOneUnloadRequest()
    {
        QFETCH(int, signal);
        // Has to exist before raise(), as the default action of these signals ends the process.
        UnloadSignals signals_;
        QSignalSpy spy(&signals_, &UnloadSignals::unloadRequested);
        ::raise(signal);
        QTRY_COMPARE(spy.count(), 1);
        // Two signals before the loop turns still come out as requests, never as a crash.
        ::raise(signal);
        ::raise(signal);
        // One request is already counted, so the two raises may merge: 2 passes as well as 3.
        QTRY_VERIFY(spy.count() >= 2);
    }
};

QTEST_MAIN(TestUnloadSignals)
#include "tst_unload_signals.moc"
