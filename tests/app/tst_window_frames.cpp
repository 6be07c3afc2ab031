/*
 * Runs one test over a table of windows: a row's tag picks the form through window(), and its
 * columns are compared with the title, size limits and window flags that the widget itself holds.
 * Nothing has to be shown for that, so the result does not depend on a window manager. A further
 * window needs both a row in frame_data() and a branch in window().
 */
#include "WidgetFixture.h"
#include "app/Program.h"
#include "log/debug_FORM.h"
#include "messaging/pomuConfig_FORM.h"
#include "settings/config_FORM.h"
#include "skins/skinSelect_FORM.h"

#include <QtTest>

// The frame each secondary window gets from the window manager: its title, whether it can
// be resized, and the buttons of its title bar. Each is created hidden, as the program
// creates it on first touch.
class tst_window_frames : public QObject
{
    Q_OBJECT
private slots:
    void frame_data();
    void frame();
};

namespace {

// The names are the row tags of frame_data(). "log" is not compared: whatever matches none of the
// three gets debugForm().
QWidget *window(Program &program, const QString &name)
{
    if (name == QLatin1String("settings"))
        return program.configForm();
    if (name == QLatin1String("messaging"))
        return program.pomuConfigForm();
    if (name == QLatin1String("skin chooser"))
        return program.skinSelectForm();
    return program.debugForm();
}

} // namespace

void tst_window_frames::frame_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("fixedSize");
    QTest::addColumn<bool>("closeButton");
    QTest::addColumn<bool>("minimiseButton");
    QTest::addColumn<bool>("maximiseButton");

    QTest::newRow("settings") << QStringLiteral("設定") << true << false << false << false;
    QTest::newRow("messaging") << QStringLiteral("ポムたんこんとろ～ら～(ぉ") << true << false
                               << false << false;
    QTest::newRow("skin chooser") << QStringLiteral("背景選択") << true << true << false << false;
    QTest::newRow("log") << QStringLiteral("Log") << true << true << true << false;
}

void tst_window_frames::frame()
{
    QFETCH(QString, title);
    QFETCH(bool, fixedSize);
    QFETCH(bool, closeButton);
    QFETCH(bool, minimiseButton);
    QFETCH(bool, maximiseButton);

    WidgetFixture w;
    QWidget *form = window(w.program, QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(form->isWindow());
    QVERIFY(!form->isVisible());
    QCOMPARE(form->windowTitle(), title);
    // A fixed size shows as equal limits. Qt's defaults, 0 by 0 and a very large maximum, differ,
    // so a form that sets neither counts as resizable.
    QCOMPARE(form->minimumSize() == form->maximumSize(), fixedSize);
    const Qt::WindowFlags flags = form->windowFlags();
    QCOMPARE(flags.testFlag(Qt::WindowTitleHint), true);
    // Qt gives a plain top-level window all three buttons unless it asks for its own set, so a
    // false in the table means that the form has to leave that button out.
    QCOMPARE(flags.testFlag(Qt::WindowCloseButtonHint), closeButton);
    QCOMPARE(flags.testFlag(Qt::WindowMinimizeButtonHint), minimiseButton);
    QCOMPARE(flags.testFlag(Qt::WindowMaximizeButtonHint), maximiseButton);
}

QTEST_MAIN(tst_window_frames)
#include "tst_window_frames.moc"
