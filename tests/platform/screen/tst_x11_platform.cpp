/*
 * Runs X11Platform::choose() once for each row of a table of DISPLAY and QT_QPA_PLATFORM values,
 * and checks both what it returns and what it leaves in QT_QPA_PLATFORM. The variables belong to
 * the process, so each run saves them, sets the row's values, calls choose(), reads the result
 * back and restores them before anything is compared.
 */
#include "platform/screen/X11Platform.h"

#include <QtTest>

// The program runs on the X display whatever plugin the environment names, says so when it
// overrides the user's choice, and knows when there is no display at all.
class tst_x11_platform : public QObject
{
    Q_OBJECT
private slots:
    void choose_data();
    void choose();
};

void tst_x11_platform::choose_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wanted");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("notice");

    QTest::newRow("X session, nothing chosen")
        << QByteArray(":1") << QByteArray() << true << QByteArray("xcb") << false;
    QTest::newRow("wayland chosen, Xwayland there")
        << QByteArray(":1") << QByteArray("wayland") << true << QByteArray("xcb") << true;
    QTest::newRow("a list of plugins")
        << QByteArray(":0") << QByteArray("wayland;xcb") << true << QByteArray("xcb") << true;
    QTest::newRow("xcb with options kept") << QByteArray(":0") << QByteArray("xcb:nograb") << true
                                           << QByteArray("xcb:nograb") << false;
    QTest::newRow("no display, nothing chosen")
        << QByteArray() << QByteArray() << false << QByteArray() << false;
    QTest::newRow("no display, xcb chosen")
        << QByteArray() << QByteArray("xcb") << false << QByteArray("xcb") << false;
    QTest::newRow("no display, offscreen")
        << QByteArray() << QByteArray("offscreen") << true << QByteArray("offscreen") << false;
}

void tst_x11_platform::choose()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wanted);
    QFETCH(bool, runs);
    QFETCH(QByteArray, platform);
    QFETCH(bool, notice);
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    // An empty value unsets the variable, so the QByteArray() cells in the table stand for a
    // variable that is absent, not one set to nothing.
    auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("DISPLAY", display);
    set("QT_QPA_PLATFORM", wanted);
    const X11Platform::Choice choice = X11Platform::choose();
    // Read before the restore below, which would overwrite it. The comparisons wait until after
    // the restore because a failing QCOMPARE returns from the function at once.
    const QByteArray after = qgetenv("QT_QPA_PLATFORM");
    set("DISPLAY", savedDisplay);
    set("QT_QPA_PLATFORM", savedPlatform);

    QCOMPARE(choice.display, runs);
    QCOMPARE(after, platform);
    QCOMPARE(!choice.notice.isEmpty(), notice);
    if (notice) {
        QVERIFY(choice.notice.contains(QString::fromLatin1(wanted)));
        QVERIFY(choice.notice.contains(QString::fromLatin1(display)));
        QVERIFY(!choice.notice.contains(QLatin1Char('\n')));
    }
}

// No GUI application is made, so no platform plugin is loaded and the displays in the table need
// not exist.
QTEST_GUILESS_MAIN(tst_x11_platform)
#include "tst_x11_platform.moc"
