// A move to battery lets pending events run before it is announced. When one of them is a
// newer change of the power source, that change's announcement is the one that stands.
#include "PowerTrackerFixture.h"

#include <QtTest>

class tst_PowerChangeDuringYield : public QObject
{
    Q_OBJECT
private slots:
    void newerChangeWins_data();
    void newerChangeWins();
};

void tst_PowerChangeDuringYield::newerChangeWins_data()
{
    QTest::addColumn<QList<qint16>>("during");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<int>("powerStatus");
    QTest::addColumn<bool>("counting");
    QTest::newRow("back on mains") << QList<qint16>{1} << "OutPowerSource" << 1 << false;
    // The changes are handled after the move that yielded, with the newest reading: still on
    // battery, so the move's announcement stands and nothing is added to it.
    QTest::newRow("back on mains and off again")
        << QList<qint16>{1, 0} << "InPowerSource" << 0 << true;
    QTest::newRow("many changes, the newest on mains")
        << QList<qint16>{1, 0, 255, 0, 1, 0, 1} << "OutPowerSource" << 1 << false;
    // Nothing to announce for an unknown source, and the move to battery is out of date.
    QTest::newRow("unknown") << QList<qint16>{255} << "" << 255 << true;
}

void tst_PowerChangeDuringYield::newerChangeWins()
{
    QFETCH(QList<qint16>, during);
    QFETCH(QString, spoken);
    QFETCH(int, powerStatus);
    QFETCH(bool, counting);

    PowerTrackerFixture f({1, 1, 100, 1});
    f.tracker.PowerStatus = 1;
    // Found by flapping the cable through UPower: the changes arrive while the move to
    // battery yields, and the stale "on battery" text went out after the newer one.
    QTimer::singleShot(0, &f.tracker, [&] {
        for (qint16 ac : during)
            f.power.setAcStatus(ac);
    });
    f.power.setAcStatus(0);

    QCOMPARE(f.tracker.PowerStatus, powerStatus);
    QCOMPARE(f.tracker.battery_TMR.isEnabled(), counting);
    QCOMPARE(f.spoken(), spoken);
}

QTEST_MAIN(tst_PowerChangeDuringYield)
#include "tst_power_change_during_yield.moc"
