#include "platform/screen/NullWindowSystem.h"
#include "platform/screen/WindowPlacement.h"

#include <QMoveEvent>
#include <QWidget>
#include <QtTest>

// A window manager with a will of its own: it can have put the window elsewhere, have a
// button held, and it records every move the program asks of it.
struct ManagerStandIn : NullWindowSystem {
    QPoint place;
    bool placed = false;
    bool held = false;
    QPoint pointer;
    QList<QPoint> moves;
    QPoint position(const QWidget *window) override
    {
        return placed ? place : NullWindowSystem::position(window);
    }
    void moveShown(QWidget *window, const QPointF &to) override
    {
        moves << to.toPoint();
        placed = false;
        window->move(to.toPoint());
    }
    bool pointerHeld() override { return held; }
    QPoint pointerOnScreen() override { return pointer; }
    int movesEnded = 0;
    void endMove(QWidget *) override { ++movesEnded; }
    bool takesPointerToPress = false;
    bool moveTakesPointerToPress() override { return takesPointerToPress; }
    // A release the window system delivered (to no window of Qt's, perhaps).
    QPoint released;
    bool releaseKept = false;
    bool releaseSince(quint64, QPointF *screen) override
    {
        if (releaseKept)
            *screen = released;
        return releaseKept;
    }
};

// A left-button event of that type with the pointer at global (the window at 0,0 of it).
QMouseEvent mouse(QEvent::Type type, const QPointF &global)
{
    return QMouseEvent(type, global, global, Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                       Qt::NoModifier);
}

class tst_window_placement : public QObject
{
    Q_OBJECT

    struct Window {
        ManagerStandIn manager;
        QWidget widget;
        WindowPlacement *placement;
        Window()
        {
            widget.setFixedSize(150, 92);
            widget.move(259, 120);
            placement = new WindowPlacement(&widget, manager);
        }
        void show()
        {
            placement->prepareShow();
            widget.show();
        }
        // The manager moved the shown window by itself.
        void managerMoves(const QPoint &to)
        {
            manager.place = to;
            manager.placed = true;
            QMoveEvent event(to, widget.pos());
            QCoreApplication::sendEvent(&widget, &event);
        }
    };

private slots:
    void offScreenPlaceShownOnTheScreen()
    {
        // The offscreen platform's screen is 800 x 800.
        Window w;
        w.placement->moveTo(QPoint(1800, 1000));
        QCOMPARE(w.widget.pos(), QPoint(1800, 1000));
        w.show();
        QCOMPARE(w.widget.pos(), QPoint(800 - 150, 800 - 92));
        // The user's place stays until the user moves the widget.
        QCOMPARE(w.placement->userPlace(), QPointF(1800, 1000));
        w.placement->placeAtEdge(Qt::Horizontal, 1);
        QCOMPARE(w.placement->userPlace(), QPointF(0, 708));
        QCOMPARE(w.manager.moves.last(), QPoint(0, 708));
    }

    void managersOwnMoveIsPutBackAndNotKept()
    {
        Window w;
        w.show();
        w.managerMoves(QPoint(259, 154));
        QCOMPARE(w.placement->userPlace(), QPointF(259, 120));
        QTRY_COMPARE(w.manager.moves, QList<QPoint>{QPoint(259, 120)});
        // A manager that keeps the window off that place again is not asked for ever.
        w.managerMoves(QPoint(259, 154));
        QTest::qWait(400);
        QCOMPARE(w.manager.moves.size(), 1);
        QCOMPARE(w.placement->userPlace(), QPointF(259, 120));
    }

    void moveWhileAButtonIsHeldIsTheUsers()
    {
        // The manager's own drag (a modifier + drag): its end is the user's place.
        Window w;
        w.show();
        w.manager.held = true;
        w.managerMoves(QPoint(400, 300));
        w.manager.held = false;
        QTRY_COMPARE(w.placement->userPlace(), QPointF(400, 300));
        QTest::qWait(300);
        QVERIFY(w.manager.moves.isEmpty());
    }

