#include "app/ClickDecision.h"

#include <QtTest>

// A click decided with the keys held: at once when the window has the focus or asked for
// none, otherwise once the focus comes (the server then knows the keys) or a short while
// after the release at most.
class TestClickDecision : public QObject
{
    Q_OBJECT

    struct Recorder {
        QList<QPair<int, int>> decided;
        int held = 0;
        ClickDecision decision{[this](int button, int shift) {
                                   decided.append({button, shift});
                               },
                               [this] { return held; }};
    };

private slots:
    void decidedAtOnceWithoutAFocusRequest()
    {
        Recorder r;
        r.decision.released(1, 1, false);
        QCOMPARE(r.decided, (QList<QPair<int, int>>{{1, 1}}));
        QVERIFY(!r.decision.waiting());
    }

    void keysTheServerHoldsAreAdded()
    {
        // The release carried none; the server says Ctrl is down.
        Recorder r;
        r.held = 2;
        r.decision.released(1, 0, false);
        QCOMPARE(r.decided, (QList<QPair<int, int>>{{1, 2}}));
    }

    void waitsForTheFocusThenReadsTheKeys()
    {
        Recorder r;
        r.decision.released(1, 0, true);
        QVERIFY(r.decided.isEmpty());
        QVERIFY(r.decision.waiting());
        // The focus comes, and with it the server learns that Shift is held.
        r.held = 1;
        r.decision.focusArrived();
        QVERIFY(r.decided.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(r.decided, (QList<QPair<int, int>>{{1, 1}}), 5000);
    }

    void decidedAfterTheBoundWithoutFocus()
    {
        Recorder r;
        QElapsedTimer clock;
        clock.start();
        r.decision.released(2, 4, true);
        QTRY_COMPARE_WITH_TIMEOUT(r.decided, (QList<QPair<int, int>>{{2, 4}}), 5000);
        QVERIFY(clock.elapsed() >= ClickDecision::kFocusBoundMs - 10);
        // Nothing more comes later.
        r.decision.focusArrived();
        QTest::qWait(ClickDecision::kAfterFocusMs * 3);
        QCOMPARE(r.decided.size(), 1);
    }

    void aNewPressDecidesTheWaitingClickFirst()
    {
        Recorder r;
        r.decision.released(1, 2, true);
        r.decision.flush();
        QCOMPARE(r.decided, (QList<QPair<int, int>>{{1, 2}}));
        r.decision.released(1, 0, true);
        r.decision.released(2, 4, false);
        QCOMPARE(r.decided, (QList<QPair<int, int>>{{1, 2}, {1, 0}, {2, 4}}));
        QTest::qWait(ClickDecision::kFocusBoundMs + 100);
        QCOMPARE(r.decided.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestClickDecision)
#include "tst_click_decision.moc"
