#include "WidgetFixture.h"
#include "app/GestureTable.h"
#include "app/main_FORM.h"
#include "log/debug_FORM.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/screen/NullWindowSystem.h"
#include "settings/config_FORM.h"
#include "support/FormLabel.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QtTest>

// QtTest carries column values in a QVariant, so addColumn and QFETCH need this declaration, and
// it has to come before their first use with the enum.
Q_DECLARE_METATYPE(GestureCommand)

// A window manager that put the widget elsewhere than Qt's own record of it says, and may
// be one that runs drags itself (and takes those handed to it).
struct PlacedWindowSystem : NullWindowSystem {
    QPoint place;
    bool managerMoves = false;
    bool held = false;
    bool takesMoves = false;
    int movesHandedOver = 0;
    int movesEnded = 0;
    // Where the manager has the pointer, when it says.
    QPoint pointer;
    bool pointerKnown = false;
    bool pointerHeld() override { return held; }
    QPoint pointerOnScreen() override
    {
        return pointerKnown ? pointer : NullWindowSystem::pointerOnScreen();
    }
    void endMove(QWidget *) override { ++movesEnded; }
    bool startMove(QWidget *, const QPoint &) override
    {
        movesHandedOver += takesMoves ? 1 : 0;
        return takesMoves;
    }
    QPoint position(const QWidget *window) override
    {
        return window->isWindow() && window->objectName() == QLatin1String("main_FORM")
                   ? place
                   : NullWindowSystem::position(window);
    }
    bool managerMovesWindows() override { return managerMoves; }
};

// A compositor that measures a held pointer's place in the window from where the window was
// at the press (sway), whatever the window did since.
struct PressPlaceWindowSystem : NullWindowSystem {
    bool pointerFromPressPlace() override { return true; }
};

// A window system that gives the focus on request, later (as a window manager does).
struct FocusGivingWindowSystem : NullWindowSystem {
    int asked = 0;
    bool askFocus(QWidget *) override
    {
        ++asked;
        return true;
    }
};

struct UsePlacedWindowSystem {
    PlacedWindowSystem system;
};

class TestGestures : public QObject
{
    Q_OBJECT

    struct Widget : WidgetFixture {
        explicit Widget(WindowSystem *windows = nullptr)
            : WidgetFixture({1, 1, 100, 1}, false, windows)
        {
            program.Form_Load();
        }
    };

    // Sends what a real pointer would: a global position, and the local one measured
    // against where the window is at that moment.
    static void send(main_FORM &form, QEvent::Type type, QPoint global, Qt::MouseButton button,
                     Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     QWidget *target = nullptr)
    {
        QWidget *receiver = target ? target : findLabel(form, "mask_LBL");
        const QPoint local = receiver->mapFromGlobal(global);
        QMouseEvent event(type, local, global, button, held, modifiers);
        QApplication::sendEvent(receiver, &event);
    }

    static void click(main_FORM &form, QPoint local, Qt::MouseButton button,
                      Qt::KeyboardModifiers modifiers)
    {
        const QPoint global = findLabel(form, "mask_LBL")->mapToGlobal(local);
        send(form, QEvent::MouseButtonPress, global, button, button, modifiers);
        send(form, QEvent::MouseButtonRelease, global, button, Qt::NoButton, modifiers);
    }

private slots:
    void table_data()
    {
        // Buttons are 1 for left, 2 for right and 4 for middle. The shift value is a sum of 1 for
        // Shift, 2 for Ctrl and 4 for Alt, so Shift with Alt is 5.
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("shift");
        QTest::addColumn<GestureCommand>("command");
        QTest::newRow("shift left") << 1 << 1 << GestureCommand::ExitProgram;
        QTest::newRow("ctrl left") << 1 << 2 << GestureCommand::ShowLog;
        QTest::newRow("alt left") << 1 << 4 << GestureCommand::ViewPomuConfig;
        QTest::newRow("plain left") << 1 << 0 << GestureCommand::HideWidget;
        QTest::newRow("alt right") << 2 << 4 << GestureCommand::Configure;
        QTest::newRow("ctrl right") << 2 << 2 << GestureCommand::None;
        QTest::newRow("plain right") << 2 << 0 << GestureCommand::None;
        // Combined keys must match as a whole. Alt and Ctrl give 6, which contains the 4 of Alt,
        // yet the right button must not fall back to Configure; the three rows after this one say
        // the same for the left button.
        QTest::newRow("alt ctrl right") << 2 << 6 << GestureCommand::None;
        QTest::newRow("shift ctrl left") << 1 << 3 << GestureCommand::None;
        QTest::newRow("shift alt left") << 1 << 5 << GestureCommand::None;
        QTest::newRow("all three left") << 1 << 7 << GestureCommand::None;
        QTest::newRow("middle") << 4 << 0 << GestureCommand::None;
        QTest::newRow("alt middle") << 4 << 4 << GestureCommand::None;
    }
    void table()
    {
        QFETCH(int, button);
        QFETCH(int, shift);
        QFETCH(GestureCommand, command);
        QCOMPARE(GestureTable::command(button, shift), command);
    }