    void handedOverDragMakesUpTheLostSteps_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QPoint>("result");
        // Pressed at 279,150 on the window at 259,120; the manager took the drag 12 pixels
        // later and ran it to a release at 479,250: the window belongs at 459,220.
        QTest::newRow("whole pixels") << QPointF(279, 150) << QPoint(479, 250) << QPoint(459, 220);
        // A press between pixels (a scaled screen, a tablet): the move is rounded, either way.
        QTest::newRow("press between pixels, right and down")
            << QPointF(279.4, 150.6) << QPoint(479, 250) << QPoint(459, 219);
        QTest::newRow("press between pixels, left and up")
            << QPointF(279.6, 150.4) << QPoint(179, 50) << QPoint(158, 20);
    }
    void handedOverDragMakesUpTheLostSteps()
    {
        QFETCH(QPointF, press);
        QFETCH(QPoint, release);
        QFETCH(QPoint, result);
        Window w;
        w.show();
        w.placement->pressedAt(mouse(QEvent::MouseButtonPress, press), press - QPointF(259, 120));
        w.manager.held = true;
        const QPoint handOver = press.toPoint() + QPoint(12, 0);
        w.manager.pointer = handOver;
        w.placement->dragHandedOver(handOver);
        // The manager runs the window from where it took the drag.
        const QPoint ranTo = QPoint(259, 120) + release - handOver;
        w.managerMoves(ranTo);
        QTest::qWait(50);
        QVERIFY(w.manager.moves.isEmpty());
        w.manager.pointer = release;
        w.manager.held = false;
        QTRY_COMPARE(w.manager.moves, QList<QPoint>{result});
        QCOMPARE(w.placement->userPlace(), QPointF(result));
    }

    void handedOverDragRunFromThePressIsLeftThere()
    {
        // The manager ran the drag from the press it was given and let it go at 459,220;
        // Xwayland heard of the release only once the pointer had gone on to 600,400.
        Window w;
        w.show();
        w.placement->pressedAt(mouse(QEvent::MouseButtonPress, QPointF(279, 150)), QPointF(20, 30));
        w.manager.held = true;
        w.manager.pointer = QPoint(291, 150);
        w.placement->dragHandedOver(w.manager.pointer);
        w.managerMoves(QPoint(459, 220));
        w.manager.pointer = QPoint(600, 400);
        w.manager.held = false;
        QTRY_COMPARE(w.placement->userPlace(), QPointF(459, 220));
        QTest::qWait(100);
        QVERIFY(w.manager.moves.isEmpty());
    }

    void handedOverDragTheManagerRanNoneOf_data()
    {
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QPoint>("place");
        // The button was up before the manager took the drag: the window stayed where it was
        // at the press, and Xwayland followed the pointer to the release.
        QTest::newRow("one step") << QPoint(429, 240) << QPoint(409, 210);
        QTest::newRow("back to the press") << QPoint(279, 150) << QPoint(259, 120);
        QTest::newRow("left and up") << QPoint(129, 60) << QPoint(109, 30);
    }
    void handedOverDragTheManagerRanNoneOf()
    {
        QFETCH(QPoint, release);
        QFETCH(QPoint, place);
        Window w;
        w.show();
        w.placement->pressedAt(mouse(QEvent::MouseButtonPress, QPointF(279, 150)), QPointF(20, 30));
        w.manager.held = true;
        w.manager.pointer = QPoint(354, 195);
        w.placement->dragHandedOver(w.manager.pointer);
        w.manager.pointer = release;
        w.manager.held = false;
        QTRY_COMPARE(w.manager.movesEnded, 1);
        QCOMPARE(w.placement->userPlace(), QPointF(place));
        QCOMPARE(w.widget.pos(), place);
    }

    void handedOverDragEndsAtTheRelease_data()
    {
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<bool>("delivered");
        for (bool delivered : {true, false}) {
            // Off the window and no longer grabbed, the release may reach no window of Qt's;
            // the window system's record still has it.
            const char *how = delivered ? "delivered" : "only in the record";
            QTest::addRow("one step, %s", how) << QPoint(429, 240) << QPoint(409, 210) << delivered;
            QTest::addRow("back to the press, %s", how)
                << QPoint(279, 150) << QPoint(259, 120) << delivered;
            QTest::addRow("left and up, %s", how)
                << QPoint(129, 60) << QPoint(109, 30) << delivered;
        }
    }
    void handedOverDragEndsAtTheRelease()
    {
        // The manager took the drag after the release and put its pointer back at the press
        // point the request named: the release still says where the pointer went.
        QFETCH(QPoint, release);
        QFETCH(QPoint, place);
        QFETCH(bool, delivered);
        Window w;
        w.show();
        w.placement->pressedAt(mouse(QEvent::MouseButtonPress, QPointF(279, 150)), QPointF(20, 30));
        w.manager.held = true;
        w.placement->dragHandedOver(QPoint(354, 195));
        w.manager.pointer = QPoint(279, 150);
        w.manager.released = release;
        w.manager.releaseKept = !delivered;
        w.manager.held = false;
        if (delivered)
            QCOMPARE(w.placement->releasedAt(mouse(QEvent::MouseButtonRelease, release),
                                             QPointF(release - QPoint(259, 120))),
                     release);
        QTRY_COMPARE(w.manager.movesEnded, 1);
        QCOMPARE(w.placement->userPlace(), QPointF(place));
        QCOMPARE(w.widget.pos(), place);
    }

    void releaseOnThePressPointAfterTheManagerTookThePointerThere_data()
    {
        QTest::addColumn<bool>("takesPointer");
        QTest::addColumn<QPoint>("place");
        // The request came between the motion and the release: the manager put its pointer
        // on the press point, and the release came there with no motion after.
        QTest::newRow("a manager that takes the pointer there") << true << QPoint(334, 165);
        // Elsewhere the pointer went back to the press by itself.
        QTest::newRow("a manager that leaves it") << false << QPoint(259, 120);
    }
    void releaseOnThePressPointAfterTheManagerTookThePointerThere()
    {
        QFETCH(bool, takesPointer);
        QFETCH(QPoint, place);
        Window w;
        w.show();
        w.manager.takesPointerToPress = takesPointer;
        w.placement->pressedAt(mouse(QEvent::MouseButtonPress, QPointF(279, 150)), QPointF(20, 30));
        w.manager.held = true;
        w.placement->dragHandedOver(QPoint(354, 195));
        w.manager.pointer = QPoint(279, 150);
        w.manager.held = false;
        w.placement->releasedAt(mouse(QEvent::MouseButtonRelease, QPointF(279, 150)),
                                QPointF(20, 30));
        QTRY_COMPARE(w.manager.movesEnded, 1);
        QCOMPARE(w.placement->userPlace(), QPointF(place));
        QCOMPARE(w.widget.pos(), place);
    }

    void programsOwnDragIsTheUsers()
    {
        Window w;
        w.show();
        // Pressed at 279,150 on the window at 259,120; the pointer went to 320,280.
        w.placement->pressedAt(mouse(QEvent::MouseButtonPress, QPointF(279, 150)), QPointF(20, 30));
        w.placement->dragTo(QPoint(320, 280));
        QCOMPARE(w.widget.pos(), QPoint(300, 250));
        QCOMPARE(w.placement->userPlace(), QPointF(300, 250));
    }
};

QTEST_MAIN(tst_window_placement)
#include "tst_window_placement.moc"
