#include "platform/screen/NullWindowSystem.h"
#include "platform/screen/WindowSystem.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

// The window system is chosen from the platform the application runs on; offscreen there is
// none to talk to, and only plain Qt is used.
class tst_window_system : public QObject
{
    Q_OBJECT
private slots:
    void offscreenGetsTheNullOne();
    void nullOneKeepsToQt();
    void eachCreationIsItsOwn();
};

void tst_window_system::offscreenGetsTheNullOne()
{
    const std::unique_ptr<WindowSystem> system = WindowSystem::create();
    QVERIFY(dynamic_cast<NullWindowSystem *>(system.get()));
}

void tst_window_system::nullOneKeepsToQt()
{
    NullWindowSystem system;
    QWidget window;
    window.move(123, 45);
    QCOMPARE(system.position(&window), QPoint(123, 45));
    QVERIFY(!system.managerMovesWindows());
    QVERIFY(!system.hasXEmbedTray());
    // Nothing places windows behind Qt's back: the place Qt holds stays.
    system.placeBeforeShow(&window, QPoint(123, 45));
    QCOMPARE(window.pos(), QPoint(123, 45));
    // Nothing to tell offscreen: the window is left as Qt has it, hidden where it was.
    const Qt::WindowFlags flags = window.windowFlags();
    system.setSkipTaskbar(&window);
    QCOMPARE(window.windowFlags(), flags);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.pos(), QPoint(123, 45));
    system.setTopMost(&window, true);
    QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    const WId native = window.winId();
    system.setTopMost(&window, false);
    QVERIFY(!window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // The native window is kept: its states stay with it.
    QCOMPARE(window.winId(), native);
}

void tst_window_system::eachCreationIsItsOwn()
{
    // No process-wide one: whoever makes one hands it on, and two never share state.
    const std::unique_ptr<WindowSystem> first = WindowSystem::create();
    const std::unique_ptr<WindowSystem> second = WindowSystem::create();
    QVERIFY(first && second);
    QVERIFY(first.get() != second.get());
}

QTEST_MAIN(tst_window_system)
#include "tst_window_system.moc"