    void clicksOpenTheirWindows_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("opens");
        QTest::newRow("ctrl left: log")
            << int(Qt::LeftButton) << int(Qt::ControlModifier) << "debug_FORM";
        QTest::newRow("alt left: messaging")
            << int(Qt::LeftButton) << int(Qt::AltModifier) << "pomuConfig_FORM";
        QTest::newRow("alt right: settings")
            << int(Qt::RightButton) << int(Qt::AltModifier) << "config_FORM";
        QTest::newRow("ctrl right: nothing")
            << int(Qt::RightButton) << int(Qt::ControlModifier) << "";
        QTest::newRow("shift ctrl left: nothing")
            << int(Qt::LeftButton) << int(Qt::ShiftModifier | Qt::ControlModifier) << "";
        QTest::newRow("middle: nothing") << int(Qt::MiddleButton) << 0 << "";
        // Meta is no modifier the gestures know: Alt with it still counts as Alt alone.
        QTest::newRow("alt meta right: settings")
            << int(Qt::RightButton) << int(Qt::AltModifier | Qt::MetaModifier) << "config_FORM";
    }
    void clicksOpenTheirWindows()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QString, opens);
        Widget w;
        const QPoint before = w.form.pos();
        click(w.form, QPoint(20, 20), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers));
        QStringList shown;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != &w.form && top->isVisible())
                shown << top->objectName();
        }
        QCOMPARE(shown, opens.isEmpty() ? QStringList() : QStringList{opens});
        QCOMPARE(w.form.pos(), before);
        QCOMPARE(w.ended, 0);
        QVERIFY(w.form.isVisible());
        QCOMPARE(w.form.mouseDownFlag(), qint16(0));
    }

    void clickWaitsForTheFocusItsPressAskedFor()
    {
        FocusGivingWindowSystem system;
        Widget w(&system);
        QVERIFY(!w.form.isActiveWindow());
        const auto logShown = [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("debug_FORM") && top->isVisible())
                    return true;
            return false;
        };
        click(w.form, QPoint(20, 20), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(system.asked, 1);
        // Decided once the focus comes, or a short while after the release without it.
        QVERIFY(!logShown());
        QCOMPARE(w.form.mouseDownFlag(), qint16(0));
        QTRY_VERIFY_WITH_TIMEOUT(logShown(), 5000);
        // A drag asks too but runs no command.
        const QPoint global = findLabel(w.form, "mask_LBL")->mapToGlobal(QPoint(20, 20));
        send(w.form, QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton,
             Qt::ShiftModifier);
        send(w.form, QEvent::MouseMove, global + QPoint(5, 0), Qt::NoButton, Qt::LeftButton,
             Qt::ShiftModifier);
        send(w.form, QEvent::MouseButtonRelease, global + QPoint(5, 0), Qt::LeftButton,
             Qt::NoButton, Qt::ShiftModifier);
        QTest::qWait(600);
        QCOMPARE(w.ended, 0);
    }

    void shiftClickEnds()
    {
        Widget w;
        click(w.form, QPoint(30, 30), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(w.ended, 1);
    }

    void plainClickWithoutTrayKeepsWidget()
    {
        // Offscreen has no notification area: hiding would leave no way back.
        Widget w;
        // The expectation below holds only under this condition: the table maps a plain left click
        // to HideWidget.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        click(w.form, QPoint(30, 30), Qt::LeftButton, Qt::NoModifier);
        QVERIFY(w.form.isVisible());
    }

    void dragKeepsGrabbedPointUnderPointer_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("releaseModifiers");
        QTest::newRow("left") << int(Qt::LeftButton) << 0;
        QTest::newRow("left, shift at release") << int(Qt::LeftButton) << int(Qt::ShiftModifier);
        QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
        QTest::newRow("right, alt at release") << int(Qt::RightButton) << int(Qt::AltModifier);
    }
    void dragKeepsGrabbedPointUnderPointer()
    {
        QFETCH(int, button);
        QFETCH(int, releaseModifiers);
        Widget w;
        const auto b = Qt::MouseButton(button);
        const QPoint start = w.form.pos();
        const QPoint grab = findLabel(w.form, "mask_LBL")->mapToGlobal(QPoint(12, 9));
        send(w.form, QEvent::MouseButtonPress, grab, b, b);
        QCOMPARE(w.form.mouseDownFlag(), qint16(1));
        send(w.form, QEvent::MouseMove, grab + QPoint(30, 10), Qt::NoButton, b);
        QCOMPARE(w.form.pos(), start + QPoint(30, 10));
        QCOMPARE(w.form.mouseDownFlag(), qint16(2));
        send(w.form, QEvent::MouseMove, grab + QPoint(-5, 42), Qt::NoButton, b);
        QCOMPARE(w.form.pos(), start + QPoint(-5, 42));
        // A move by nothing still counts as a drag.
        send(w.form, QEvent::MouseMove, grab + QPoint(-5, 42), Qt::NoButton, b);
        QCOMPARE(w.form.mouseDownFlag(), qint16(2));
        send(w.form, QEvent::MouseButtonRelease, grab + QPoint(-5, 42), b, Qt::NoButton,
             Qt::KeyboardModifiers(releaseModifiers));
        QCOMPARE(w.form.mouseDownFlag(), qint16(0));
        QCOMPARE(w.form.pos(), start + QPoint(-5, 42));
        QCOMPARE(w.ended, 0);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY2(top == &w.form || !top->isVisible(), qPrintable(top->objectName()));
    }

    void releaseOffThePressIsADrag_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("plain (would hide)") << 0;
        QTest::newRow("shift (would end)") << int(Qt::ShiftModifier);
        QTest::newRow("alt (would open the messaging window)") << int(Qt::AltModifier);
    }
    void releaseOffThePressIsADrag()
    {
        // A quick drag whose motions the compositor let go by: a press, then a release
        // elsewhere. It moves the widget as far as the pointer went and runs no command.
        QFETCH(int, modifiers);
        Widget w;
        const QPoint start = w.form.pos();
        const QPoint grab = findLabel(w.form, "mask_LBL")->mapToGlobal(QPoint(75, 40));
        send(w.form, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton,
             Qt::KeyboardModifiers(modifiers));
        send(w.form, QEvent::MouseButtonRelease, grab + QPoint(150, 90), Qt::LeftButton,
             Qt::NoButton, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.form.pos(), start + QPoint(150, 90));
        QCOMPARE(w.form.mouseDownFlag(), qint16(0));
        QCOMPARE(w.ended, 0);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY2(top == &w.form ? top->isVisible() : !top->isVisible(),
                     qPrintable(top->objectName()));
    }

    void pointerMeasuredFromThePressPlace()
    {
        // The place in the window stays measured from the press (sway), while the window
        // follows the drag: each step goes where the pointer went from the press, not that
        // far again from where the window is now.
        PressPlaceWindowSystem system;
        {
            Widget w(&system);
            const QPoint start = w.form.pos();
            const QPointF local(20, 30);
            auto send = [&](QEvent::Type type, const QPointF &at, Qt::MouseButtons held) {
                QMouseEvent event(type, at, w.form.mapToGlobal(at.toPoint()), Qt::LeftButton, held,
                                  Qt::NoModifier);
                QApplication::sendEvent(findLabel(w.form, "mask_LBL"), &event);
            };
            send(QEvent::MouseButtonPress, local, Qt::LeftButton);
            send(QEvent::MouseMove, local + QPointF(75, 45), Qt::LeftButton);
            QCOMPARE(w.form.pos(), start + QPoint(75, 45));
            send(QEvent::MouseMove, local + QPointF(150, 90), Qt::LeftButton);
            QCOMPARE(w.form.pos(), start + QPoint(150, 90));
            // The release's own place is measured from where the window is now: the last
            // motion said where the pointer went.
            send(QEvent::MouseButtonRelease, local, Qt::NoButton);
            QCOMPARE(w.form.pos(), start + QPoint(150, 90));
            QCOMPARE(w.ended, 0);
        }
    }

    void secondButtonRestartsTheClick()
    {
        Widget w;
        const QPoint p = findLabel(w.form, "mask_LBL")->mapToGlobal(QPoint(20, 20));
        send(w.form, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        send(w.form, QEvent::MouseMove, p + QPoint(4, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(w.form.mouseDownFlag(), qint16(2));
        // A press of another button while dragging makes the next release a click again.
        send(w.form, QEvent::MouseButtonPress, p + QPoint(4, 0), Qt::RightButton,
             Qt::LeftButton | Qt::RightButton);
        QCOMPARE(w.form.mouseDownFlag(), qint16(1));
        send(w.form, QEvent::MouseButtonRelease, p + QPoint(4, 0), Qt::RightButton, Qt::LeftButton,
             Qt::AltModifier);
        QVERIFY(w.program.configForm()->isVisible());
        QCOMPARE(w.form.mouseDownFlag(), qint16(0));
        // Moves after that release, with the left button still held, drag nothing.
        const QPoint at = w.form.pos();
        send(w.form, QEvent::MouseMove, p + QPoint(40, 40), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(w.form.pos(), at);
        send(w.form, QEvent::MouseButtonRelease, p + QPoint(40, 40), Qt::LeftButton, Qt::NoButton,
             Qt::ShiftModifier);
        QCOMPARE(w.ended, 0);
    }

    void barRowTakesNoGesture()
    {
        Widget w;
        const QPoint start = w.form.pos();
        const QPoint p = findLabel(w.form, "bar_PCT")->mapToGlobal(QPoint(3, 3));
        QCOMPARE(
            findLabel(w.form, "base_PCT")->childAt(findLabel(w.form, "base_PCT")->mapFromGlobal(p)),
            findLabel(w.form, "bar_PCT"));
        send(w.form, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
             findLabel(w.form, "bar_PCT"));
        send(w.form, QEvent::MouseMove, p + QPoint(20, 5), Qt::NoButton, Qt::LeftButton,
             Qt::NoModifier, findLabel(w.form, "bar_PCT"));
        send(w.form, QEvent::MouseButtonRelease, p + QPoint(20, 5), Qt::LeftButton, Qt::NoButton,
             Qt::ShiftModifier, findLabel(w.form, "bar_PCT"));
        QCOMPARE(w.form.pos(), start);
        QCOMPARE(w.form.mouseDownFlag(), qint16(0));
        QCOMPARE(w.ended, 0);
    }

    void dragStartsFromThePlaceOnScreen_data()
    {
        QTest::addColumn<bool>("managerMoves");
        QTest::newRow("moved by the program") << false;
        // Offscreen has no window manager to hand the drag to: the program moves it after all.
        QTest::newRow("no manager to hand it to") << true;
    }
    void dragStartsFromThePlaceOnScreen()
    {
        QFETCH(bool, managerMoves);
        UsePlacedWindowSystem placed;
        Widget w(&placed.system);
        placed.system.place = w.form.pos() + QPoint(141, 180);
        placed.system.managerMoves = managerMoves;
        // Where the pointer really is over the face: measured from the place on the screen.
        const QPoint grab =
            placed.system.place + findLabel(w.form, "mask_LBL")->mapTo(&w.form, QPoint(12, 9));
        send(w.form, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        send(w.form, QEvent::MouseMove, grab + QPoint(30, 10), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(w.form.pos(), placed.system.place + QPoint(30, 10));
        send(w.form, QEvent::MouseMove, grab + QPoint(-5, 42), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(w.form.pos(), placed.system.place + QPoint(-5, 42));
        send(w.form, QEvent::MouseButtonRelease, grab + QPoint(-5, 42), Qt::LeftButton,
             Qt::NoButton);
        QCOMPARE(w.form.mouseDownFlag(), qint16(0));
    }

    void handOverOnlyWhileTheButtonIsHeld_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("button held: the manager runs the drag") << true;
        // The motion came in after the release: a drag handed over now would run on without
        // a button.
        QTest::newRow("released before the hand-over: the program moves the widget") << false;
    }
    void handOverOnlyWhileTheButtonIsHeld()
    {
        QFETCH(bool, held);
        UsePlacedWindowSystem placed;
        Widget w(&placed.system);
        placed.system.place = w.form.pos();
        placed.system.managerMoves = true;
        placed.system.takesMoves = true;
        placed.system.held = held;
        const QPoint grab = placed.system.place + QPoint(12, 9);
        send(w.form, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        send(w.form, QEvent::MouseMove, grab + QPoint(30, 10), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(placed.system.movesHandedOver, held ? 1 : 0);
        QCOMPARE(w.form.pos(), placed.system.place + (held ? QPoint() : QPoint(30, 10)));
        placed.system.held = false;
        send(w.form, QEvent::MouseButtonRelease, grab + QPoint(30, 10), Qt::LeftButton,
             Qt::NoButton);
        QCOMPARE(w.form.mouseDownFlag(), qint16(0));
    }

    void handedOverDragTakenAfterTheRelease_data()
    {
        QTest::addColumn<QPoint>("travel");
        QTest::newRow("a flick") << QPoint(150, 90);
        QTest::newRow("a flick left and up") << QPoint(-150, -90);
        QTest::newRow("out and back to the press") << QPoint(0, 0);
    }
    void handedOverDragTakenAfterTheRelease()
    {
        // The manager got the drag only after the release, put its pointer back at the press
        // point the request named, and ran nothing: the widget goes where the release was, its
        // move is ended, and no command runs.
        QFETCH(QPoint, travel);
        UsePlacedWindowSystem placed;
        Widget w(&placed.system);
        placed.system.place = w.form.pos();
        placed.system.managerMoves = true;
        placed.system.takesMoves = true;
        placed.system.held = true;
        const QPoint grab = placed.system.place + QPoint(12, 9);
        send(w.form, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        send(w.form, QEvent::MouseMove, grab + QPoint(75, 45), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(placed.system.movesHandedOver, 1);
        placed.system.pointer = grab;
        placed.system.pointerKnown = true;
        placed.system.held = false;
        send(w.form, QEvent::MouseButtonRelease, grab + travel, Qt::LeftButton, Qt::NoButton);
        QTRY_COMPARE(placed.system.movesEnded, 1);
        QCOMPARE(w.form.pos(), placed.system.place + travel);
        QCOMPARE(w.form.mouseDownFlag(), qint16(0));
        QCOMPARE(w.ended, 0);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY2(top == &w.form ? top->isVisible() : !top->isVisible(),
                     qPrintable(top->objectName()));
    }

    void saveWritesTheUserPlaceNotTheManagers()
    {
        // A window manager that put the widget elsewhere by itself (a bar that appeared) does
        // not choose the place that is saved; a drag from there does.
        UsePlacedWindowSystem placed;
        Widget w(&placed.system);
        placed.system.place = QPoint(200, 100);
        w.program.Save_INI();
        QFile file(w.program.IniFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        QVERIFY2(text.startsWith("WindowPositionLeft=3885\r\nWindowPositionTop=1800\r\n"),
                 text.constData());
        file.close();
        const QPoint grab = placed.system.place + QPoint(12, 9);
        send(w.form, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        send(w.form, QEvent::MouseMove, grab + QPoint(30, 10), Qt::NoButton, Qt::LeftButton);
        send(w.form, QEvent::MouseButtonRelease, grab + QPoint(30, 10), Qt::LeftButton,
             Qt::NoButton);
        w.program.Save_INI();
        QVERIFY(file.open(QIODevice::ReadOnly));
        text = file.readAll();
        QVERIFY2(text.startsWith("WindowPositionLeft=3450\r\nWindowPositionTop=1650\r\n"),
                 text.constData());
    }

    void sizeFixedToTheFace()
    {
        // Tiling window managers float windows whose size cannot change.
        Widget w;
        QCOMPARE(w.form.minimumSize(), findLabel(w.form, "base_PCT")->size());
        QCOMPARE(w.form.maximumSize(), findLabel(w.form, "base_PCT")->size());
    }

    void maskCoversTheFaceAndLabels()
    {
        Widget w;
        QCOMPARE(w.form.size(), findLabel(w.form, "base_PCT")->size());
        QCOMPARE(findLabel(w.form, "mask_LBL")->geometry(), findLabel(w.form, "base_PCT")->rect());
        // A press on a caption or value label reaches the mask.
        for (QLabel *label :
             {findLabel(w.form, "powerSourceCAP_LBL"), findLabel(w.form, "batteryStatus_LBL"),
              findLabel(w.form, "batteryTime_LBL")}) {
            const QPoint inside = label->geometry().center();
            QCOMPARE(findLabel(w.form, "base_PCT")->childAt(inside), findLabel(w.form, "mask_LBL"));
        }
    }
};

QTEST_MAIN(TestGestures)
#include "tst_gestures.moc"
