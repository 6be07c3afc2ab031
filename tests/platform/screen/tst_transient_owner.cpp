#include "platform/screen/TransientOwner.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <QWindow>

// A dialog shown while the widget is on the screen is transient for it; shown while the widget
// is hidden it is transient for nothing, and so a plain window (Qt would make a dialog
// transient for its hidden group leader).
class tst_transient_owner : public QObject
{
    Q_OBJECT
private slots:
    void dialogFollowsTheOwner();
    void otherWindowsAreLeftAlone();
    void noWindowManagerNoOwner();
};

void tst_transient_owner::dialogFollowsTheOwner()
{
    QWidget owner;
    TransientOwner filter(&owner);
    qApp->installEventFilter(&filter);
    QWidget dialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    owner.show();
    dialog.show();
    QCOMPARE(dialog.windowHandle()->transientParent(), owner.windowHandle());
    QCOMPARE(dialog.windowHandle()->type(), Qt::Dialog);
    dialog.hide();

    owner.hide();
    dialog.show();
    QCOMPARE(dialog.windowHandle()->transientParent(), nullptr);
    QCOMPARE(dialog.windowHandle()->type(), Qt::Window);
    // The other flags stay.
    QVERIFY(dialog.windowHandle()->flags().testFlag(Qt::WindowTitleHint));
    dialog.hide();

    owner.show();
    dialog.show();
    QCOMPARE(dialog.windowHandle()->transientParent(), owner.windowHandle());
    QCOMPARE(dialog.windowHandle()->type(), Qt::Dialog);
    qApp->removeEventFilter(&filter);
}

void tst_transient_owner::otherWindowsAreLeftAlone()
{
    QWidget owner;
    TransientOwner filter(&owner);
    qApp->installEventFilter(&filter);
    QWidget window(nullptr, Qt::Window);
    owner.show();
    window.show();
    QCOMPARE(window.windowHandle()->transientParent(), nullptr);
    QCOMPARE(window.windowHandle()->type(), Qt::Window);
    owner.hide();
    owner.show();
    QCOMPARE(owner.windowHandle()->transientParent(), nullptr);
    qApp->removeEventFilter(&filter);
}

void tst_transient_owner::noWindowManagerNoOwner()
{
    // A shown owner that bypasses the window manager (the widget under weston) is no owner a
    // manager could use: the dialog is a plain window.
    QWidget owner(nullptr, Qt::Window | Qt::BypassWindowManagerHint);
    TransientOwner filter(&owner);
    qApp->installEventFilter(&filter);
    QWidget dialog(nullptr, Qt::Dialog);
    owner.show();
    dialog.show();
    QCOMPARE(dialog.windowHandle()->transientParent(), nullptr);
    QCOMPARE(dialog.windowHandle()->type(), Qt::Window);
    qApp->removeEventFilter(&filter);
}

QTEST_MAIN(tst_transient_owner)
#include "tst_transient_owner.moc"
